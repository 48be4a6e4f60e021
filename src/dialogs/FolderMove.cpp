#include "dialogs/FolderMove.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/SysMsgCls.h"
#include "platform/OpenedFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestrelApp::FolderMove {

namespace {

constexpr int kStagingIdLength = 12;
constexpr qint64 kPiece = 1 << 16;
constexpr mode_t kModeBits = 07777;

QString reason(int error, const QString& path)
{
    return SysMsgCls::SystemErrorText(error) + QStringLiteral(" : '") + path + QLatin1Char('\'');
}

// A descriptor that closes itself.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A folder inside another, never through a link at its name.
int openFolderAt(int parent, const QByteArray& name)
{
    return ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in a folder, "." and ".." left out; false (errno set) when it cannot be read.
bool namesIn(int folder, QList<QByteArray>& names)
{
    const int copy = ::dup(folder);
    if (copy < 0)
        return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        const int saved = errno;
        ::close(copy);
        errno = saved;
        return false;
    }
    ::rewinddir(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    const int saved = errno;
    ::closedir(dir);
    errno = saved;
    return saved == 0;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

qint64 readSome(int fd, char* data, qint64 size, off_t offset)
{
    for (;;) {
        const ssize_t got = ::pread(fd, data, static_cast<size_t>(size), offset);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// Removes an entry and, for a folder, everything in it, never following a link; true when it is gone.
bool removeTreeAt(int parent, const QByteArray& name)
{
    const Fd folder(openFolderAt(parent, name));
    if (!folder.valid())
        return ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT;
    // A copied read-only folder must still be emptied.
    ::fchmod(folder.get(), S_IRWXU);
    QList<QByteArray> names;
    namesIn(folder.get(), names);
    for (const QByteArray& entry : names)
        removeTreeAt(folder.get(), entry);
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// One copy of a tree: what was copied (paths relative to the tree, for the removal of the source), and why it
// failed.
struct TreeCopy
{
    QString fromRoot;
    QSet<QByteArray> copied;
    QString error;

    QString pathOf(const QByteArray& relative) const
    {
        return fromRoot + QLatin1Char('/') + QFile::decodeName(relative);
    }
};

enum class FileCopy {
    Copied,
    NotAFile,
    Failed,
};

// Copies one regular file with its mode and compares the copy with it. Opened without waiting, so a pipe put in a
// file's place is seen and left instead of blocking the copy for ever.
FileCopy copyFile(int fromFolder, int toFolder, const QByteArray& name, const QString& path, QString& error)
{
    const Fd in(::openat(fromFolder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!in.valid() || ::fstat(in.get(), &info) != 0) {
        error = reason(errno, path);
        return FileCopy::Failed;
    }
    if (!S_ISREG(info.st_mode))
        return FileCopy::NotAFile;
    const Fd out(
        ::openat(toFolder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!out.valid()) {
        error = reason(errno, path);
        return FileCopy::Failed;
    }
    QByteArray piece(kPiece, Qt::Uninitialized);
    QByteArray other(kPiece, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const qint64 got = readSome(in.get(), piece.data(), kPiece, offset);
        if (got < 0 || (got > 0 && !writeAll(out.get(), piece.constData(), got))) {
            error = reason(errno ? errno : EIO, path);
            return FileCopy::Failed;
        }
        if (got == 0)
            break;
        offset += got;
    }
    // The copy read back and compared with the source, piece by piece.
    for (off_t at = 0;; at += kPiece) {
        const qint64 a = readSome(in.get(), piece.data(), kPiece, at);
        const qint64 b = readSome(out.get(), other.data(), kPiece, at);
        if (a < 0 || a != b || std::memcmp(piece.constData(), other.constData(), static_cast<size_t>(a)) != 0) {
            error = QStringLiteral("コピーしたファイルが元のファイルと一致しません。 : '") + path + QLatin1Char('\'');
            return FileCopy::Failed;
        }
        if (a == 0)
            break;
    }
    if (::fchmod(out.get(), info.st_mode & kModeBits) != 0) {
        error = reason(errno, path);
        return FileCopy::Failed;
    }
    return FileCopy::Copied;
}

// Copies the folder's regular files, folders and links into another, each with its mode; anything else (a pipe,
// a socket, a device) is left where it is. Links are copied as links, never followed.
bool copyFolder(int from, int to, const QByteArray& relative, TreeCopy& copy)
{
    QList<QByteArray> names;
    if (!namesIn(from, names)) {
        copy.error = reason(errno, relative.isEmpty() ? copy.fromRoot : copy.pathOf(relative));
        return false;
    }
    for (const QByteArray& name : names) {
        const QByteArray entry = relative.isEmpty() ? name : relative + '/' + name;
        const QString path = copy.pathOf(entry);
        struct stat info;
        if (::fstatat(from, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            copy.error = reason(errno, path);
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            if (::mkdirat(to, name.constData(), S_IRWXU) != 0) {
                copy.error = reason(errno, path);
                return false;
            }
            const Fd source(openFolderAt(from, name));
            const Fd target(openFolderAt(to, name));
            if (!source.valid() || !target.valid()) {
                copy.error = reason(errno, path);
                return false;
            }
            if (!copyFolder(source.get(), target.get(), entry, copy))
                return false;
            // Only once filled: a folder without write permission could not take its entries.
            if (::fchmod(target.get(), info.st_mode & kModeBits) != 0) {
                copy.error = reason(errno, path);
                return false;
            }
        } else if (S_ISLNK(info.st_mode)) {
            QByteArray target(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
            const ssize_t size =
                ::readlinkat(from, name.constData(), target.data(), static_cast<size_t>(target.size()));
            if (size < 0 || size >= target.size()) {
                copy.error = reason(size < 0 ? errno : EIO, path);
                return false;
            }
            target.truncate(size);
            if (::symlinkat(target.constData(), to, name.constData()) != 0) {
                copy.error = reason(errno, path);
                return false;
            }
            copy.copied.insert(entry);
        } else if (S_ISREG(info.st_mode)) {
            switch (copyFile(from, to, name, path, copy.error)) {
            case FileCopy::Copied:
                copy.copied.insert(entry);
                break;
            case FileCopy::NotAFile:
                break;
            case FileCopy::Failed:
                return false;
            }
        }
    }
    return true;
}

// Removes from the source what was copied, and every folder that is empty then; what stays is named in left.
void removeCopied(int folder, const QByteArray& relative, const TreeCopy& copy, QStringList& left)
{
    QList<QByteArray> names;
    if (!namesIn(folder, names)) {
        left += reason(errno, relative.isEmpty() ? copy.fromRoot : copy.pathOf(relative));
        return;
    }
    for (const QByteArray& name : names) {
        const QByteArray entry = relative.isEmpty() ? name : relative + '/' + name;
        const QString path = copy.pathOf(entry);
        struct stat info;
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                left += reason(errno, path);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const Fd sub(openFolderAt(folder, name));
            if (!sub.valid()) {
                left += reason(errno, path);
                continue;
            }
            const qsizetype before = left.size();
            removeCopied(sub.get(), entry, copy, left);
            // A folder that still holds something named already stays without a further word.
            if (::unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0 && left.size() == before)
                left += reason(errno, path);
        } else if (copy.copied.contains(entry)) {
            if (::unlinkat(folder, name.constData(), 0) != 0)
                left += reason(errno, path);
        } else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
            left += QStringLiteral("コピーの後に作られたため、移動しませんでした。 : '") + path + QLatin1Char('\'');
        } else {
            left += QStringLiteral("ファイル、フォルダ、リンクのいずれでもないため、移動しませんでした。 : '") + path +
                    QLatin1Char('\'');
        }
    }
}

QRegularExpression stagingPattern(const QString& targetName)
{
    return QRegularExpression(QStringLiteral("^\\.") + QRegularExpression::escape(targetName) +
                              QStringLiteral("\\.[0-9a-f]{%1}\\.part$").arg(kStagingIdLength));
}

} // namespace

bool RemoveFolder(const QString& folder, QString& error)
{
    // Through descriptors, level by level: a link is removed as a link (also one swapped in for a subfolder while
    // the tree goes), and what it points to is not ours to delete.
    QString why;
    if (Platform::OpenedFolder::removeTree(folder, &why))
        return true;
    error = why.isEmpty() ? reason(EIO, folder) : why;
    return false;
}

void RemoveStagingLeftovers(const QString& to)
{
    const QFileInfo target(to);
    const Fd parent(::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return;
    const QRegularExpression pattern = stagingPattern(target.fileName());
    QList<QByteArray> names;
    namesIn(parent.get(), names);
    for (const QByteArray& name : names) {
        if (!pattern.match(QFile::decodeName(name)).hasMatch())
            continue;
        if (!removeTreeAt(parent.get(), name))
            CommonFuncCls().OutPutLog(QString(), QStringLiteral("FolderMove"),
                                      reason(errno, QDir(target.absolutePath()).filePath(QFile::decodeName(name))),
                                      false);
    }
}

Result CopyVerifyRemove(const QString& from, const QString& to, QString& error)
{
    const QFileInfo target(to);
    const QString parentPath = target.absolutePath();
    const QByteArray name = QFile::encodeName(target.fileName());
    RemoveStagingLeftovers(to);

    // A link in the old folder's place is not followed: what it points to is not the folder's to give away.
    const Fd source(::open(QFile::encodeName(from).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat top;
    if (!source.valid() || ::fstat(source.get(), &top) != 0) {
        error = reason(errno, from);
        return Result::NotMoved;
    }
    QString why;
    const Platform::OpenedFolder parent = Platform::OpenedFolder::openShared(parentPath, false, &why);
    if (!parent.isOpen()) {
        error = why.isEmpty() ? reason(ENOENT, parentPath) : why;
        return Result::NotMoved;
    }
    const QByteArray staging =
        '.' + name + '.' + QUuid::createUuid().toString(QUuid::Id128).left(kStagingIdLength).toLatin1() + ".part";
    if (::mkdirat(parent.fd(), staging.constData(), S_IRWXU) != 0) {
        error = reason(errno, QDir(parentPath).filePath(QFile::decodeName(staging)));
        return Result::NotMoved;
    }
    TreeCopy copy;
    copy.fromRoot = from;
    bool copied = false;
    {
        const Fd stagingFolder(openFolderAt(parent.fd(), staging));
        if (!stagingFolder.valid())
            copy.error = reason(errno, QDir(parentPath).filePath(QFile::decodeName(staging)));
        else if (copyFolder(source.get(), stagingFolder.get(), QByteArray(), copy) &&
                 ::fchmod(stagingFolder.get(), top.st_mode & kModeBits) != 0)
            copy.error = reason(errno, to);
        copied = copy.error.isEmpty() && stagingFolder.valid();
    }
    // Never over an entry that appeared at the target meanwhile, be it a folder or a link.
    const int placed = copied ? parent.renameEntry(QFile::decodeName(staging), target.fileName()) : 0;
    if (!copied || placed != 0) {
        error = copied ? reason(placed, to) : copy.error;
        removeTreeAt(parent.fd(), staging);
        return Result::NotMoved;
    }

    // The copy is in place and complete: only now does the source go, as far as it was copied. A source that
    // cannot be removed entirely leaves part of it in two places, never anything in none.
    QStringList left;
    removeCopied(source.get(), QByteArray(), copy, left);
    if (left.isEmpty()) {
        // The emptied folder goes by its name in its parent only while that name still leads to it.
        const QFileInfo old(from);
        const Platform::OpenedFolder oldParent = Platform::OpenedFolder::openShared(old.absolutePath(), false, &why);
        struct stat now;
        int failure = ESTALE;
        if (!oldParent.isOpen())
            failure = ENOENT;
        else if (::fstatat(oldParent.fd(), QFile::encodeName(old.fileName()).constData(), &now, AT_SYMLINK_NOFOLLOW) ==
                     0 &&
                 now.st_dev == top.st_dev && now.st_ino == top.st_ino)
            failure = oldParent.removeEmptyChild(old.fileName());
        if (failure != 0)
            left += !oldParent.isOpen() && !why.isEmpty() ? why : reason(failure, from);
    }
    if (left.isEmpty())
        return Result::Moved;
    error = left.join(QLatin1Char('\n'));
    return Result::MovedPartly;
}

Result MoveFolder(const QString& from, const QString& to, QString& error)
{
    const QFileInfo target(to);
    QString why;
    const Platform::OpenedFolder toParent = Platform::OpenedFolder::makePath(target.absolutePath(), &why);
    const QFileInfo source(from);
    const Platform::OpenedFolder fromParent = Platform::OpenedFolder::openShared(source.absolutePath(), false, &why);
    if (!toParent.isOpen() || !fromParent.isOpen()) {
        error = why.isEmpty() ? reason(ENOENT, from) : why;
        return Result::NotMoved;
    }
    // The folder itself, never a link in its place: what a link points to is not the folder's to give away, as in
    // the copy below.
    struct stat info;
    if (::fstatat(fromParent.fd(), QFile::encodeName(source.fileName()).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        error = reason(errno, from);
        return Result::NotMoved;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = reason(S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR, from);
        return Result::NotMoved;
    }
    const int failure = fromParent.moveEntryTo(source.fileName(), toParent, target.fileName());
    if (failure == 0)
        return Result::Moved;
    if (failure != EXDEV) {
        error = reason(failure, failure == EEXIST ? to : from);
        return Result::NotMoved;
    }
    return CopyVerifyRemove(from, to, error);
}

} // namespace KestrelApp::FolderMove
