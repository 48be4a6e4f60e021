#pragma once

#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QString>

namespace KestrelApp::Platform {

// For tests that run the real program and need minutes to pass (the offline alert): with
// TESSELA_CLOCK_SHIFT_FILE naming a file, the time is the system time plus the whole seconds written in that
// file (none, empty or unreadable: no shift). The file is read again at most every quarter second, so a test
// moves the program's time on by rewriting it. Waits and event handling are the system clock's.
class ShiftedClock final : public Clock
{
public:
    explicit ShiftedClock(const QString& path) : m_path(path) {}

    QDateTime now() const override;
    void sleep(int milliseconds) override { m_system.sleep(milliseconds); }
    void processEvents() override { m_system.processEvents(); }

    // The shift the file holds now, in seconds.
    qint64 shiftSeconds() const;

    static constexpr const char* EnvironmentVariable = "TESSELA_CLOCK_SHIFT_FILE";

private:
    QString m_path;
    SystemClock m_system;
    mutable QElapsedTimer m_lastRead;
    mutable qint64 m_shift = 0;
};

} // namespace KestrelApp::Platform
