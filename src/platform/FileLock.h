#pragma once

#include "platform/OpenedFolder.h"

#include <QString>

namespace KestrelApp::Platform {

// An exclusive lock on the file name in an opened folder (made 0600 when missing, never through a link), held
// until the object goes. The kernel lets it go with the process that held it, so a killed writer leaves no lock
// behind for the next one.
class FileLock
{
public:
    FileLock(const OpenedFolder& folder, const QString& name, int timeoutMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isLocked() const { return m_fd >= 0; }
    // Why the lock could not be had.
    const QString& error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace KestrelApp::Platform
