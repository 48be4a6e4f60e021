/*
 * Converts numbers, flags and times to the texts of the settings files and back. Each parser drops
 * the outer blanks with collapsed, checks the form, and sets its output only when the whole text
 * is valid, so a caller's default survives a failure. Date-times depend on the machine's time
 * zone, since they are written and returned as local time. isXmlText stands apart: it checks a
 * text before it goes into a document.
 */
#include "foundation/XmlValueForms.h"

#include "foundation/TextDigits.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace KestrelApp::XmlValueForms {

namespace {

// padded(7, 2) gives "07"; a number longer than the width is not cut.
QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The schema's blanks (space, tab, CR, LF) around a value are not part of it.
QString collapsed(const QString& text)
{
    // Blanks inside the text stay and make the form checks fail. A text of blanks alone ends as an
    // empty one.
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QDateTime minimumDateTime()
{
    // In local time. It stands in for an invalid value in formatDateTime and is the lower limit in
    // parseDateTime.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0, 0));
}

QDateTime maximumDateTime()
{
    return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
}

} // namespace

QString formatInt32(qint32 value)
{
    return QString::number(value);
}

bool parseInt32(const QString& text, qint32* value)
{
    // [+-]?[0-9]+ and nothing else.
    const QString trimmed = collapsed(text);
    qsizetype pos = trimmed.startsWith(QLatin1Char('+')) || trimmed.startsWith(QLatin1Char('-')) ? 1 : 0;
    // True for an empty text and for a sign alone, neither of which has a digit.
    if (pos == trimmed.size())
        return false;
    for (; pos < trimmed.size(); ++pos) {
        if (!TextDigits::isDigit(trimmed[pos]))
            return false;
    }
    bool ok = false;
    // The digits can still exceed 32 bits: "2147483648" has the right form and is refused here.
    const int parsed = trimmed.toInt(&ok, 10);
    if (!ok)
        return false;
    *value = parsed;
    return true;
}

QString formatDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool parseDouble(const QString& text, double* value)
{
    // Accepts "5.", ".5" and "1e3", but not "." or an empty text. The words for infinity and NaN
    // are handled before this form is used.
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = collapsed(text);
    if (trimmed == QLatin1String("INF") || trimmed == QLatin1String("+INF")) {
        *value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (trimmed == QLatin1String("-INF")) {
        *value = -std::numeric_limits<double>::infinity();
        return true;
    }
    if (trimmed == QLatin1String("NaN")) {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (!form.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    // The C locale keeps the decimal sign a point whatever the user's language. A number too large
    // for a double, such as "1e999", is refused instead of turning into infinity.
    const double parsed = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || std::isinf(parsed))
        return false;
    *value = parsed;
    return true;
}

QString formatBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool parseBool(const QString& text, bool* value)
{
    const QString trimmed = collapsed(text);
    if (trimmed == QLatin1String("true") || trimmed == QLatin1String("1")) {
        *value = true;
        return true;
    }
    if (trimmed == QLatin1String("false") || trimmed == QLatin1String("0")) {
        *value = false;
        return true;
    }
    return false;
}

QString formatDateTime(const QDateTime& value)
{
    // An invalid value is written as midnight on 1 January of year 1, so the element always holds
    // a time that parses.
    const QDateTime local = value.isValid() ? value.toLocalTime() : minimumDateTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // The schema's offset has no seconds; a zone whose offset has some (local mean time in early years) loses
    // them here, which parseDateTime undoes for this zone.
    const int offsetMinutes = local.offsetFromUtc() / 60;
    // Sign and size are kept apart because dividing a negative number would put a minus in both
    // parts. An offset of -210 minutes gives 210 / 60 = 3 and 210 % 60 = 30, written "-03:30".
    const int absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // QTime holds milliseconds, so the last four of the seven digits are zeros: 123 ms becomes
    // ".1230000".
    return padded(date.year(), 4) + QLatin1Char('-') + padded(date.month(), 2) + QLatin1Char('-') +
           padded(date.day(), 2) + QLatin1Char('T') + padded(time.hour(), 2) + QLatin1Char(':') +
           padded(time.minute(), 2) + QLatin1Char(':') + padded(time.second(), 2) + QLatin1Char('.') +
           padded(time.msec(), 3) + QStringLiteral("0000") + (offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           padded(absolute / 60, 2) + QLatin1Char(':') + padded(absolute % 60, 2);
}

bool parseDateTime(const QString& text, QDateTime* value)
{
    // Groups 1 to 6 are the date and time, 7 the fraction without its point, 8 the offset or "Z";
    // the last two may be empty.
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]"
                                                        "{2})(?:\\.([0-9]+))?(Z|[+-][0-9]{2}:[0-9]{2})?$"));
    const QRegularExpressionMatch match = form.match(collapsed(text));
    if (!match.hasMatch())
        return false;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Padding before the cut makes ".5" 500 ms and no fraction 0 ms. Digits beyond the third are
    // dropped, not rounded, so ".1239999" gives 123.
    const QString fraction = (match.captured(7) + QStringLiteral("000")).left(3);
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), fraction.toInt());
    // The pattern checks only digits; dates such as 30 February and an hour of 24 are refused
    // here.
    if (date.year() < 1 || !date.isValid() || !time.isValid())
        return false;

    const QDateTime wallClock(date, time);
    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        *value = wallClock;
        return true;
    }
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 14 || minutes > 59)
            return false;
        // "-03:30" gives (3 * 60 + 30) * 60 * -1 = -12600.
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
        // Compared in whole minutes because formatDateTime drops the seconds. A zone at 9:18:59 is
        // 33539 s and is written "+09:18", which is 33480 s; both divide to 558, so the wall-clock
        // time is kept as it stands. Converting instead would shift it by 59 seconds.
        if (wallClock.isValid() && wallClock.offsetFromUtc() / 60 == offsetSeconds / 60) {
            *value = wallClock;
            return true;
        }
    }
    // On a machine at +09:00, a text of 10:00 with "Z" becomes 19:00 local time.
    QDateTime local = QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
    // A moment next to either end of the range can fall outside it in this zone; it stays at the end.
    if (!local.isValid() || local.date().year() < 1)
        local = minimumDateTime();
    else if (local.date().year() > 9999)
        local = maximumDateTime();
    *value = local;
    return true;
}

bool isXmlText(const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            // Characters beyond U+FFFF take two units in a QString. A high half needs its low half
            // right after it, and the pair is then stepped over as one.
            if (i + 1 >= size || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            ++i;
            continue;
        }
        // Low halves of valid pairs were skipped above, so one met here stands alone.
        if (QChar::isLowSurrogate(c))
            return false;
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    return true;
}

} // namespace KestrelApp::XmlValueForms
