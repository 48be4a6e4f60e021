#pragma once

#include "platform/DesktopOpener.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace KestrelApp {

// How long a started browser is watched: one that ends with an error within it did not open the page (a sandbox
// wrapper or a launcher script that fails starts and ends at once).
constexpr int kBrowserWatchMs = Platform::kStartWatchMs;

// Opening an address (or a launcher page's path) in a browser: each command given (the program first, started
// directly, never through a shell) is started in turn until one opens the page; when none is given or none does,
// the desktop's opener is asked. A browser counts as having opened the page when it still runs after
// kBrowserWatchMs or ended without an error before (handing the page to a running instance). The watch goes by
// the clock and lets events through; stillWanted is asked after a browser failed, and when it says no (the page
// was withdrawn meanwhile) nothing more is tried and the result is true. False when nothing could be started.
bool OpenWithBrowser(const QList<QStringList>& commands, const QString& address,
                     const std::function<bool()>& stillWanted = {});

// The desktop's opener for an address; a path is opened as a local file.
bool OpenWithDesktop(const QString& address);

} // namespace KestrelApp
