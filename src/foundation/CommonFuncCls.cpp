#include "foundation/CommonFuncCls.h"

#include "foundation/LogFile.h"
#include "foundation/TextDigits.h"

#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "platform/Sound.h"
#include "platform/WindowMessages.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

namespace KestrelApp {

using Platform::Clock;

QString CommonFuncCls::LogFolder()
{
    // An empty state folder stays empty here; joining it could turn "TsLog" into a path relative
    // to the working folder.
    const QString folder = Platform::programStateDir();
    return folder.isEmpty() ? QString() : Platform::joinPath(folder, QStringLiteral("TsLog"));
}

namespace {

// Control characters and line separators, which could break a log line or forge one.
bool needsEscape(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029;
}

} // namespace

QString CommonFuncCls::LogSafe(const QString& text)
{
    // Most values need no escape: they are kept as they are, without a copy.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return needsEscape(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!needsEscape(u))
            out += c;
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
    }
    return out;
}

QDateTime CommonFuncCls::ZeroDateTime()
{
    // Year 1 is a valid QDate, so isValid() does not recognise this value as "no date"; compare
    // with it instead.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0, 0));
}

void CommonFuncCls::OutPutLog(const QString& telNo, const QString& funcName, const QString& message, bool mark) const
{
    try {
        // The clock is read once, so the stamp and the time handed to append agree even when
        // midnight passes in between.
        const QDateTime now = Clock::current().now();
        // Eleven blanks stand in for a missing number, the width of an eleven-digit one, to keep
        // the columns aligned.
        const QString number = telNo.isEmpty() ? QString(11, QLatin1Char(' ')) : LogSafe(telNo);
        const QString text = LogSafe(message);
        const QString function = LogSafe(funcName);
        QString line = LogFile::stamp(now);
        // The 7 covers two blanks, the mark, two parentheses, CR and LF.
        line.reserve(line.size() + number.size() + text.size() + function.size() + 7);
        line += QLatin1Char(' ');
        line += number;
        line += QLatin1Char(' ');
        line += mark ? u'○' : u'●';
        line += text;
        line += QLatin1Char('(');
        line += function;
        line += QLatin1String(")\r\n");
        LogFile::append(now, line.toUtf8());
    } catch (...) {
        // The line is lost; logging never disturbs the caller.
    }
}

void CommonFuncCls::OutPutDebugLog(const QString& telNo, const QString& funcName, const QString& message, bool mark,
                                   int logClass) const
{
    if (logClass == 1)
        OutPutLog(telNo, funcName, message, mark);
}

qint64 CommonFuncCls::GetTargetTime(const QDateTime& start, int unit) const
{
    if (!start.isValid())
        return 0;
    // The divisions below drop the remainder: 119999 ms gives 1 minute or 119 seconds. A start
    // later than now gives a negative result, or 0 when less than one unit away.
    const qint64 ms = start.msecsTo(Clock::current().now());
    switch (unit) {
    case 1:
        return ms / 60000;
    case 2:
        return ms / 1000;
    default:
        return 0;
    }
}

int CommonFuncCls::GetTargetDays(const QDateTime& target) const
{
    return GetTargetDays(Clock::current().now(), target);
}

int CommonFuncCls::GetTargetDays(const QDateTime& first, const QDateTime& second) const
{
    // The 0 returned here looks the same as "same day" to the caller; only the log tells them
    // apart.
    if (!first.isValid() || !second.isValid()) {
        OutPutLog(QString(), QStringLiteral("GetTargetDays"), QStringLiteral("invalid date"), false);
        return 0;
    }
    // The time of day plays no part: 23:59 to 00:01 on the next day is 1. The result is negative
    // when the second date is earlier.
    return static_cast<int>(first.date().daysTo(second.date()));
}

QDateTime CommonFuncCls::UnixToDateTime(qint32 seconds) const
{
    const QDateTime value = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
    if (!value.isValid()) {
        OutPutLog(QString(), QStringLiteral("UnixToDateTime"), QStringLiteral("invalid time"), false);
        return ZeroDateTime();
    }
    return value;
}

bool CommonFuncCls::IsNumeric(const QString& text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Plain digits, the usual case (stamps and telephone numbers of file names), are a finite number in every
    // locale; reading them through the locale costs a locale's number parser per call.
    constexpr qsizetype kFiniteDigits = 300;
    if (trimmed.size() <= kFiniteDigits &&
        std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return true;
    bool ok = false;
    const double value = QLocale::system().toDouble(trimmed, &ok);
    // "nan" and "inf" parse, but no field of this program can hold them.
    return ok && std::isfinite(value);
}

namespace {

// PCRE's \s: the ASCII blanks.
bool isBlank(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Year, month and day with one separator used twice ("2026/12/01", "2026-12-1", "2026.12.01"), or the Japanese
// form "2026年12月1日"; then an optional time of day ("9:05", "09:05:30", "09:05:30.250") after "T" or blanks.
// Null when the text has another form; an invalid QDateTime when it has this form but no such day or time.
std::optional<QDateTime> numericDateTime(QStringView text)
{
    using namespace TextDigits;
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0;
    if (!read(text, pos, 4, 4, year) || pos >= text.size())
        return std::nullopt;
    // The first separator is remembered and required again, so "2026/12-01" does not have this
    // form.
    const QChar separator = text[pos];
    if (separator == u'/' || separator == u'.' || separator == u'-') {
        ++pos;
        if (!(read(text, pos, 1, 2, month) && skip(text, pos, separator) && read(text, pos, 1, 2, day)))
            return std::nullopt;
    } else if (!(skip(text, pos, u'年') && read(text, pos, 1, 2, month) && skip(text, pos, u'月') &&
                 read(text, pos, 1, 2, day) && skip(text, pos, u'日'))) {
        return std::nullopt;
    }
    QTime time(0, 0, 0);
    if (pos < text.size()) {
        // Once a "T" or a blank follows the date, a time must come: "2026/12/01T" is refused.
        if (!skip(text, pos, u'T')) {
            if (!isBlank(text[pos]))
                return std::nullopt;
            while (pos < text.size() && isBlank(text[pos]))
                ++pos;
        }
        int hour = 0, minute = 0, second = 0;
        if (!(read(text, pos, 1, 2, hour) && skip(text, pos, u':') && read(text, pos, 1, 2, minute)))
            return std::nullopt;
        QString fraction;
        if (skip(text, pos, u':')) {
            if (!read(text, pos, 1, 2, second))
                return std::nullopt;
            if (skip(text, pos, u'.')) {
                // The digits are kept as text because their number would lose leading zeros. For
                // ".05" the text "05" is padded to "0500" and cut to "050", which is 50 ms; ".5"
                // becomes 500 ms.
                const qsizetype start = pos;
                int unused = 0;
                if (!read(text, pos, 1, 3, unused))
                    return std::nullopt;
                fraction = text.mid(start, pos - start).toString();
            }
        }
        // Anything left over, such as "PM", means another form, which the caller may still try
        // with the locale's formats.
        if (pos != text.size())
            return std::nullopt;
        time = QTime(hour, minute, second,
                     fraction.isEmpty() ? 0 : QString(fraction + QStringLiteral("00")).left(3).toInt());
    }
    const QDate date(year, month, day);
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

QDateTime CommonFuncCls::ParseDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A recognised form ends the search even when its date is invalid, so "2026/02/30" is rejected
    // here and never reinterpreted by a locale format.
    if (const auto parsed = numericDateTime(trimmed))
        return *parsed;
    // Last, whatever the user's own short formats say.
    const QLocale locale = QLocale::system();
    const QDateTime dateTime = locale.toDateTime(trimmed, QLocale::ShortFormat);
    if (dateTime.isValid())
        return dateTime;
    // The date-time format was tried first; a text holding only a date lands here and gets
    // midnight.
    const QDate date = locale.toDate(trimmed, QLocale::ShortFormat);
    return date.isValid() ? QDateTime(date, QTime(0, 0, 0)) : QDateTime();
}

bool CommonFuncCls::IsDate(const QString& text) const
{
    return ParseDateTime(text).isValid();
}

void CommonFuncCls::PlayWaveSound(const QByteArray& cp932Path) const
{
    Platform::SoundPlayer::current().playWave(Platform::fromCp932(cp932Path));
}

void CommonFuncCls::PlayBeep() const
{
    Platform::SoundPlayer::current().beep();
}

QString CommonFuncCls::GetSoundPath() const
{
    // Without a "sound" folder beside the program, the user's desktop folder is returned instead.
    const QString sound = Platform::joinPath(Platform::programDir(), QStringLiteral("sound"));
    if (QDir(sound).exists())
        return sound;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

int CommonFuncCls::MsSendMessage(quint32 hwnd, quint32 message, quint32 wParam, qint32 lParam) const
{
    return Platform::postWindowMessage(hwnd, message, wParam, lParam) ? 1 : 0;
}

void CommonFuncCls::SleepSet(int seconds) const
{
    Clock& clock = Clock::current();
    const QDateTime start = clock.now();
    for (;;) {
        // Whole seconds are compared with ">", so a wait of 2 ends at the first check at or after
        // 3000 ms (2999 / 1000 is still 2), and a wait of 0 lasts about one second.
        if (start.msecsTo(clock.now()) / 1000 > seconds)
            return;
        clock.sleep(100);
        // Event handlers run inside this call, so state the caller relies on may have changed by
        // the time it returns.
        clock.processEvents();
    }
}

QByteArray CommonFuncCls::StringToChar(const QString& text) const
{
    return Platform::toCp932(text);
}

std::u16string CommonFuncCls::StringToWChar(const QString& text) const
{
    // The explicit length keeps embedded NULs. It counts UTF-16 units, so a character outside the
    // basic plane takes two.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

} // namespace KestrelApp
