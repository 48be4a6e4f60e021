/*
 * Keeps one account's settings and moves them between the fields, the XML file and the registry
 * store. Reading either creates the file from the defaults or parses it and corrects zero and
 * missing values, then passes the two adapter folders on to the store. Writing collects the
 * carried fields in a plain record and saves that. Both use the file name set last, which is the
 * pre-login file until SetXmlFileName is called.
 */
#include "foundation/XmlCls.h"

#include "foundation/RegCls.h"
#include "foundation/SysMsgCls.h"
#include "foundation/XmlDataFields.h"
#include "foundation/XmlElementFile.h"
#include "foundation/XmlPaths.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <exception>

namespace KestrelApp {

namespace {

const QString kRootName = QStringLiteral("XmlDataCls");
// The registry store keeps each folder in at most this many code page 932 bytes.
constexpr int kRegistryPathBytes = 1024;

void showError(const QString& text)
{
    SysMsgCls().LocalMsaage(text);
}

QString myTesselaFolder(const char* sub)
{
    return XmlPaths::documentsDir() + QStringLiteral("/My Tessela/") + QLatin1String(sub);
}

} // namespace

XmlCls::XmlCls()
{
    DefaultSet();
}

QString XmlCls::GetAutoDownloadFolderNameDef()
{
    return myTesselaFolder("AutoDownload");
}

QString XmlCls::GetDataFolderNameDef()
{
    return myTesselaFolder("data");
}

QString XmlCls::GetSendFolderNameDef()
{
    return myTesselaFolder("send");
}

QString XmlCls::GetRecvFolderNameDef()
{
    return myTesselaFolder("recv");
}

void XmlCls::DefaultSet()
{
    dXmlVersion = 0.1;
    nUpdateAutomaticOperation = 0;
    nFaxPrintAutomaticOperation = 0;
    nFaxSendAutomaticOperation = 1;
    nIncomingInterval = 0;
    nIncomingIntervalTime = 0;
    nUpdateAutomaticMethod = 2;
    nRecvCenterMail = 1;
    nMailIsConfirmed = 1;
    nRecvAnimationTaskTrayIcon = 1;
    nRecvPopupDisplay = 1;
    nRecvPopupDisplayDeletion = 1;
    nRecvPopupDisplayDeletionTime = 30;
    nRecvPopupDisplayRingToneIsSounded = 1;
    pstrRecvPopupDisplayRingToneFilename =
        Platform::joinPath(CommonFuncCls().GetSoundPath(), QStringLiteral("着信音_ピンポン1.WAV"));
    nRecvPopupDisplay_Msg = 1;
    nRecvPopupDisplay_Fax = 1;
    nRecvPopupDisplay_Ret = 1;
    nRecvPopupDisplay_EMail = 1;
    nRecvPopupDisplayRingTone_Msg = 1;
    nRecvPopupDisplayRingTone_Fax = 1;
    nRecvPopupDisplayRingTone_Ret = 1;
    nRecvPopupDisplayRingTone_EMail = 1;
    nEMailNewArrived = 1;
    nEMailAction = 1;
    nFaxPrintSize = 1;
    pstrFaxPrintSize = QStringLiteral("A4");
    nFaxFormat = 2;
    pstrFaxSendDataFolderName = GetDataFolderNameDef();
    nFaxSendProgress = 0;
    nLocalRecvFaxForward = 0;
    pstrFaxSendSendWorkFolderName = GetSendFolderNameDef();
    pstrFaxSendRecvWorkFolderName = GetRecvFolderNameDef();
    nAccountRecvSvrPortNo = 443;
    bAccountSSL = true;
    nAutoDownload = 0;
    pstrAutoDownloadFolderName = GetAutoDownloadFolderNameDef();
    pstrLastRequestCommand = QStringLiteral("0");
    nLastNewArrivedMailCntUpdateTime = 0;
    pstrLastNewArrivedMailCntUpdateTime = QStringLiteral("0");
    dateStartTime = CommonFuncCls::ZeroDateTime();
    nAfterDay = 0;
    pstrAlertLimit = QStringLiteral("30");
    nAlertTimeVisible = 1;
    nAutoDeleteRcvFax = 0;
    nAutoDeleteResult = 0;
    nAutoDeleteRcvBox = 0;
    nDatetimeSend = 0;
    nDatetimeRecv = 0;
    nDatetimeMsg = 0;
    pstrDatetimeSend = QString();
    pstrDatetimeRecv = QString();
    pstrDatetimeMsg = QString();
    nLogClass = 0;

    pstrXmlFileName = XmlPaths::preLoginSettingsFile();
}

AdapterPathStore XmlCls::StoreInto(RegCls& registry)
{
    // The lambda holds a reference, so the returned store must not outlive registry. Both fields
    // are set before the one write, so the two paths are stored together.
    return [&registry](const QString& sendPath, const QString& recvPath) {
        registry.pstrSendPath = sendPath;
        registry.pstrRecvPath = recvPath;
        registry.WriteRegKey();
    };
}

bool XmlCls::Kestrel_XmlRead(RegCls& registry)
{
    return Kestrel_XmlRead(StoreInto(registry));
}

bool XmlCls::Kestrel_XmlRead(const AdapterPathStore& registry)
{
    try {
        if (!QFileInfo::exists(pstrXmlFileName)) {
            // DefaultSet also resets the file name to the pre-login file. Without putting the name
            // back, the defaults would be written there and not to the account's file.
            const QString name = pstrXmlFileName;
            DefaultSet();
            pstrXmlFileName = name;
            Kestrel_XmlWrite();
        } else {
            // Both steps fill locals only. This object changes after both have succeeded, which is
            // how an unreadable file leaves the fields as they were.
            QHash<QString, QString> texts;
            XmlDataCls data;
            QString error;
            if (!XmlElementFile::read(pstrXmlFileName, kRootName, xmlDataNames(), &texts, &error) ||
                !xmlDataFromTexts(texts, &data, &error)) {
                showError(error);
                return false;
            }
            // A carried field missing from the file arrives as 0, false or a null string and
            // replaces the value held here, so the corrections must follow the copy. Without an
            // nFaxFormat element the field becomes 0 and then 2. The corrected values stay in
            // memory; the file is not rewritten here.
            copyCarriedFields(data, *this);
            ApplyReadCorrections();
        }
        UpdateRegDataFaxPath(registry);
        return true;
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// A missing element and a stored 0 look the same here, so a stored 0 is replaced too. A new file,
// for instance, is written with the nIncomingIntervalTime of 0 from DefaultSet, and the next load
// turns it into 1.
void XmlCls::ApplyReadCorrections()
{
    if (nIncomingIntervalTime == 0)
        nIncomingIntervalTime = 1;
    if (nUpdateAutomaticMethod == 0)
        nUpdateAutomaticMethod = 1;
    // Only a null string is replaced; an empty one that is not null is kept as a stored value.
    if (pstrAutoDownloadFolderName.isNull())
        pstrAutoDownloadFolderName = GetAutoDownloadFolderNameDef();
    if (pstrAlertLimit.isNull())
        pstrAlertLimit = QStringLiteral("30");
    if (nAlertTimeVisible == 0)
        nAlertTimeVisible = 1;
    // The number and the name of the paper size are set together, so a name read beside a size of
    // 0 is replaced and the two cannot disagree.
    if (nFaxPrintSize == 0) {
        nFaxPrintSize = 1;
        pstrFaxPrintSize = QStringLiteral("A4");
    }
    if (nEMailAction == 0)
        nEMailAction = 1;
    if (nFaxFormat == 0)
        nFaxFormat = 2;
    // The popup is on but no kind is selected, which is also what a file without the four elements
    // gives. Three kinds are switched on and EMail stays 0, unlike in DefaultSet, which sets all
    // four. A single kind at 1 leaves the selection alone.
    if (nRecvPopupDisplay == 1 && nRecvPopupDisplay_Msg == 0 && nRecvPopupDisplay_Fax == 0 &&
        nRecvPopupDisplay_Ret == 0 && nRecvPopupDisplay_EMail == 0) {
        nRecvPopupDisplay_Msg = 1;
        nRecvPopupDisplay_Fax = 1;
        nRecvPopupDisplay_Ret = 1;
    }
    if (nRecvPopupDisplayRingToneIsSounded == 1 && nRecvPopupDisplayRingTone_Msg == 0 &&
        nRecvPopupDisplayRingTone_Fax == 0 && nRecvPopupDisplayRingTone_Ret == 0 &&
        nRecvPopupDisplayRingTone_EMail == 0) {
        nRecvPopupDisplayRingTone_Msg = 1;
        nRecvPopupDisplayRingTone_Fax = 1;
        nRecvPopupDisplayRingTone_Ret = 1;
    }
}

bool XmlCls::Kestrel_XmlWrite()
{
    try {
        // The new record starts with zeros and null strings and receives only the carried fields,
        // so the others are written from those initial values, whatever this object holds.
        XmlDataCls data;
        copyCarriedFields(*this, data);
        QString error;
        if (!XmlElementFile::write(pstrXmlFileName, kRootName, xmlDataElements(data), &error)) {
            showError(error);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

QString XmlCls::AdapterSendPath() const
{
    // The blanks only decide about the separator; the folder goes on as written.
    const QString& folder = pstrFaxSendSendWorkFolderName;
    // "/u/send" and "/u/send/" both give "/u/send/temp_adapter/03" when pstrAdapterTempDir is
    // "temp_adapter/03". That member has to be set before the paths are mirrored.
    if (folder.trimmed().endsWith(QLatin1Char('/')))
        return folder + pstrAdapterTempDir;
    return folder + QLatin1Char('/') + pstrAdapterTempDir;
}

QString XmlCls::AdapterRecvPath() const
{
    // Here the blanks really are removed, unlike in the send path, and then one trailing slash: "
    // /u/recv/ " becomes "/u/recv".
    QString folder = pstrFaxSendRecvWorkFolderName.trimmed();
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

void XmlCls::UpdateRegDataFaxPath(RegCls& registry) const
{
    UpdateRegDataFaxPath(StoreInto(registry));
}

void XmlCls::UpdateRegDataFaxPath(const AdapterPathStore& registry) const
{
    // An empty std::function is skipped because calling it would throw. Both paths are cut before
    // the call, so the limit holds for whichever store is passed in.
    if (registry)
        registry(RegCls::CutToBytes(AdapterSendPath(), kRegistryPathBytes),
                 RegCls::CutToBytes(AdapterRecvPath(), kRegistryPathBytes));
}

} // namespace KestrelApp
