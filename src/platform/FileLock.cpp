/*
 * Takes an exclusive flock on a file in an already opened folder, trying again until a time limit.
 * The constructor leaves either the locked descriptor in m_fd or a reason in m_error; the
 * destructor closes that descriptor, which gives the lock up.
 */
#include "platform/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestrelApp::Platform {

FileLock::FileLock(const OpenedFolder& folder, const QString& name, int timeoutMs)
{
    // A slash in the name would let openat reach beyond the folder's own entries.
    if (!folder.isOpen() || name.isEmpty() || name.contains(QLatin1Char('/'))) {
        m_error = folder.filePath(name) + QStringLiteral(": no folder to lock in");
        return;
    }
    const int fd = ::openat(folder.fd(), QFile::encodeName(name).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = folder.filePath(name) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        // With a timeout of 0 the deadline has already passed here, so a held lock is tried just
        // once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            break;
        // The other holder needs a few milliseconds for its change.
        const struct timespec pause = {0, 2 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    m_error = folder.filePath(name) + QStringLiteral(": held by another program");
    ::close(fd);
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace KestrelApp::Platform
