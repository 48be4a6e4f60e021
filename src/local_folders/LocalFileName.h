#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>

namespace KestrelApp {

// What a local file's name and the file itself tell the list: the columns of a local row.
struct LocalFileColumns
{
    QString id = QStringLiteral("0");
    // "yyyy-MM-dd HH:mm:ss": the stamp in the name when it has one, else the time of last change.
    QString dateText;
    // The number in the name, "非通知" for the withheld number, or empty.
    QString telNo;
    QString fileName;
    QString sizeText;
};

namespace LocalFileName {

// The number the names carry for a withheld caller, and how the list shows it.
inline const QString WithheldNumber = QStringLiteral("0000000000");
inline const QString WithheldText = QStringLiteral("非通知");

// Parses a file of a local folder. The names understood are
//   <4-character prefix><yyyyMMddHHmmss>_<number>[_N].<anything>   (attachments and waiting faxes)
//   <yyyyMMddHHmmss>_<number>[_N].<anything>                       (faxes the adapter received)
// True when the name followed one of them far enough to look for the number; the row is listed either way.
// A file that is gone has an empty date and the size "0B". telNo is the subscriber's, for the log only.
bool FileNameIsDivided(const QString& fullPath, LocalFileColumns& columns, const QString& telNo = QString());

// The size column: "#,##0B" below 1,024 bytes, whole KB below 1,024,000 bytes, whole MB (of 1,024,000 bytes)
// above. The separator is always ",", which the list's sort reads back.
QString ChgFileSize(qint64 bytes);

// The date cell of a row from a date text: the part before the first "." shown as "yyyy/MM/dd HH:mm:ss" when it
// is a date and time, otherwise the text unchanged.
QString DateCellText(const QString& dateText);

// The date cells of one filling of the list. What DateCellText gives, without reading every text as a local time
// (which looks up the time zone each time): the days the local clock keeps steady are learnt once each.
class LocalDateCells
{
public:
    QString cell(const QString& dateText);

private:
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QHash<QDate, bool> m_steadyDays;
};

} // namespace LocalFileName
} // namespace KestrelApp
