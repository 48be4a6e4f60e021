/*
 * Supplies the process-wide clock: the installed one if there is one, otherwise a system clock,
 * built on first use, that reads the real time and really sleeps.
 */
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QThread>

namespace KestrelApp::Platform {

namespace {
SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}
Clock* g_installed = nullptr;
} // namespace

Clock& Clock::current()
{
    return g_installed ? *g_installed : systemClock();
}

void Clock::install(Clock* clock)
{
    g_installed = clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleep(int milliseconds)
{
    // The guard keeps a negative wait from becoming a huge unsigned one.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void SystemClock::processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace KestrelApp::Platform
