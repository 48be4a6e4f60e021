/*
 * Two lists, one of delays and one of faults, are used up by incoming requests. A take scans its
 * list from the front, so the entry armed first wins, even an any-path entry over a later exact
 * one. One mutex guards both lists, so arming and taking may happen on different threads.
 */
#include "Faults.h"

namespace KestrelSim {

namespace {

bool matches(const QString& armed, const QString& path)
{
    return armed.isEmpty() || armed == path;
}

} // namespace

void Faults::add(const Fault& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(fault);
}

void Faults::addDelay(const QString& path, int count, int milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_delays.push_back({path, count, milliseconds});
}

void Faults::clear()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_delays.clear();
}

int Faults::takeDelay(const QString& path)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_delays.begin(); it != m_delays.end(); ++it) {
        if (matches(it->path, path)) {
            const int ms = it->milliseconds;
            // The count drops after the match: an entry armed with 2 serves two requests, and one
            // armed with 0 still serves one. The delay was copied first because erasing
            // invalidates the iterator.
            if (--it->remaining <= 0)
                m_delays.erase(it);
            return ms;
        }
    }
    return 0;
}

std::optional<Faults::Fault> Faults::take(const QString& path)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (matches(it->path, path)) {
            // Copied before the countdown, so the returned remaining still counts this request.
            const Fault fault = *it;
            if (--it->remaining <= 0)
                m_faults.erase(it);
            return fault;
        }
    }
    return std::nullopt;
}

QString Faults::name(Kind kind)
{
    switch (kind) {
    case Kind::Busy:
        return QStringLiteral("busy");
    case Kind::Http500:
        return QStringLiteral("http500");
    case Kind::Close:
        return QStringLiteral("close");
    case Kind::Respond:
        return QStringLiteral("respond");
    case Kind::Huge:
        return QStringLiteral("huge");
    case Kind::Trickle:
        return QStringLiteral("trickle");
    case Kind::Stall:
        return QStringLiteral("stall");
    case Kind::EndSession:
        return QStringLiteral("session_end");
    }
    return {};
}

} // namespace KestrelSim
