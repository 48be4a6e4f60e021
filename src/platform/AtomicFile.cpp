#include "platform/AtomicFile.h"

#include "platform/OpenedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestrelApp::Platform {

bool replaceFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode, QString* error)
{
    QString why;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (path.isEmpty() || name.isEmpty()) {
        if (error)
            *error = path + QStringLiteral(": no file name");
        return false;
    }
    const OpenedFolder folder = OpenedFolder::makePath(info.absolutePath(), &why);
    if (!folder.isOpen()) {
        if (error)
            *error = why;
        return false;
    }
    NewFile file(folder, name);
    if (!file.write(bytes.constData(), bytes.size())) {
        if (error)
            *error = file.error();
        return false;
    }
    // Readers that cache a file by its size and modification time in milliseconds (QSettings does) would take a
    // new file of the same size written within the same millisecond for the earlier one.
    struct stat earlier;
    struct stat written;
    if (::fstatat(folder.fd(), QFile::encodeName(name).constData(), &earlier, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstat(file.fd(), &written) == 0 &&
        written.st_mtim.tv_sec * 1000 + written.st_mtim.tv_nsec / 1000000 <=
            earlier.st_mtim.tv_sec * 1000 + earlier.st_mtim.tv_nsec / 1000000) {
        const qint64 next = earlier.st_mtim.tv_sec * 1000 + earlier.st_mtim.tv_nsec / 1000000 + 1;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(next / 1000), long(next % 1000) * 1000000}};
        ::futimens(file.fd(), times);
    }
    if (!file.publish(mode, true)) {
        if (error)
            *error = file.error();
        return false;
    }
    // The new name itself reaches the disk too, so that a power cut does not bring the earlier file back.
    ::fsync(folder.fd());
    return true;
}

} // namespace KestrelApp::Platform
