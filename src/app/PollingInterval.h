#pragma once

#include <QtGlobal>

namespace KestrelApp {

// The polling timer's period once the window has been activated or the adapter has reported: 20 seconds. Tests
// that run the real program shorten it with TESSELA_POLLING_INTERVAL_MS (at least 100), so that a polling pass
// comes in seconds; the clock seam makes the service's intervals pass.
inline int AdapterPollingInterval()
{
    constexpr int kDefault = 20000;
    bool ok = false;
    const int shortened = qEnvironmentVariableIntValue("TESSELA_POLLING_INTERVAL_MS", &ok);
    return ok && shortened >= 100 && shortened < kDefault ? shortened : kDefault;
}

} // namespace KestrelApp
