/*
 * Works on files and folders through open folder descriptors, so a folder renamed or swapped half
 * way does not redirect the steps that follow. openTrusted and openShared walk a path from "/" one
 * entry at a time, each opened relative to the descriptor before it, and hand the last descriptor
 * to an OpenedFolder, which owns it. Calls on that object take plain entry names and resolve them
 * with the *at system calls. New content goes through NewFile, which writes under a hidden random
 * name and then renames it into place with publish or publishNew, or removes it with discard.
 */
#include "platform/OpenedFolder.h"

#include "platform/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestrelApp::Platform {

namespace {

// More links than this on one path is a loop (the kernel's own limit).
constexpr int MaxLinks = 40;
// O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor out
// of programs started later.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// A folder on the way is only passed through: like the kernel's own lookup it needs search rights alone, so a home
// under a folder its users may enter but not list (0711) is reached.
constexpr int PassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Callers pass errno by value before any cleanup of theirs runs, since a later close could
// overwrite it.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A null error means the caller does not want the text, so each method can pass its own pointer on
// unchecked.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool ownedByUs(const struct stat& info)
{
    return info.st_uid == ::getuid();
}

// A folder nobody but this user (or root) can change: a place whose entries another user cannot swap. The
// user's own private group writing it is the user writing it (umask 002 on systems with private groups).
bool trustedFolder(const struct stat& info)
{
    // The owner matters whatever the mode says, because an owner can change the mode at any time.
    if (!S_ISDIR(info.st_mode) || (info.st_uid != ::getuid() && info.st_uid != 0))
        return false;
    // In a sticky folder others may add entries but not rename or remove those of somebody else. A
    // root-owned /tmp with mode 1777 therefore passes here, while the same folder with 0777 is
    // refused by the next test. Links need the extra check in linkOfTrustedOwner for this reason.
    if ((info.st_mode & S_ISVTX) != 0)
        return true;
    if ((info.st_mode & S_IWOTH) != 0)
        return false;
    // Mode 0755 passes at once; 0775 passes only when the group is the user's private one.
    return (info.st_mode & S_IWGRP) == 0 || isUsersPrivateGroup(info.st_gid);
}

// The name must be one entry of the folder itself. A slash or ".." would lead out of it, "." is
// the folder, and a null character would cut the name short once it is a C string.
bool validName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(QChar(u'\0'));
}

// Gives from/fromName the name toName in to, failing with EEXIST when anything holds that name already.
int renameNoReplace(int from, const char* fromName, int to, const char* toName)
{
    // The kernel checks and renames in one step, so no other process can create the target name in
    // between, as it could after a separate existence test.
    if (::renameat2(from, fromName, to, toName, RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two errors mean that the flag or the call is not supported. The others, EEXIST
    // and EXDEV among them, are the answer, and callers act on them.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a second link fails on any existing name just the same.
    if (::linkat(from, fromName, to, toName, 0) != 0)
        return errno;
    ::unlinkat(from, fromName, 0);
    // The new name exists by now, so success is reported whatever came of removing the old one; if
    // that failed, both names lead to the same file.
    return 0;
}

// Reads all names before returning, so callers may remove entries while they go through the list.
// A descriptor of -1 cannot be duplicated and gives an empty list.
QStringList entryNames(int fd)
{
    QStringList names;
    // closedir closes the descriptor it was given, so it gets a duplicate and the folder's own
    // stays open.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    // The copy shares its offset with the folder's own descriptor, which the last listing left at the end.
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

// The folder a walk ended on, opened for reading: a link's target ending in "." leaves a passed-through one.
int endOfWalk(int fd)
{
    if (fd < 0 || (::fcntl(fd, F_GETFL) & O_PATH) == 0)
        return fd;
    // An O_PATH descriptor cannot list entries, so the same folder is opened again through it as
    // ".". This needs read permission, which passing through did not.
    const int folder = ::openat(fd, ".", FolderFlags);
    // close may change errno, and the callers report the reason the open failed.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return folder;
}

// Looks at the entry itself and not at what a link leads to, so a link never counts as a regular
// file or a folder in the checks built on this.
bool statEntry(int fd, const QByteArray& name, struct stat* info)
{
    return ::fstatat(fd, name.constData(), info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Where another user may write in a sticky folder, anybody may have made a link there: only one of ours or root's is
// followed.
bool linkOfTrustedOwner(const struct stat& folder, const struct stat& link)
{
    // Sticky alone is not enough: with mode 1755 only the owner can create entries. With 1777 a
    // link made by user 1001 is refused for user 1000, while one made by root or by user 1000 is
    // followed.
    const bool sharedSticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !sharedSticky || link.st_uid == ::getuid() || link.st_uid == 0;
}

// A walk from "/" along a path, one entry at a time, through the descriptor of the folder it stands in.
struct PathWalk
{
    // There is no destructor that closes fd. Each way out of a walk must either call refuse or
    // hand the descriptor to an OpenedFolder, or it leaks.
    explicit PathWalk(const QString& absolute)
        : todo(absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)), fd(::open("/", FolderFlags))
    {
    }

    // The next entry's name, with its place noted for the reasons given; false at the end of the path.
    bool next(QByteArray& name)
    {
        while (!todo.isEmpty()) {
            const QString element = todo.takeFirst();
            if (element == QLatin1String("."))
                continue;
            // cleanPath also takes in a ".." from a link's target: standing at /a/b, it turns the
            // noted place into /a, which is where the descriptor will be after opening "..".
            at = QDir::cleanPath(at + QLatin1Char('/') + element);
            name = QFile::encodeName(element);
            return true;
        }
        return false;
    }

    // Ends the walk where it stands, with the place and the reason.
    void refuse(QString* error, const QString& why)
    {
        if (fd >= 0)
            ::close(fd);
        // Marks the descriptor as gone, so nothing closes or uses the number again.
        fd = -1;
        setError(error, at + QStringLiteral(": ") + why);
    }

    // Elements still to visit. A link's target is put in front of them, so the list can grow
    // during the walk.
    QStringList todo;
    int fd = -1;
    // The status of the folder fd stands in, which decides whether a link found there may be
    // followed. It has to be renewed whenever fd moves to another folder.
    struct stat info = {};
    QString at = QStringLiteral("/");
    // Counts over the whole walk and not for each element, which is what ends a loop of links.
    int links = 0;
};

// Goes on at the link's target, whose elements come before the rest of the path: from "/" for an absolute one, else
// from the folder the link is in. Empty when the walk went on, else why not.
QString followLink(PathWalk& walk, const QByteArray& name)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(walk.fd, name.constData(), target.data(), static_cast<size_t>(target.size()));
    // readlinkat cuts a long target off without an error, so a result that fills the whole buffer
    // may be incomplete and is refused.
    if (length <= 0 || length >= target.size())
        return QStringLiteral("an unreadable link");
    target.truncate(length);
    // With "x/y" left to visit and a target of "data/v2", the list becomes data, v2, x, y. The
    // target's elements then go through the same checks as the rest of the path.
    walk.todo = QFile::decodeName(target).split(QLatin1Char('/'), Qt::SkipEmptyParts) + walk.todo;
    if (!target.startsWith('/')) {
        // next() has already added the link's name to the place, so it is taken off again:
        // /home/u/link goes back to /home/u. The descriptor never entered the link and stays as it
        // is.
        walk.at = QDir::cleanPath(walk.at + QStringLiteral("/.."));
        return {};
    }
    ::close(walk.fd);
    // An absolute target starts over at the root, so the status is read again with it; the old one
    // describes the folder that held the link.
    walk.fd = ::open("/", FolderFlags);
    walk.at = QStringLiteral("/");
    if (walk.fd < 0 || ::fstat(walk.fd, &walk.info) != 0)
        return reason(errno);
    return {};
}

} // namespace

// The object is the only owner of its descriptor. Users of fd() borrow the number and must not
// keep it beyond the object's life without duplicating it.
OpenedFolder::~OpenedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
OpenedFolder::OpenedFolder(OpenedFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
}

OpenedFolder& OpenedFolder::operator=(OpenedFolder&& other) noexcept
{
    // Without this test, moving an object onto itself would close its own descriptor and then keep
    // the dead number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

// Links are followed anywhere in the path, the last element included, and neither owner nor mode
// is looked at. It suits places where the user's own choice of path decides.
OpenedFolder OpenedFolder::openPlace(const QString& path, QString* error)
{
    const int fd = path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), FolderFlags);
    if (fd < 0) {
        // An empty path never reaches the open call, so errno would be left over from something
        // else; ENOENT is named instead.
        setError(error, path + QStringLiteral(": ") + reason(path.isEmpty() ? ENOENT : errno));
        return {};
    }
    return OpenedFolder(fd, path);
}

OpenedFolder OpenedFolder::open(const QString& path, QString* error)
{
    // Without the trailing separators: "link/" would make the kernel follow the link after all.
    QString name = path;
    // A path of "/" alone must keep its slash, hence the size test; "/a/b//" becomes "/a/b".
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (name.isEmpty()) {
        setError(error, QStringLiteral("no folder given"));
        return {};
    }
    // O_NOFOLLOW concerns the last element only: a link there makes the open fail, while links
    // earlier in the path are still followed.
    const int fd = ::open(QFile::encodeName(name).constData(), FolderFlags | O_NOFOLLOW);
    if (fd < 0) {
        setError(error, name + QStringLiteral(": ") + reason(errno));
        return {};
    }
    return OpenedFolder(fd, name);
}

// Opens a path only if each folder on the way, from "/" to the last, passes trustedFolder, so no
// other user can exchange a part of it. For /home/u/data that means checking /, /home, /home/u and
// data, and one folder with mode 0777 among them ends the walk.
OpenedFolder OpenedFolder::openTrusted(const QString& path, QString* error)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    PathWalk walk(absolute);
    // Closes the walk's descriptor and gives the closed folder to return, so each failure below is
    // a single statement.
    auto refuse = [&](const QString& why) {
        walk.refuse(error, why);
        return OpenedFolder();
    };
    if (walk.fd < 0 || ::fstat(walk.fd, &walk.info) != 0 || !trustedFolder(walk.info))
        return refuse(QStringLiteral("not a folder only its owner can change"));
    QByteArray name;
    while (walk.next(name)) {
        struct stat entry;
        if (!statEntry(walk.fd, name, &entry))
            return refuse(reason(errno));
        if (S_ISLNK(entry.st_mode)) {
            // The count goes up before it is compared, so 40 links are followed and the 41st is
            // refused.
            if (++walk.links > MaxLinks || !linkOfTrustedOwner(walk.info, entry))
                return refuse(QStringLiteral("a link that is not followed"));
            if (const QString why = followLink(walk, name); !why.isEmpty())
                return refuse(why);
            continue;
        }
        // The entry may have changed since it was looked at. If a link has taken its place,
        // O_NOFOLLOW makes this open fail instead of following it without the checks above. Only
        // the last element is opened for reading.
        const int next =
            ::openat(walk.fd, name.constData(), (walk.todo.isEmpty() ? FolderFlags : PassFlags) | O_NOFOLLOW);
        if (next < 0)
            return refuse(reason(errno));
        ::close(walk.fd);
        // The new folder is opened relative to the old one, so the old descriptor can only be
        // closed after that.
        walk.fd = next;
        // Owner and mode are read from the opened descriptor, not from the name, so they belong to
        // the very folder the walk now stands in.
        if (::fstat(walk.fd, &walk.info) != 0 || !trustedFolder(walk.info))
            return refuse(QStringLiteral("a folder another user can change"));
    }
    // endOfWalk closes the old descriptor when it fails and returns -1, so the refusal below does
    // not close it a second time.
    walk.fd = endOfWalk(walk.fd);
    if (walk.fd < 0)
        return refuse(reason(errno));
    return OpenedFolder(walk.fd, absolute);
}

// Unlike openTrusted, this passes through folders other users can change and is strict only about
// links met there. With create, each missing folder on the way is made with mode 0700; without it,
// a missing one ends the walk with an error.
OpenedFolder OpenedFolder::openShared(const QString& path, bool create, QString* error)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    PathWalk walk(absolute);
    auto refuse = [&](const QString& why) {
        walk.refuse(error, why);
        return OpenedFolder();
    };
    // The path is tested and not the absolute form, because QDir turns an empty path into the
    // current folder. The test comes after the walk is set up, so that refuse can close its
    // descriptor.
    if (path.isEmpty())
        return refuse(QStringLiteral("no folder given"));
    if (walk.fd < 0 || ::fstat(walk.fd, &walk.info) != 0)
        return refuse(reason(errno));
    QByteArray name;
    while (walk.next(name)) {
        struct stat entry;
        bool made = false;
        if (!statEntry(walk.fd, name, &entry)) {
            if (errno != ENOENT || !create)
                return refuse(reason(errno));
            // EEXIST means another process made the entry since the look above. That is accepted,
            // and the second look finds out what it is.
            if (::mkdirat(walk.fd, name.constData(), 0700) != 0 && errno != EEXIST)
                return refuse(reason(errno));
            made = true;
            if (!statEntry(walk.fd, name, &entry))
                return refuse(reason(errno));
        }
        if (S_ISLNK(entry.st_mode)) {
            // Where another user may write, a link may be theirs: it could lead anywhere of the user's.
            if (!trustedFolder(walk.info) || !linkOfTrustedOwner(walk.info, entry))
                return refuse(QStringLiteral("a link in a folder another user can change is not followed"));
            if (++walk.links > MaxLinks)
                return refuse(reason(ELOOP));
            if (const QString why = followLink(walk, name); !why.isEmpty())
                return refuse(why);
            continue;
        }
        // One just made is opened for reading too, as its mode is set through the descriptor.
        const int flags = walk.todo.isEmpty() || made ? FolderFlags : PassFlags;
        const int next = ::openat(walk.fd, name.constData(), flags | O_NOFOLLOW);
        if (next < 0)
            return refuse(reason(errno));
        ::close(walk.fd);
        walk.fd = next;
        if (::fstat(walk.fd, &walk.info) != 0)
            return refuse(reason(errno));
        // Ours alone whatever the umask took away (and whatever another user could have made in its place).
        if (made && ownedByUs(walk.info) && (walk.info.st_mode & 07777) != 0700 && ::fchmod(walk.fd, 0700) == 0)
            walk.info.st_mode = (walk.info.st_mode & ~07777) | 0700;
    }
    walk.fd = endOfWalk(walk.fd);
    if (walk.fd < 0)
        return refuse(reason(errno));
    return OpenedFolder(walk.fd, absolute);
}

OpenedFolder OpenedFolder::makePath(const QString& path, QString* error)
{
    return openShared(path, true, error);
}

bool OpenedFolder::removeTree(const QString& path, QString* error)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // For "/a/b" the slash is at 2, giving the parent "/a" and the name "b". For "/a" it is at 0
    // and the parent is "/". The root itself leaves an empty name, which validName refuses.
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    const QString name = absolute.mid(slash + 1);
    if (path.isEmpty() || !validName(name)) {
        setError(error, path + QStringLiteral(": not a folder that can be removed"));
        return false;
    }
    QString why;
    // The parent is opened without creating anything, so a missing parent is reported as an error,
    // unlike a missing folder inside it.
    const OpenedFolder parent = openShared(slash <= 0 ? QStringLiteral("/") : absolute.left(slash), false, &why);
    if (!parent.isOpen()) {
        setError(error, why);
        return false;
    }
    const QByteArray encoded = QFile::encodeName(name);
    struct stat info;
    // A folder that is already gone counts as removed.
    if (!statEntry(parent.fd(), encoded, &info))
        return errno == ENOENT;
    // A link in the folder's place goes as a link: what it leads to is left alone.
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(parent.fd(), encoded.constData(), 0) != 0) {
            setError(error, absolute + QStringLiteral(": ") + reason(errno));
            return false;
        }
        return true;
    }
    return parent.removeChild(name, error);
}

// Opens a subfolder only if it is a real folder that belongs to this user. With create it is made
// first, and one that exists already is taken as it is, its mode unchanged.
OpenedFolder OpenedFolder::ownChild(const QString& name, bool create, QString* error) const
{
    const QString path = filePath(name);
    const QByteArray encoded = QFile::encodeName(name);
    if (!isOpen() || name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")) {
        setError(error, path + QStringLiteral(": not a name in the folder"));
        return {};
    }
    if (create && ::mkdirat(m_fd, encoded.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, path + QStringLiteral(": ") + reason(errno));
        return {};
    }
    const int fd = ::openat(m_fd, encoded.constData(), FolderFlags | O_NOFOLLOW);
    if (fd < 0) {
        // Kept at once, since building the text below may run calls that change errno.
        const int failure = errno;
        // Missing is no fault (the caller decides); a link or a file in the folder's place is.
        setError(error, failure == ENOENT ? QString() : path + QStringLiteral(": ") + reason(failure));
        return {};
    }
    struct stat info;
    // The owner is read through the descriptor, so the folder checked is the folder returned.
    if (::fstat(fd, &info) != 0 || !ownedByUs(info)) {
        ::close(fd);
        setError(error, path + QStringLiteral(": belongs to another user"));
        return {};
    }
    return OpenedFolder(fd, path);
}

// Makes the subfolder if needed and takes all rights from group and others, also on one that
// existed before. Here a missing folder is an error with a text, unlike in ownChild.
OpenedFolder OpenedFolder::privateChild(const QString& name, QString* error) const
{
    if (isOpen() && ::mkdirat(m_fd, QFile::encodeName(name).constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, filePath(name) + QStringLiteral(": ") + reason(errno));
        return {};
    }
    OpenedFolder child = ownChild(name, false, error);
    struct stat info;
    // An existing folder with mode 0755 has 055 under the mask and is set to 0700, while one with
    // 0700 is left alone. If the mode cannot be changed, the folder is not handed out.
    if (child.isOpen() && ::fstat(child.fd(), &info) == 0 && (info.st_mode & 077) != 0 &&
        ::fchmod(child.fd(), 0700) != 0) {
        setError(error, child.path() + QStringLiteral(": ") + reason(errno));
        return {};
    }
    if (!child.isOpen() && error && error->isEmpty())
        *error = filePath(name) + QStringLiteral(": missing");
    return child;
}

QString OpenedFolder::filePath(const QString& name) const
{
    // A folder opened as "/" already ends in a slash, and a second one would give "//name".
    if (m_path.endsWith(QLatin1Char('/')))
        return m_path + name;
    return m_path + QLatin1Char('/') + name;
}

QStringList OpenedFolder::regularFiles() const
{
    QStringList files;
    if (!isOpen())
        return files;
    for (const QString& name : entryNames(m_fd)) {
        struct stat info;
        // Links, folders, sockets and entries that vanished since the listing are left out.
        if (statEntry(m_fd, QFile::encodeName(name), &info) && S_ISREG(info.st_mode))
            files.append(name);
    }
    return files;
}

// A link counts as present even when its target is missing, because the entry itself is looked at.
bool OpenedFolder::holds(const QString& name) const
{
    struct stat info;
    return isOpen() && statEntry(m_fd, QFile::encodeName(name), &info);
}

// Returns a descriptor that the caller must close, or -1.
int OpenedFolder::openFile(const QString& name, QString* error) const
{
    if (!isOpen() || !validName(name)) {
        setError(error, filePath(name) + QStringLiteral(": not a name in the folder"));
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe; the check on
    // the descriptor then turns the pipe away.
    const int fd = ::openat(m_fd, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setError(error, filePath(name) + QStringLiteral(": ") + reason(errno));
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        setError(error, filePath(name) + QStringLiteral(": not a file"));
        return -1;
    }
    return fd;
}

bool OpenedFolder::copyFile(const QString& name, const OpenedFolder& target, const QString& newName, QString* error,
                            mode_t mode) const
{
    const int source = openFile(name, error);
    if (source < 0)
        return false;
    // The copy appears under its new name only when it is complete. If a step fails, the
    // destructor of NewFile removes the hidden file, and a name already in use is not replaced.
    NewFile copy(target, newName);
    const bool ok = copy.isOpen() && copy.copyFrom(source) && copy.publishNew(mode, true);
    ::close(source);
    if (!ok)
        setError(error, copy.error());
    return ok;
}

namespace {

// Moves a regular file by renaming it, or by copy and removal when the folders are on different
// file systems. With replace set, an existing regular file at the target gives way; a folder or
// link there is refused either way.
bool moveEntry(const OpenedFolder& from, const QString& name, const OpenedFolder& to, const QString& newName,
               bool replace, QString* error)
{
    const QString target = to.filePath(newName);
    if (!from.isOpen() || !to.isOpen() || !validName(name) || !validName(newName)) {
        setError(error, from.filePath(name) + QStringLiteral(": not a name in the folder"));
        return false;
    }
    const QByteArray source = QFile::encodeName(name);
    const QByteArray encoded = QFile::encodeName(newName);
    struct stat info;
    if (!statEntry(from.fd(), source, &info) || !S_ISREG(info.st_mode)) {
        setError(error, from.filePath(name) + QStringLiteral(": not a file"));
        return false;
    }
    struct stat existing;
    const bool present = statEntry(to.fd(), encoded, &existing);
    if (present && (!replace || !S_ISREG(existing.st_mode))) {
        setError(error, target + QStringLiteral(": ") + reason(EEXIST));
        return false;
    }
    // Even when replacing is allowed, a name that was free a moment ago is taken with the strict
    // rename, so a file that appears in between is not overwritten.
    const int failure = replace && present
                            ? (::renameat(from.fd(), source.constData(), to.fd(), encoded.constData()) == 0 ? 0 : errno)
                            : renameNoReplace(from.fd(), source.constData(), to.fd(), encoded.constData());
    if (failure == 0)
        return true;
    if (failure != EXDEV) {
        // The text names the side at fault: the target when its name is taken, otherwise the
        // source.
        setError(error, (failure == EEXIST ? target : from.filePath(name)) + QStringLiteral(": ") + reason(failure));
        return false;
    }
    // Another file system: a copy made through descriptors, and the original goes only once the copy is in place.
    const int fd = from.openFile(name, error);
    if (fd < 0)
        return false;
    struct stat opened;
    NewFile copy(to, newName);
    // The permission bits are read from the opened source and given to the copy, so a file with
    // 0640 arrives with 0640. The copy is synced to disk before the original is removed.
    bool ok = ::fstat(fd, &opened) == 0 && copy.isOpen() && copy.copyFrom(fd) &&
              (replace ? copy.publish(opened.st_mode & 07777, true) : copy.publishNew(opened.st_mode & 07777, true));
    ::close(fd);
    if (!ok) {
        setError(error, copy.error());
        return false;
    }
    struct stat now;
    // The original goes only if its name still leads to the file that was copied. If another file
    // has taken the name meanwhile, it stays and the move still counts as done.
    if (statEntry(from.fd(), source, &now) && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino &&
        ::unlinkat(from.fd(), source.constData(), 0) != 0) {
        setError(error, from.filePath(name) + QStringLiteral(": ") + reason(errno));
        return false;
    }
    return true;
}

} // namespace

// Returns 0 or an errno value instead of a text, so makeUniqueChild can tell a taken name from a
// real failure.
int OpenedFolder::makeFolder(const QString& name) const
{
    if (!isOpen() || !validName(name))
        return EINVAL;
    const QByteArray encoded = QFile::encodeName(name);
    if (::mkdirat(m_fd, encoded.constData(), 0700) != 0)
        return errno;
    return 0;
}

int OpenedFolder::renameEntry(const QString& name, const QString& newName) const
{
    if (!isOpen() || !validName(name) || !validName(newName))
        return EINVAL;
    return renameNoReplace(m_fd, QFile::encodeName(name).constData(), m_fd, QFile::encodeName(newName).constData());
}

int OpenedFolder::moveEntryTo(const QString& name, const OpenedFolder& target, const QString& newName) const
{
    // Bad names and closed folders give EINVAL before the kernel is asked. Across file systems the
    // result is EXDEV, which is left for the caller to handle.
    if (!isOpen() || !target.isOpen() || !validName(name) || !validName(newName))
        return EINVAL;
    // No fallback to a second link here: that works for files only, and a folder must move whole or not at all.
    if (::renameat2(m_fd, QFile::encodeName(name).constData(), target.fd(), QFile::encodeName(newName).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

int OpenedFolder::removeEmptyChild(const QString& name) const
{
    if (!isOpen() || !validName(name))
        return EINVAL;
    const QByteArray encoded = QFile::encodeName(name);
    struct stat info;
    if (!statEntry(m_fd, encoded, &info))
        return errno;
    // Tested first, so that a link to a folder is reported as not being one. A folder that still
    // has entries is refused by the unlinkat call itself.
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return ::unlinkat(m_fd, encoded.constData(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

OpenedFolder OpenedFolder::makeUniqueChild(const QString& prefix, QString* error) const
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // This value is reported when the loop makes no attempt at all, because the folder is closed
    // or the prefix makes an invalid name.
    int failure = EINVAL;
    for (int attempt = 0; isOpen() && attempt < 100; ++attempt) {
        QString candidate = prefix;
        // The array's size includes its closing null, so one is taken off and the index runs from
        // 0 to 61. Six letters out of 62 give about 57 billion names, and only a name already
        // taken leads to another attempt.
        for (int i = 0; i < 6; ++i)
            candidate.append(QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))]));
        if (!validName(candidate))
            break;
        failure = makeFolder(candidate);
        if (failure == 0)
            return ownChild(candidate, false, error);
        if (failure != EEXIST)
            break;
    }
    setError(error, filePath(prefix + QStringLiteral("XXXXXX")) + QStringLiteral(": ") + reason(failure));
    return {};
}

// Returns a descriptor open for writing, which the caller must close, and puts the chosen name in
// name if that is not null. With prefix "fax" and suffix ".tif" a result could be "faxQ7bZx2.tif".
int OpenedFolder::createUniqueFile(const QString& prefix, const QString& suffix, QString* name, QString* error) const
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    int failure = EINVAL;
    for (int attempt = 0; isOpen() && attempt < 100; ++attempt) {
        QString candidate = prefix;
        for (int i = 0; i < 6; ++i)
            candidate.append(QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))]));
        candidate += suffix;
        if (!validName(candidate))
            break;
        // O_EXCL makes creating the file and claiming the name one step, so an existing file or
        // link is never opened here.
        const int fd = ::openat(m_fd, QFile::encodeName(candidate).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The umask may only take bits away; whatever it is, the file is the user's alone.
            if (::fchmod(fd, 0600) != 0) {
                failure = errno;
                ::close(fd);
                ::unlinkat(m_fd, QFile::encodeName(candidate).constData(), 0);
                break;
            }
            if (name)
                *name = candidate;
            return fd;
        }
        failure = errno;
        if (failure != EEXIST)
            break;
    }
    setError(error, filePath(prefix + QStringLiteral("XXXXXX") + suffix) + QStringLiteral(": ") + reason(failure));
    return -1;
}

// Success means the file is not there afterwards, so a missing folder or a missing file also gives
// true.
bool OpenedFolder::removeFileAt(const QString& path, QString* error)
{
    const QFileInfo info(path);
    QString why;
    const OpenedFolder folder = openShared(info.absolutePath(), false, &why);
    if (!folder.isOpen()) {
        // No folder, no file.
        if (!QFileInfo::exists(info.absolutePath()))
            return true;
        setError(error, why);
        return false;
    }
    if (!folder.holds(info.fileName()))
        return true;
    return folder.removeFile(info.fileName(), error);
}

bool OpenedFolder::moveFile(const QString& name, const OpenedFolder& target, const QString& newName,
                            QString* error) const
{
    return moveEntry(*this, name, target, newName, false, error);
}

bool OpenedFolder::moveFileReplacing(const QString& name, const OpenedFolder& target, const QString& newName,
                                     QString* error) const
{
    return moveEntry(*this, name, target, newName, true, error);
}

bool OpenedFolder::removeFile(const QString& name, QString* error) const
{
    const QByteArray encoded = QFile::encodeName(name);
    struct stat info;
    // Only a regular file is removed. Unlike in removeFileAt, a missing one is an error here.
    if (!isOpen() || !statEntry(m_fd, encoded, &info) || !S_ISREG(info.st_mode)) {
        setError(error, filePath(name) + QStringLiteral(": not a file"));
        return false;
    }
    if (::unlinkat(m_fd, encoded.constData(), 0) != 0) {
        setError(error, filePath(name) + QStringLiteral(": ") + reason(errno));
        return false;
    }
    return true;
}

// Removes what lies directly in the folder except subfolders. A failure does not stop the loop, so
// as much as possible goes, and error holds the last failure.
bool OpenedFolder::removeFiles(QString* error) const
{
    bool all = isOpen();
    for (const QString& name : entryNames(m_fd)) {
        const QByteArray encoded = QFile::encodeName(name);
        struct stat info;
        // An entry that vanished since the listing is passed over without counting as a failure.
        // Links are removed as links.
        if (!statEntry(m_fd, encoded, &info) || S_ISDIR(info.st_mode))
            continue;
        if (::unlinkat(m_fd, encoded.constData(), 0) != 0) {
            setError(error, filePath(name) + QStringLiteral(": ") + reason(errno));
            all = false;
        }
    }
    return all;
}

// Empties the folder, subfolders included: this method and removeChild call each other down the
// tree, and each level keeps its folder open while it works on what is inside.
bool OpenedFolder::removeContents(QString* error) const
{
    bool all = true;
    for (const QString& name : entryNames(m_fd)) {
        const QByteArray encoded = QFile::encodeName(name);
        struct stat info;
        if (!statEntry(m_fd, encoded, &info))
            continue;
        // A link to a folder is not a folder here and is simply unlinked, so the removal never
        // goes through it into another tree.
        const bool removed =
            S_ISDIR(info.st_mode) ? removeChild(name, error) : ::unlinkat(m_fd, encoded.constData(), 0) == 0;
        if (!removed) {
            // removeChild has already set its own text, which names the entry deeper down that
            // could not be removed.
            if (!S_ISDIR(info.st_mode))
                setError(error, filePath(name) + QStringLiteral(": ") + reason(errno));
            all = false;
        }
    }
    return all;
}

bool OpenedFolder::removeChild(const QString& name, QString* error) const
{
    QString why;
    const OpenedFolder child = ownChild(name, false, &why);
    if (!child.isOpen()) {
        // Nothing there is nothing to remove; a link or a folder of someone else is not ours to empty.
        if (why.isEmpty())
            return true;
        setError(error, why);
        return false;
    }
    // The kernel removes only empty folders, so the contents go first, and if something stays
    // inside, the folder is kept.
    if (!child.removeContents(error))
        return false;
    if (::unlinkat(m_fd, QFile::encodeName(name).constData(), AT_REMOVEDIR) != 0) {
        setError(error, child.path() + QStringLiteral(": ") + reason(errno));
        return false;
    }
    return true;
}

// --- NewFile ---------------------------------------------------------------------------------------------------

NewFile::NewFile(const OpenedFolder& folder, const QString& name) : m_folderPath(folder.path()), m_name(name)
{
    // The constructor reports failure through m_error and a closed object, so callers check
    // isOpen() before writing.
    if (!folder.isOpen() || name.isEmpty() || name.contains(QLatin1Char('/'))) {
        m_error = path() + QStringLiteral(": no folder to write in");
        return;
    }
    // A descriptor of its own lets this object outlive the OpenedFolder it was made from.
    m_dir = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (m_dir < 0) {
        fail(path(), errno);
        return;
    }
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "report.pdf" this gives a name like ".report.pdf.k3Xz9Q". It lies in the target's
        // own folder, so the final step is a rename within one file system.
        QByteArray hidden = "." + QFile::encodeName(name) + ".";
        for (int i = 0; i < 6; ++i)
            hidden.append(Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))]);
        // Mode 0600 keeps the unfinished content to the user; the final mode is set only when the
        // file is published.
        m_fd = ::openat(m_dir, hidden.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_hidden = hidden;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    fail(path(), errno);
}

NewFile::~NewFile()
{
    // discard has to come first, as it removes the hidden file through m_dir.
    discard();
    if (m_dir >= 0)
        ::close(m_dir);
}

QString NewFile::path() const
{
    return m_folderPath.endsWith(QLatin1Char('/')) ? m_folderPath + m_name : m_folderPath + QLatin1Char('/') + m_name;
}

// Returns false so that callers can set the error and leave in one statement. An error of 0 is
// reported as EIO, so the text never speaks of success.
bool NewFile::fail(const QString& what, int error)
{
    m_error = what + QStringLiteral(": ") + reason(error ? error : EIO);
    return false;
}

bool NewFile::write(const char* data, qint64 size)
{
    if (!isOpen())
        return false;
    qint64 done = 0;
    // write may take less than it was given: of 100 bytes it may store 60, and the next round
    // sends the remaining 40 from offset 60.
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(path(), n < 0 ? errno : EIO);
        done += n;
    }
    return true;
}

// Copies from the descriptor's current position to its end and leaves it open for the caller.
// After a failure the hidden file holds part of the content, so it must not be published.
bool NewFile::copyFrom(int sourceFd)
{
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(sourceFd, buffer.data(), static_cast<size_t>(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(QStringLiteral("read"), errno);
        if (n == 0)
            return true;
        if (!write(buffer.constData(), n))
            return false;
    }
}

bool NewFile::publish(mode_t mode, bool sync)
{
    return finish(mode, sync, true);
}

bool NewFile::publishNew(mode_t mode, bool sync)
{
    return finish(mode, sync, false);
}

// Changes only the name to publish under; the hidden file keeps its own. After publishNew found
// the name taken, the same content can thus be published under another one.
bool NewFile::rename(const QString& name)
{
    if (!isOpen() || !validName(name))
        return false;
    m_name = name;
    return true;
}

bool NewFile::finish(mode_t mode, bool sync, bool replace)
{
    m_taken = false;
    if (!isOpen())
        return false;
    // Mode and content are settled before the rename, so a file seen under the final name is
    // already complete. With sync, its data has also been written out by then.
    if (::fchmod(m_fd, mode) != 0 || (sync && ::fsync(m_fd) != 0))
        return fail(path(), errno);
    struct stat own;
    struct stat named;
    // The rename works by name while the data was written through the descriptor, so both must
    // still be the same file. Device and inode together identify it.
    if (::fstat(m_fd, &own) != 0 || ::fstatat(m_dir, m_hidden.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        own.st_dev != named.st_dev || own.st_ino != named.st_ino) {
        // Closing and forgetting the name here means the later discard leaves the stranger's file
        // alone.
        m_error = path() + QStringLiteral(": the file being written was replaced by another");
        ::close(std::exchange(m_fd, -1));
        m_hidden.clear();
        return false;
    }
    const QByteArray name = QFile::encodeName(m_name);
    const int failure = replace ? (::renameat(m_dir, m_hidden.constData(), m_dir, name.constData()) == 0 ? 0 : errno)
                                : renameNoReplace(m_dir, m_hidden.constData(), m_dir, name.constData());
    if (failure != 0) {
        // Tells a taken name from other failures. The hidden file and the descriptor are kept, so
        // the caller can rename and publish again, or let the destructor discard it.
        m_taken = failure == EEXIST;
        return fail(path(), failure);
    }
    // With no hidden name and no descriptor left, the destructor has nothing to remove and a
    // second publish returns false.
    m_hidden.clear();
    ::close(std::exchange(m_fd, -1));
    return true;
}

void NewFile::discard()
{
    // Covers a file already published, one discarded before and one that was never opened.
    if (m_fd < 0)
        return;
    struct stat own;
    struct stat named;
    // Only our own file goes: whatever someone put under the hidden name instead stays for the owner to see.
    if (!m_hidden.isEmpty() && ::fstat(m_fd, &own) == 0 &&
        ::fstatat(m_dir, m_hidden.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && own.st_dev == named.st_dev &&
        own.st_ino == named.st_ino)
        ::unlinkat(m_dir, m_hidden.constData(), 0);
    m_hidden.clear();
    ::close(std::exchange(m_fd, -1));
}

mode_t NewFile::defaultMode()
{
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
    // umask of 022 the result is 0644, the mode an ordinary new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace KestrelApp::Platform
