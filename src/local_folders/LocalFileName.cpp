/*
 * Turns a local file's path into the texts of its list row. FileNameIsDivided first fills in what
 * the file itself tells, then lets a valid stamp in the name override the date and looks for the
 * number after the first underscore. ChgFileSize and the private helpers format the values it
 * stores, while DateCellText separately reshapes a date text for display.
 */
#include "local_folders/LocalFileName.h"

#include "foundation/CommonFuncCls.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>

namespace KestrelApp::LocalFileName {

namespace {

constexpr int kStampLength = 14;
constexpr int kPrefixedHeadLength = 18;
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString withSeparators(qint64 value)
{
    QString digits = QString::number(value);
    // Works from the right so that an inserted comma does not shift the places still to come:
    // 1234567 gets one at 4, then at 1, giving 1,234,567.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

// "yyyyMMddHHmmss" to "yyyy-MM-dd HH:mm:ss", or empty when the digits name no moment.
QString stampToDateText(const QString& stamp)
{
    const QString text = stamp.mid(0, 4) + QLatin1Char('-') + stamp.mid(4, 2) + QLatin1Char('-') + stamp.mid(6, 2) +
                         QLatin1Char(' ') + stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) + QLatin1Char(':') +
                         stamp.mid(12, 2);
    const QDateTime moment = QDateTime::fromString(text, kStampFormat);
    return moment.isValid() ? text : QString();
}

} // namespace

QString ChgFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return withSeparators(bytes) + QStringLiteral("B");
    if (bytes < 1024000)
        return withSeparators(bytes / 1024) + QStringLiteral("KB");
    // The unit changes at 1000 KB, so the KB figure stays within three digits: 1,023,999 bytes
    // give "999KB" and 1,024,000 give "1MB".
    return withSeparators(bytes / 1024000) + QStringLiteral("MB");
}

QString DateCellText(const QString& dateText)
{
    const QString head = dateText.section(QLatin1Char('.'), 0, 0);
    const QDateTime moment = CommonFuncCls::ParseDateTime(head);
    if (!moment.isValid())
        return dateText;
    return moment.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

bool FileNameIsDivided(const QString& fullPath, LocalFileColumns& columns, const QString& telNo)
{
    try {
        // Clears what the caller's object held, so an early return leaves no values of another
        // row.
        columns = LocalFileColumns();
        columns.fileName = fullPath.section(QLatin1Char('/'), -1);
        const QFileInfo info(fullPath);
        if (!info.exists()) {
            // Gone since the listing: the row keeps only its name.
            columns.sizeText = ChgFileSize(0);
            return false;
        }
        columns.sizeText = ChgFileSize(info.size());
        columns.dateText = info.lastModified().toString(kStampFormat);

        const QString& name = columns.fileName;
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        if (underscore < 0)
            return false;
        QString head = name.left(underscore);
        const QString rest = name.mid(underscore + 1);

        if (head.size() == kPrefixedHeadLength)
            head = head.mid(4);
        if (head.size() == kStampLength && CommonFuncCls().IsNumeric(head)) {
            const QString stamped = stampToDateText(head);
            if (!stamped.isEmpty())
                columns.dateText = stamped;
        }

        // The length includes the extension: "0312345678.tif" has exactly 14 characters and is
        // read, while a shorter rest leaves telNo empty and still returns true.
        if (rest.size() >= kStampLength) {
            // The mark is looked for before the plain dot, since cutting "0312345678_N.tif" at the
            // dot would leave "_N" on the number.
            qsizetype end = rest.indexOf(QStringLiteral("_N."));
            if (end < 0)
                end = rest.indexOf(QLatin1Char('.'));
            if (end < 0)
                return false;
            const QString number = rest.left(end);
            if (number == WithheldNumber)
                columns.telNo = WithheldText;
            else if (CommonFuncCls().IsNumeric(number))
                columns.telNo = number;
        }
        return true;
    } catch (const std::exception& e) {
        CommonFuncCls().OutPutLog(telNo, QStringLiteral("Form1::FileNameIsDivided"), QString::fromLocal8Bit(e.what()),
                                  false);
        return false;
    }
}

} // namespace KestrelApp::LocalFileName
