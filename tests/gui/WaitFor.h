#pragma once

#include <QElapsedTimer>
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

} // namespace TesselaTest
