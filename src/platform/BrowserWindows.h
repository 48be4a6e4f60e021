#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace KestrelApp::Platform {

// One open browser window of the desktop, as the search for a window already showing the service sees it.
class BrowserWindow
{
public:
    virtual ~BrowserWindow() = default;

    // False when the window offers no browser to ask (no address, document or reload).
    virtual bool hasBrowser() const = 0;
    // The address it shows.
    virtual QString locationUrl() const = 0;
    // Its window handle; 0 when it has none.
    virtual quint64 handle() const = 0;
    // The cookie text of its document.
    virtual QString cookie() const = 0;
    // Restores it when minimised and brings it to the foreground.
    virtual void bringToFront() = 0;
    // Loads its page again.
    virtual void reload() = 0;
};

// The desktop's collection of open browser windows. Linux desktops keep no such list with the windows'
// addresses and cookies, so the one implementation of this platform lists none; tests install their own.
class BrowserWindows
{
public:
    virtual ~BrowserWindows() = default;

    // The open browser windows in the order the desktop lists them. May throw.
    virtual std::vector<std::unique_ptr<BrowserWindow>> list() = 0;

    static BrowserWindows& current();
    // Not owned; nullptr goes back to the desktop's own.
    static void install(BrowserWindows* windows);
};

} // namespace KestrelApp::Platform
