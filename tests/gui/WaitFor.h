#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <functional>

namespace TesselaTest {

// Lets real events (posted window messages) arrive until the condition holds or the time is up. A condition that
// runs other programs (X tools, a control port) is asked less often, every pollMilliseconds.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000, int pollMilliseconds = 10)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(pollMilliseconds);
    }
    return true;
}

// Ends a process started for a test: asked to end (SIGTERM), killed when it has not within the grace time.
inline void stopProcess(QProcess& process, int graceMilliseconds = 10000)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMilliseconds)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace TesselaTest
