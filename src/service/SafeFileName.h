#pragma once

#include <QString>

namespace KestrelApp {

// A file name built from service data (ids, numbers, names) must stay inside the folder it is meant for:
// path separators ("/", "\"), control characters (NUL included) and ".." become "_", and a name that is just
// "." becomes "_". Everything else, Japanese included, is kept. An empty name stays empty.
QString SafeFileName(const QString& name);

// The folder joined with SafeFileName(name).
QString SafeFilePath(const QString& folder, const QString& name);

} // namespace KestrelApp
