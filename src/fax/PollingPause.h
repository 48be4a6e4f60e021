#pragma once

#include <QTimer>

namespace KestrelApp {

// Stops the polling timer for a scope, so no polling pass starts an overlapping upload. Afterwards the timer
// runs again when it ran before; one that something else started meanwhile is never stopped.
class PollingPause
{
public:
    explicit PollingPause(QTimer* timer) : m_timer(timer), m_wasRunning(timer && timer->isActive())
    {
        if (m_timer)
            m_timer->stop();
    }
    ~PollingPause()
    {
        if (m_timer && m_wasRunning && !m_timer->isActive())
            m_timer->start();
    }
    PollingPause(const PollingPause&) = delete;
    PollingPause& operator=(const PollingPause&) = delete;

private:
    QTimer* m_timer;
    bool m_wasRunning;
};

} // namespace KestrelApp
