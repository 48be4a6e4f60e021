/*
 * Decides whether files and folders belong to this user alone, and opens, reads or replaces files
 * under that rule. The mode test accepts group write access when the group proves to be the user's
 * own, which is looked up in the account database once per group and then remembered under a lock.
 * The reading and appending functions open first and test the descriptor afterwards, so the entry
 * tested is the one used.
 */
#include "platform/OwnFiles.h"

#include "platform/AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace KestrelApp::Platform {

namespace {

// A failed or empty lookup answers false, so a group that cannot be examined counts as shared.
bool groupHasOnlyUs(gid_t gid)
{
    const uid_t uid = ::getuid();
    std::vector<char> buffer(64 * 1024);
    struct passwd own;
    struct passwd* ownFound = nullptr;
    if (::getpwuid_r(uid, &own, buffer.data(), buffer.size(), &ownFound) != 0 || !ownFound)
        return false;
    // Members are listed by name, not by uid, so the comparison below needs this user's name.
    const QByteArray ownName(own.pw_name);
    std::vector<char> groupBuffer(256 * 1024);
    struct group entry;
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &found) != 0 || !found)
        return false;
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (ownName != *member)
            return false;
    }
    // Nobody else may hold it as their primary group either.
    ::setpwent();
    bool alone = true;
    while (const struct passwd* user = ::getpwent()) {
        if (user->pw_gid == gid && user->pw_uid != uid) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

} // namespace

bool isUsersPrivateGroup(gid_t gid)
{
    // A group other than the process's real one is refused before the cache or the database is
    // touched.
    if (gid != ::getgid())
        return false;
    // The group database does not change under a running program often enough to read it at every folder.
    static std::mutex lock;
    static std::map<gid_t, bool> known;
    // Held through the lookup as well, because getpwent walks one position shared by the whole
    // process.
    const std::lock_guard<std::mutex> guard(lock);
    const auto it = known.find(gid);
    if (it != known.end())
        return it->second;
    const bool alone = groupHasOnlyUs(gid);
    known.emplace(gid, alone);
    return alone;
}

bool isOwnUnshared(const struct stat& info)
{
    if (info.st_uid != ::getuid() || (info.st_mode & S_IWOTH) != 0)
        return false;
    // For example, 0644 passes without a group lookup, 0664 passes when the group is private, and
    // 0666 has already failed above.
    return (info.st_mode & S_IWGRP) == 0 || isUsersPrivateGroup(info.st_gid);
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
    return replaceFileAtomically(path, bytes, 0600, error);
}

bool readOwnUnsharedFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the type test below then
    // refuses it.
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
    // On success the QFile owns the descriptor and closes it on the later returns; on failure it
    // is still ours to close.
    ok = file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!ok) {
        ::close(fd);
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // One byte more than allowed is asked for, so growth since fstat shows: with maxBytes 100, a
    // file now 150 long yields 101 bytes and is refused, not cut short.
    const QByteArray read = file.read(maxBytes + 1);
    if (read.size() > maxBytes) {
        *error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(maxBytes);
        return false;
    }
    *bytes = read;
    return true;
}

} // namespace KestrelApp::Platform
