#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace KestrelSim {

// The service keeps time as microseconds since the epoch and writes it in Japan time (UTC+9, no daylight
// saving), the way the service's database does.
using Micros = std::int64_t;

inline constexpr Micros kMicrosPerSecond = 1000000;

Micros nowMicros();

// "yyyy-MM-dd HH:mm:ss.ffffff+09": received faxes and voice messages.
QString formatReceivedAt(Micros t);
// "yyyy-MM-dd HH:mm:ss": send results.
QString formatSendAt(Micros t);
// "yyyy/MM/dd HH:mm:ss": the service's current time in "/env" and on the web pages.
QString formatServiceTime(Micros t);

// Reads "yyyy-MM-dd HH:mm:ss" ("/" also accepted between the date parts), optionally followed by a fraction of up
// to six digits and an offset "+09", "+0900" or "+09:00" (any hour and sign). Without an offset Japan time is
// meant. Nothing else is accepted; a date that does not exist (30 February) fails.
std::optional<Micros> parseDateTime(const QString& text);

} // namespace KestrelSim
