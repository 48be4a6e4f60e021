/*
 * Opens, replaces and reads files for this user alone. The functions that open an existing file
 * refuse a link at its name and then judge what fstat reports, so the file judged is the file
 * used. replaceOwnFile instead builds a new file and renames it into place. Where a function takes
 * error, it must point to a string, as failures are written there without a null test.
 */
#include "platform/OwnFiles.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace KestrelApp::Platform {

bool isOwnUnshared(const struct stat& info)
{
    return info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isOwnUnsharedFolder(const QString& dir)
{
    struct stat info;
    if (dir.isEmpty() || ::stat(QFile::encodeName(dir).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && isOwnUnshared(info);
}

int openOwnFileForAppend(const QString& path)
{
    // The 0600 counts only when the file is created; an existing one keeps its mode, and just its
    // type and owner are tested below.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool replaceOwnFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // mkostemp fills in the X's in this buffer, so it holds the real name afterwards. The file
    // lies in the same folder as path because rename cannot cross file systems.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    int failure = ok ? 0 : errno;
    // Synced before the rename, so a crash cannot leave the name on data that was never stored.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        failure = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(failure ? failure : EIO)));
    }
    return ok;
}

bool readOwnUnsharedFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, which the
    // S_ISREG test then turns away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok || !S_ISREG(info.st_mode) || !isOwnUnshared(info)) {
        *error = QStringLiteral("%1: not a file of this user alone").arg(path);
        ::close(fd);
        return false;
    }
    if (info.st_size > maxBytes) {
        *error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(maxBytes);
        ::close(fd);
        return false;
    }
    QFile file;
    ok = file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!ok) {
        ::close(fd);
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // One byte beyond the limit reveals a file that grew after fstat: with maxBytes at 10, a read
    // of 11 is refused.
    const QByteArray read = file.read(maxBytes + 1);
    if (read.size() > maxBytes) {
        *error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(maxBytes);
        return false;
    }
    *bytes = read;
    return true;
}

} // namespace KestrelApp::Platform
