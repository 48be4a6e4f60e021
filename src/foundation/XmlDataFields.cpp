/*
 * One table ties each element name of a settings file to its member in XmlDataCls and to a flag
 * that tells whether the member is carried. The functions walk this table in its order, so a new
 * setting needs a member, a row and a larger array size, but no new code unless its type is new.
 * xmlDataFromTexts turns the texts of a file into a record, xmlDataElements turns a record into
 * elements, and copyCarriedFields moves values between records and live settings. Only that copy
 * looks at the flag; reading and writing go through all rows.
 */
#include "foundation/XmlDataFields.h"

#include "foundation/XmlValueForms.h"

#include <array>

namespace KestrelApp {

namespace {

// The six nDatetime/pstrDatetime fields are not carried: the numbers go out as 0, the strings never (they stay
// without a string), and none of them is taken over from a file.
const std::array<XmlDataField, 54> kFields = {{
    {"dXmlVersion", &XmlDataCls::dXmlVersion, true},
    {"nUpdateAutomaticOperation", &XmlDataCls::nUpdateAutomaticOperation, true},
    {"nFaxPrintAutomaticOperation", &XmlDataCls::nFaxPrintAutomaticOperation, true},
    {"nFaxSendAutomaticOperation", &XmlDataCls::nFaxSendAutomaticOperation, true},
    {"nIncomingInterval", &XmlDataCls::nIncomingInterval, true},
    {"nIncomingIntervalTime", &XmlDataCls::nIncomingIntervalTime, true},
    {"nUpdateAutomaticMethod", &XmlDataCls::nUpdateAutomaticMethod, true},
    {"nRecvCenterMail", &XmlDataCls::nRecvCenterMail, true},
    {"nMailIsConfirmed", &XmlDataCls::nMailIsConfirmed, true},
    {"nRecvAnimationTaskTrayIcon", &XmlDataCls::nRecvAnimationTaskTrayIcon, true},
    {"nRecvPopupDisplay", &XmlDataCls::nRecvPopupDisplay, true},
    {"nRecvPopupDisplayDeletion", &XmlDataCls::nRecvPopupDisplayDeletion, true},
    {"nRecvPopupDisplayDeletionTime", &XmlDataCls::nRecvPopupDisplayDeletionTime, true},
    {"nRecvPopupDisplayRingToneIsSounded", &XmlDataCls::nRecvPopupDisplayRingToneIsSounded, true},
    {"pstrRecvPopupDisplayRingToneFilename", &XmlDataCls::pstrRecvPopupDisplayRingToneFilename, true},
    {"nRecvPopupDisplay_Msg", &XmlDataCls::nRecvPopupDisplay_Msg, true},
    {"nRecvPopupDisplay_Fax", &XmlDataCls::nRecvPopupDisplay_Fax, true},
    {"nRecvPopupDisplay_Ret", &XmlDataCls::nRecvPopupDisplay_Ret, true},
    {"nRecvPopupDisplay_EMail", &XmlDataCls::nRecvPopupDisplay_EMail, true},
    {"nRecvPopupDisplayRingTone_Msg", &XmlDataCls::nRecvPopupDisplayRingTone_Msg, true},
    {"nRecvPopupDisplayRingTone_Fax", &XmlDataCls::nRecvPopupDisplayRingTone_Fax, true},
    {"nRecvPopupDisplayRingTone_Ret", &XmlDataCls::nRecvPopupDisplayRingTone_Ret, true},
    {"nRecvPopupDisplayRingTone_EMail", &XmlDataCls::nRecvPopupDisplayRingTone_EMail, true},
    {"nEMailNewArrived", &XmlDataCls::nEMailNewArrived, true},
    {"nEMailAction", &XmlDataCls::nEMailAction, true},
    {"nFaxPrintSize", &XmlDataCls::nFaxPrintSize, true},
    {"pstrFaxPrintSize", &XmlDataCls::pstrFaxPrintSize, true},
    {"nFaxFormat", &XmlDataCls::nFaxFormat, true},
    {"pstrFaxSendDataFolderName", &XmlDataCls::pstrFaxSendDataFolderName, true},
    {"nFaxSendProgress", &XmlDataCls::nFaxSendProgress, true},
    {"nLocalRecvFaxForward", &XmlDataCls::nLocalRecvFaxForward, true},
    {"pstrFaxSendSendWorkFolderName", &XmlDataCls::pstrFaxSendSendWorkFolderName, true},
    {"pstrFaxSendRecvWorkFolderName", &XmlDataCls::pstrFaxSendRecvWorkFolderName, true},
    {"nAccountRecvSvrPortNo", &XmlDataCls::nAccountRecvSvrPortNo, true},
    {"bAccountSSL", &XmlDataCls::bAccountSSL, true},
    {"nAutoDownload", &XmlDataCls::nAutoDownload, true},
    {"pstrAutoDownloadFolderName", &XmlDataCls::pstrAutoDownloadFolderName, true},
    {"pstrLastRequestCommand", &XmlDataCls::pstrLastRequestCommand, true},
    {"nLastNewArrivedMailCntUpdateTime", &XmlDataCls::nLastNewArrivedMailCntUpdateTime, true},
    {"pstrLastNewArrivedMailCntUpdateTime", &XmlDataCls::pstrLastNewArrivedMailCntUpdateTime, true},
    {"dateStartTime", &XmlDataCls::dateStartTime, true},
    {"nAfterDay", &XmlDataCls::nAfterDay, true},
    {"pstrAlertLimit", &XmlDataCls::pstrAlertLimit, true},
    {"nAlertTimeVisible", &XmlDataCls::nAlertTimeVisible, true},
    {"nAutoDeleteRcvFax", &XmlDataCls::nAutoDeleteRcvFax, true},
    {"nAutoDeleteResult", &XmlDataCls::nAutoDeleteResult, true},
    {"nAutoDeleteRcvBox", &XmlDataCls::nAutoDeleteRcvBox, true},
    {"nDatetimeSend", &XmlDataCls::nDatetimeSend, false},
    {"nDatetimeRecv", &XmlDataCls::nDatetimeRecv, false},
    {"nDatetimeMsg", &XmlDataCls::nDatetimeMsg, false},
    {"pstrDatetimeSend", &XmlDataCls::pstrDatetimeSend, false},
    {"pstrDatetimeRecv", &XmlDataCls::pstrDatetimeRecv, false},
    {"pstrDatetimeMsg", &XmlDataCls::pstrDatetimeMsg, false},
    {"nLogClass", &XmlDataCls::nLogClass, true},
}};

// Joins several lambdas into one callable, so std::visit picks the lambda by the type of the
// member pointer. A variant type without a matching lambda does not compile, which shows every
// visit that has to be extended when a field type is added.
template <typename... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Deduces the lambda types from the braces of Overloaded{...}, since those types have no names
// that could be written out.
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

// The span refers to the static table and copies nothing, so it stays usable as long as the
// program runs.
std::span<const XmlDataField> xmlDataFields()
{
    return kFields;
}

void copyCarriedFields(const XmlDataCls& from, XmlDataCls& to)
{
    // Rows that are not carried leave the target's own value in place: the initial zero or null
    // when a fresh record is filled for writing, the earlier value when live settings take over a
    // record. When one side is an XmlCls, its file name and adapter folder are untouched, as the
    // table names only members of XmlDataCls.
    for (const XmlDataField& field : kFields) {
        if (field.carried)
            std::visit([&](auto member) { to.*member = from.*member; }, field.member);
    }
}

// Lists the names that are not carried as well, so the file reader is given the name of every
// element that xmlDataElements can produce.
QStringList xmlDataNames()
{
    QStringList names;
    for (const XmlDataField& field : kFields)
        names.append(QLatin1String(field.name));
    return names;
}

QList<XmlElementFile::Element> xmlDataElements(const XmlDataCls& data)
{
    using namespace XmlValueForms;
    QList<XmlElementFile::Element> elements;
    // No row is skipped here, not even one that is not carried. The nDatetime numbers go out as 0
    // only because the caller fills its record with copyCarriedFields; a record filled in another
    // way would have its own values written.
    for (const XmlDataField& field : kFields) {
        // Strings are passed on as they are, null included: null marks an element to be left out,
        // and making it empty here would write an empty element in its place.
        const QString text = std::visit(Overloaded{
                                            [&](qint32 XmlDataCls::*m) { return formatInt32(data.*m); },
                                            [&](double XmlDataCls::*m) { return formatDouble(data.*m); },
                                            [&](bool XmlDataCls::*m) { return formatBool(data.*m); },
                                            [&](QString XmlDataCls::*m) { return data.*m; },
                                            [&](QDateTime XmlDataCls::*m) { return formatDateTime(data.*m); },
                                        },
                                        field.member);
        elements.append({QLatin1String(field.name), text});
    }
    return elements;
}

bool xmlDataFromTexts(const QHash<QString, QString>& texts, XmlDataCls* data, QString* error)
{
    using namespace XmlValueForms;
    // Values are gathered in a local record and handed over after the last row, so a failure
    // leaves *data unchanged. On failure *error describes the first bad value in table order, not
    // in file order. Neither pointer is checked for null.
    XmlDataCls result;
    for (const XmlDataField& field : kFields) {
        // A missing element is no error: its member keeps the initial value of a new record. Names
        // in texts that have no row are never looked at, so they cannot make the read fail.
        const auto found = texts.constFind(QLatin1String(field.name));
        if (found == texts.cend())
            continue;
        const QString& text = found.value();
        // Rows that are not carried are parsed too. An nDatetimeSend that parseInt32 refuses
        // therefore fails the whole read, although its value would not be copied into the
        // settings.
        const bool ok = std::visit(Overloaded{
                                       [&](qint32 XmlDataCls::*m) { return parseInt32(text, &(result.*m)); },
                                       [&](double XmlDataCls::*m) { return parseDouble(text, &(result.*m)); },
                                       [&](bool XmlDataCls::*m) { return parseBool(text, &(result.*m)); },
                                       [&](QString XmlDataCls::*m) {
                                           // Any text is a valid string, so this case cannot fail.
                                           // The word "string" in the message below is there
                                           // because std::visit needs a case for each type.
                                           result.*m = text;
                                           return true;
                                       },
                                       [&](QDateTime XmlDataCls::*m) { return parseDateTime(text, &(result.*m)); },
                                   },
                                   field.member);
        // A refused "x" in nFaxFormat gives: The value "x" of <nFaxFormat> is not a valid int. The
        // three texts go into one arg call, which replaces the markers in a single pass, so a "%2"
        // inside the file's value is shown as it stands.
        if (!ok) {
            *error = QStringLiteral("The value \"%1\" of <%2> is not a valid %3.")
                         .arg(text, QLatin1String(field.name),
                              std::visit(Overloaded{
                                             [](qint32 XmlDataCls::*) { return QStringLiteral("int"); },
                                             [](double XmlDataCls::*) { return QStringLiteral("double"); },
                                             [](bool XmlDataCls::*) { return QStringLiteral("boolean"); },
                                             [](QString XmlDataCls::*) { return QStringLiteral("string"); },
                                             [](QDateTime XmlDataCls::*) { return QStringLiteral("dateTime"); },
                                         },
                                         field.member));
            return false;
        }
    }
    *data = result;
    // An empty map also ends here with true and gives a record of initial values, which XmlCls
    // then corrects after copying it.
    return true;
}

} // namespace KestrelApp
