#include "local_folders/LocalFileName.h"

#include "foundation/CommonFuncCls.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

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

// "yyyyMMddHHmmss" to "yyyy-MM-dd HH:mm:ss", or empty when the digits name no day and time of day. The stamp is
// read as digits: a parser of the local time would look up the time zone for every file of a large folder.
QString stampToDateText(const QString& stamp)
{
    if (stamp.size() != kStampLength)
        return QString();
    int digits[kStampLength];
    for (int i = 0; i < kStampLength; ++i) {
        const char16_t c = stamp[i].unicode();
        if (c < u'0' || c > u'9')
            return QString();
        digits[i] = c - u'0';
    }
    const auto field = [&digits](int at, int length) {
        int value = 0;
        for (int i = at; i < at + length; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    const QDate date(field(0, 4), field(4, 2), field(6, 2));
    if (!date.isValid() || !QTime::isValid(field(8, 2), field(10, 2), field(12, 2)))
        return QString();
    return stamp.mid(0, 4) + QLatin1Char('-') + stamp.mid(4, 2) + QLatin1Char('-') + stamp.mid(6, 2) +
           QLatin1Char(' ') + stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) + QLatin1Char(':') +
           stamp.mid(12, 2);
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

QString LocalDateCells::cell(const QString& dateText)
{
    // "yyyy-MM-dd HH:mm:ss" as the parser gives it: the same text with "/" between the parts, on every day on
    // which the local clock does not change. On such a day every time of day is one moment, so the text read as
    // a local time and written again would be the same.
    constexpr qsizetype kLength = 19;
    if (dateText.size() != kLength)
        return DateCellText(dateText);
    int fields[6] = {};
    int field = 0;
    for (qsizetype i = 0; i < kLength; ++i) {
        const char16_t c = dateText[i].unicode();
        if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16) {
            const char16_t separator = i < 10 ? u'-' : (i == 10 ? u' ' : u':');
            if (c != separator)
                return DateCellText(dateText);
            ++field;
        } else if (c >= u'0' && c <= u'9') {
            fields[field] = fields[field] * 10 + (c - u'0');
        } else {
            return DateCellText(dateText);
        }
    }
    const QDate day(fields[0], fields[1], fields[2]);
    if (!day.isValid() || !QTime::isValid(fields[3], fields[4], fields[5]))
        return DateCellText(dateText);
    auto known = m_steadyDays.constFind(day);
    if (known == m_steadyDays.cend()) {
        const QDateTime start = day.startOfDay(m_zone);
        const QDateTime end = day.addDays(1).startOfDay(m_zone);
        const QTimeZone::OffsetData next = m_zone.nextTransition(start.addSecs(-1));
        const bool steady = m_zone.isValid() && start.isValid() && end.isValid() &&
                            (!next.atUtc.isValid() || next.atUtc > end.addSecs(1));
        known = m_steadyDays.insert(day, steady);
    }
    if (!*known)
        return DateCellText(dateText);
    QString text = dateText;
    text[4] = u'/';
    text[7] = u'/';
    return text;
}

bool FileNameIsDivided(const QString& fullPath, LocalFileColumns& columns, const QString& telNo)
{
    try {
        columns = LocalFileColumns();
        columns.fileName = fullPath.section(QLatin1Char('/'), -1);
        const QFileInfo info(fullPath);
        if (!info.exists()) {
            // Gone since the listing: the row keeps only its name.
            columns.sizeText = ChgFileSize(0);
            return false;
        }
        columns.sizeText = ChgFileSize(info.size());
        // The time of last change only when the name carries no stamp: turning it into local time looks up the
        // time zone.
        const auto changed = [&info] { return info.lastModified().toString(kStampFormat); };

        const QString& name = columns.fileName;
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        if (underscore < 0) {
            columns.dateText = changed();
            return false;
        }
        QString head = name.left(underscore);
        const QString rest = name.mid(underscore + 1);

        if (head.size() == kPrefixedHeadLength)
            head = head.mid(4);
        if (head.size() == kStampLength && CommonFuncCls().IsNumeric(head))
            columns.dateText = stampToDateText(head);
        if (columns.dateText.isEmpty())
            columns.dateText = changed();

        if (rest.size() >= kStampLength) {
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
