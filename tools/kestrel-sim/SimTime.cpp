/*
 * Converts between microseconds since the epoch and date texts in Japan time. The formatters share
 * japanTime for the whole seconds, and formatReceivedAt adds the rest from fraction; both round
 * towards the past, so the two pieces always belong together. parseDateTime goes the other way and
 * lets an explicit offset replace the Japanese one.
 */
#include "SimTime.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <chrono>

namespace KestrelSim {

namespace {

constexpr int kJapanOffsetSeconds = 9 * 3600;

QDateTime japanTime(Micros t)
{
    // Plain division would round negative times towards zero. For t = -1 this gives second -1, and
    // fraction gives 999999, which together make -1 again.
    const qint64 seconds = t >= 0 ? t / kMicrosPerSecond : -((-t + kMicrosPerSecond - 1) / kMicrosPerSecond);
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone(kJapanOffsetSeconds));
}

int fraction(Micros t)
{
    const Micros rest = t % kMicrosPerSecond;
    return static_cast<int>(rest < 0 ? rest + kMicrosPerSecond : rest);
}

} // namespace

Micros nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString formatReceivedAt(Micros t)
{
    // The fraction is padded on the left to six digits: 1500 microseconds become ".001500".
    return japanTime(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(".%1+09").arg(fraction(t), 6, 10, QLatin1Char('0'));
}

QString formatSendAt(Micros t)
{
    return japanTime(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString formatServiceTime(Micros t)
{
    return japanTime(t).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

std::optional<Micros> parseDateTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})[-/](\d{2})[-/](\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?(?:([+-])(\d{2})(?::?(\d{2}))?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only the digit counts, so month 13 or hour 24 is caught here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = kJapanOffsetSeconds;
    if (m.hasCaptured(8)) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.hasCaptured(10) ? m.captured(10).toInt() : 0;
        if (hours > 14 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime dt(date, time, QTimeZone(offset));
    Micros micros = dt.toSecsSinceEpoch() * kMicrosPerSecond;
    if (m.hasCaptured(7)) {
        QString digits = m.captured(7);
        // Digits after the point are padded on the right: ".5" becomes "500000", half a second,
        // where a bare toInt would give 5 microseconds.
        digits = digits.leftJustified(6, QLatin1Char('0'));
        micros += digits.toInt();
    }
    return micros;
}

} // namespace KestrelSim
