#pragma once

#include "platform/Clock.h"

#include <functional>

namespace TesselaTest {

// A clock that never blocks: sleeping moves its time forward. Installed for its lifetime.
class ManualClock final : public KestrelApp::Platform::Clock
{
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)));
    ~ManualClock() override;

    QDateTime now() const override { return m_now; }
    void sleep(int milliseconds) override;
    void processEvents() override;

    void advance(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }
    void setNow(const QDateTime& now) { m_now = now; }

    int sleepCalls() const { return m_sleepCalls; }
    qint64 sleptMilliseconds() const { return m_slept; }
    void resetCounts() { m_sleepCalls = 0; m_slept = 0; }
    // Runs at every processEvents call, so a test can act in the middle of a wait.
    std::function<void()> onProcessEvents;

private:
    QDateTime m_now;
    int m_sleepCalls = 0;
    qint64 m_slept = 0;
};

} // namespace TesselaTest
