#pragma once

#include <QString>
#include <QStringList>

namespace KestrelApp {

// Opening an address (or a launcher page's path) in a browser: each program given is started in turn, directly
// and never through a shell, with the address as its only argument, until one starts; when none is given or
// none starts, the desktop's opener is asked. False when nothing could be started.
bool OpenWithBrowser(const QStringList& programs, const QString& address);

// The desktop's opener for an address; a path is opened as a local file.
bool OpenWithDesktop(const QString& address);

} // namespace KestrelApp
