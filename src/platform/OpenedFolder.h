#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <utility>

namespace KestrelApp::Platform {

// A folder held by its descriptor. Whatever is done in it (listing, deleting, creating, renaming) happens in the
// very folder that was opened, whatever another user renames or links in its place afterwards; names are looked
// up only inside it and never followed when they are links.
class OpenedFolder
{
public:
    OpenedFolder() = default;
    ~OpenedFolder();
    OpenedFolder(OpenedFolder&& other) noexcept;
    OpenedFolder& operator=(OpenedFolder&& other) noexcept;
    OpenedFolder(const OpenedFolder&) = delete;
    OpenedFolder& operator=(const OpenedFolder&) = delete;

    // The folder at path. Links before its last element are followed (they are the user's choice of place); the
    // last element itself must be a folder, not a link. Closed, with the reason in error, otherwise.
    static OpenedFolder open(const QString& path, QString* error);
    // The folder at path, a link as its last element followed too: a place the user chose by its name.
    static OpenedFolder openPlace(const QString& path, QString* error);
    // The folder at path reached from the root with every folder on the way, the last one too, owned by this
    // user or by root and writable by nobody else unless sticky. A link is followed only where it lies in such
    // a folder, and leads to folders that are checked in turn.
    static OpenedFolder openTrusted(const QString& path, QString* error);
    // The folder at path, whose folders on the way may be shared (a data folder the user shares with others):
    // a link is followed only where it lies in a folder nobody else can change, and refused with the reason in
    // error where another user could have put it. With create, missing folders are made 0700 whatever the
    // umask.
    static OpenedFolder openShared(const QString& path, bool create, QString* error);
    // openShared with create: the folders Tessela makes for itself.
    static OpenedFolder makePath(const QString& path, QString* error);
    // Removes the folder at path with all it holds, level by level through descriptors and never through a
    // link: a link in the tree is removed as an entry, never followed. A missing folder is no failure.
    static bool removeTree(const QString& path, QString* error);

    // The child folder name (made 0700, whatever the umask, when missing and create is set), never through
    // a link; it must belong to this user.
    OpenedFolder ownChild(const QString& name, bool create, QString* error) const;
    // The same, for a child of this user alone: made with mode 0700, and one of ours that others may enter is
    // tightened.
    OpenedFolder privateChild(const QString& name, QString* error) const;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The path the folder was opened by, for messages and for the paths handed to others.
    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;

    // The names of the regular files in the folder (no links, no folders, no devices), read afresh each call.
    QStringList regularFiles() const;
    // Opens the regular file name for reading, never through a link; -1 with the reason in error otherwise.
    int openFile(const QString& name, QString* error) const;
    // Gives the entry name the name newName in target (this folder or another), never over an entry already
    // there: an existing file, folder or link (a dangling one too) is a failure, never written through. Across
    // file systems a regular file is copied into a new file of the target and removed here once the copy is
    // in place.
    bool moveFile(const QString& name, const OpenedFolder& target, const QString& newName, QString* error) const;
    // moveFile, but an existing regular file under newName is replaced in one step (a link or a folder there
    // is still a failure).
    bool moveFileReplacing(const QString& name, const OpenedFolder& target, const QString& newName,
                           QString* error) const;
    // Makes the child folder name, 0700 whatever the umask: 0, or the errno of the failure (EEXIST for any
    // entry already there).
    int makeFolder(const QString& name) const;
    // Gives the entry name (a file or a folder, a link as a link) the name newName in this folder, never over an
    // existing entry: 0, or the errno of the failure (EEXIST when newName is taken).
    int renameEntry(const QString& name, const QString& newName) const;
    // renameEntry into target, a folder opened on the same file system (EXDEV otherwise): the entry itself moves,
    // a link as a link, and an entry already under newName (a dangling link too) makes it fail with EEXIST.
    int moveEntryTo(const QString& name, const OpenedFolder& target, const QString& newName) const;
    // Removes the empty child folder name, never through a link (ENOTDIR for a link or a file there): 0, or the
    // errno of the failure.
    int removeEmptyChild(const QString& name) const;
    // Removes the regular file at path inside its folder opened by openShared; a missing file is no failure.
    static bool removeFileAt(const QString& path, QString* error);
    // Copies the regular file name into target as newName (mode 0600 unless given), never over an existing entry.
    bool copyFile(const QString& name, const OpenedFolder& target, const QString& newName, QString* error,
                  mode_t mode = 0600) const;
    // Makes a new child folder prefix + six random letters, mode 0700 whatever the umask, never an entry that was
    // there already, and opens it without following a link; closed, with the reason in error, otherwise.
    OpenedFolder makeUniqueChild(const QString& prefix, QString* error) const;
    // Creates a new regular file prefix + six random letters + suffix (O_EXCL|O_NOFOLLOW: never an existing
    // entry, never through a link), mode 0600 whatever the umask, open for writing; its descriptor (the caller
    // closes it) and its name in name, or -1 with the reason in error.
    int createUniqueFile(const QString& prefix, const QString& suffix, QString* name, QString* error) const;
    // Whether the folder holds an entry of that name (a dangling link too).
    bool holds(const QString& name) const;
    // Deletes the entry name when it is a regular file.
    bool removeFile(const QString& name, QString* error) const;
    // Deletes every entry that is no folder; folders stay.
    bool removeFiles(QString* error) const;
    // Deletes the child folder name with all its contents; a link or a folder of someone else in its place is
    // left alone (false). A missing child is no failure.
    bool removeChild(const QString& name, QString* error) const;

private:
    OpenedFolder(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    bool removeContents(QString* error) const;

    int m_fd = -1;
    QString m_path;
};

// A new file in an opened folder, written through the descriptor it was created with and put under its name in
// one step: created under a hidden name of its own (".<name>.XXXXXX", mode 0600, never an existing entry), then
// given its final mode and renamed inside the same folder. Discarded unless published.
class NewFile
{
public:
    NewFile(const OpenedFolder& folder, const QString& name);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Why creating, writing or publishing failed.
    const QString& error() const { return m_error; }
    // The final path (the folder's path joined with the name).
    QString path() const;

    bool write(const char* data, qint64 size);
    // Copies the whole of another open file into this one.
    bool copyFrom(int sourceFd);
    // Sets the mode, syncs to the disk when asked, and renames the file over the name. Fails, leaving the name
    // alone, when the hidden name no longer holds this file (someone renamed or replaced it meanwhile).
    bool publish(mode_t mode, bool sync);
    // publish, but never over an existing entry: a file or link under the name makes it fail, the name untouched.
    bool publishNew(mode_t mode, bool sync);
    // Whether the last publishNew failed only because the name was taken: the file is still there to be published
    // under another name.
    bool nameTaken() const { return m_taken; }
    // Another name in the same folder to publish under, before publishing; false for no plain name.
    bool rename(const QString& name);
    // Removes the hidden file (once).
    void discard();

    // The mode a plain new file gets under the current umask.
    static mode_t defaultMode();

private:
    bool fail(const QString& what, int error);
    bool finish(mode_t mode, bool sync, bool replace);

    int m_dir = -1;
    int m_fd = -1;
    QString m_folderPath;
    QString m_name;
    QByteArray m_hidden;
    QString m_error;
    bool m_taken = false;
};

} // namespace KestrelApp::Platform
