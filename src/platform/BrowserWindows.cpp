#include "platform/BrowserWindows.h"

namespace KestrelApp::Platform {

namespace {

// No desktop of this platform tells a program which browser windows are open, what they show or which
// cookies they hold.
class DesktopBrowserWindows final : public BrowserWindows
{
public:
    std::vector<std::unique_ptr<BrowserWindow>> list() override { return {}; }
};

DesktopBrowserWindows& desktop()
{
    static DesktopBrowserWindows windows;
    return windows;
}

BrowserWindows* g_installed = nullptr;

} // namespace

BrowserWindows& BrowserWindows::current()
{
    return g_installed ? *g_installed : desktop();
}

void BrowserWindows::install(BrowserWindows* windows)
{
    g_installed = windows;
}

} // namespace KestrelApp::Platform
