#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace KestrelApp::Platform {

// The one way a file Tessela keeps (settings, registry store, status file, journals, transport options) is
// replaced. The bytes go to a new file beside it with unbuffered writes, each one checked, are synced to the disk
// and then renamed over the name inside the folder opened for it; a link at the name is replaced, never written
// through. On any failure (a full disk, a folder that cannot be written) the earlier file stays byte for byte and
// false comes back with the reason in error. Missing folders on the way are made, private to the user.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode, QString* error);

} // namespace KestrelApp::Platform
