#pragma once

#include <QByteArray>
#include <QString>

namespace KestrelApp::Platform {

// Whether an INI file that other programs write (the registry store, the adapter's Mode.ini) may be handed to
// QSettings. Its reader turns a value that starts "@Variant(" into a value of any type from the binary data that
// follows, trusting the lengths in it, so a few bytes can ask for gigabytes. Nothing that writes these files
// writes such a value (QSettings itself writes a text that starts with "@" as "@@"), so a file that could hold
// one, seen through every quoting and escape of the format, is not read at all.
bool iniHoldsOnlyText(const QString& path);
bool iniHoldsOnlyText(const QByteArray& contents);

} // namespace KestrelApp::Platform
