#pragma once

#include <QDateTime>

namespace KestrelApp::Platform {

// Every wait and every reading of the time goes through the current clock, so tests can drive
// seconds and minutes of retries, polling and alerts without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    // Local date and time.
    virtual QDateTime now() const = 0;
    // Blocks the calling thread for the given milliseconds.
    virtual void sleep(int milliseconds) = 0;
    // Hands pending window events and messages to their handlers (the message-pumping step of a wait).
    virtual void processEvents() = 0;

    static Clock& current();
    // Installs a clock for the whole process; nullptr goes back to the system clock. Not owned.
    static void install(Clock* clock);
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    void sleep(int milliseconds) override;
    void processEvents() override;
};

} // namespace KestrelApp::Platform
