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

    // The child folder name (made with mode 0777 less the umask when missing and create is set), never through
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

    // The names of the regular files in the folder (no links, no folders, no devices).
    QStringList regularFiles() const;
    // Whether the folder holds an entry of that name (a dangling link too).
    bool holds(const QString& name) const;
    // Deletes the entry name when it is a regular file.
    bool removeFile(const QString& name, QString* error) const;
    // Moves the regular file name into the folder target (on the same file system) as newName, never over an
    // existing entry; a link or anything but a regular file is left where it is (false).
    bool moveFile(const QString& name, const OpenedFolder& target, const QString& newName, QString* error) const;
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
    // Removes the hidden file (once).
    void discard();

    // The mode a plain new file gets under the current umask.
    static mode_t defaultMode();

private:
    bool fail(const QString& what, int error);

    int m_dir = -1;
    int m_fd = -1;
    QString m_folderPath;
    QString m_name;
    QByteArray m_hidden;
    QString m_error;
};

} // namespace KestrelApp::Platform
