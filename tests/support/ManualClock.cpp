/*
 * Stands in for the program's clock: sleeping moves a stored time forward and returns at once, so
 * waits cost no real time.
 */
#include "support/ManualClock.h"

#include <QCoreApplication>

namespace TesselaTest {

ManualClock::ManualClock(const QDateTime& start) : m_now(start)
{
    Clock::install(this);
}

ManualClock::~ManualClock()
{
    Clock::install(nullptr);
}

void ManualClock::sleep(int milliseconds)
{
    ++m_sleepCalls;
    m_slept += milliseconds;
    advance(milliseconds);
}

void ManualClock::processEvents()
{
    // The hook runs before Qt's queue is drained, so events it posts can be delivered in this same
    // call.
    if (onProcessEvents)
        onProcessEvents();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace TesselaTest
