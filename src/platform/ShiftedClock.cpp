/*
 * Reports the system time moved by an offset read from a file, which now() keeps between rereads
 * while shiftSeconds() reads it afresh.
 */
#include "platform/ShiftedClock.h"

#include <QFile>

namespace KestrelApp::Platform {

namespace {
constexpr qint64 kRereadMilliseconds = 250;
} // namespace

QDateTime ShiftedClock::now() const
{
    // The timer is invalid until first started, so the first call reads at once.
    if (!m_lastRead.isValid() || m_lastRead.elapsed() >= kRereadMilliseconds) {
        m_shift = shiftSeconds();
        m_lastRead.start();
    }
    return m_system.now().addSecs(m_shift);
}

qint64 ShiftedClock::shiftSeconds() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 seconds = file.read(64).trimmed().toLongLong(&ok);
    return ok ? seconds : 0;
}

} // namespace KestrelApp::Platform
