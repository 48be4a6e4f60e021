/*
 * Maps a subscriber and a server folder to a directory on disk, then finds, cleans out and writes
 * files there. OpenFileDir yields the opened folder that the listing, lookup, cleaning and writing
 * functions take, so they work on a handle instead of building paths from the base again. Lookup
 * goes by the attachment name without its extension, cleaning by message ids found inside file
 * names.
 */
#include "server_folders/AutoDownloadFolders.h"

#include "platform/Paths.h"
#include "service/SafeFileName.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace KestrelApp::AutoDownloadFolders {

QString UserDir(const QString& base, const QString& telNo)
{
    return SafeFilePath(base, telNo);
}

QString FolderName(SEL_FOLDER folder)
{
    switch (folder) {
    case SEL_FOLDER::MSRecvFax:
        return QStringLiteral("rfax");
    case SEL_FOLDER::MSSendFax:
        return QStringLiteral("sfax");
    case SEL_FOLDER::MSMessage:
        return QStringLiteral("message");
    // The empty name marks a folder without automatic download; FileDir and OpenFileDir both stop
    // on it.
    default:
        return {};
    }
}

QString FileDir(const QString& userDir, SEL_FOLDER folder)
{
    const QString name = FolderName(folder);
    return name.isEmpty() ? QString() : Platform::joinPath(userDir, name);
}

namespace {

// The name without its last extension ("a.b.tif" -> "a.b"; "a" -> "a").
QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace

Platform::OpenedFolder OpenFileDir(const QString& base, const QString& telNo, SEL_FOLDER folder, bool create,
                                   QString* error)
{
    const QString name = FolderName(folder);
    const QString user = SafeFileName(telNo);
    // Checked before anything is opened, so a bad argument creates no folder even with create set.
    if (name.isEmpty() || user.isEmpty() || base.isEmpty()) {
        *error = QStringLiteral("no automatic-download folder");
        return {};
    }
    error->clear();
    // A base in a shared folder: a co-worker could have put a link in its place, leading to folders of the user's
    // that the clean-up would then empty.
    const Platform::OpenedFolder place = Platform::OpenedFolder::openShared(base, create, error);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too: a
    // broken link at the base keeps its error instead of passing for a missing folder.
    if (!place.isOpen()) {
        // A base that is not there has nothing to clean.
        if (!create && !QFileInfo::exists(base) && !QFileInfo(base).isSymLink())
            error->clear();
        return {};
    }
    const Platform::OpenedFolder account = place.ownChild(user, create, error);
    if (!account.isOpen())
        return {};
    return account.ownChild(name, create, error);
}

QString ExistingFile(const Platform::OpenedFolder& dir, const QString& attachmentName)
{
    if (!dir.isOpen() || attachmentName.isEmpty())
        return {};
    // Lists and sorts the folder on each call; for many lookups, call SortedFiles once and pass
    // the list.
    return ExistingFile(SortedFiles(dir), dir, attachmentName);
}

QStringList SortedFiles(const Platform::OpenedFolder& dir)
{
    QStringList names = dir.regularFiles();
    names.sort();
    return names;
}

QString ExistingFile(const QStringList& sortedFiles, const Platform::OpenedFolder& dir, const QString& attachmentName)
{
    if (!dir.isOpen() || attachmentName.isEmpty())
        return {};
    // Compared by hand rather than through a wildcard pattern: ids from the service may hold "*", "?" or "[".
    const QString wanted = withoutExtension(attachmentName) + QLatin1Char('.');
    // The search needs the list in QString order, where names sharing a prefix stand together. For
    // "a.b.tif" wanted is "a.b.", so the scan starts at the first such name and ends at the first
    // without it.
    for (auto it = std::lower_bound(sortedFiles.cbegin(), sortedFiles.cend(), wanted);
         it != sortedFiles.cend() && it->startsWith(wanted); ++it) {
        if (!QStringView(*it).mid(wanted.size()).contains(QLatin1Char('.')))
            return dir.filePath(*it);
    }
    return {};
}

CleaningResult Clean(const Platform::OpenedFolder& dir, const QStringList& ids)
{
    CleaningResult result;
    if (!dir.isOpen())
        return result;
    for (const QString& name : dir.regularFiles()) {
        const QString stem = withoutExtension(name);
        // An empty id list matches nothing, so every regular file is deleted. Id "12" also keeps a
        // file whose stem holds "123".
        const bool listed =
            std::any_of(ids.cbegin(), ids.cend(), [&stem](const QString& id) { return stem.contains(id); });
        if (listed) {
            ++result.kept;
            continue;
        }
        if (!dir.removeFile(name, nullptr)) {
            result.complete = false;
            return result;
        }
        ++result.deleted;
    }
    return result;
}

bool WriteResultText(const Platform::OpenedFolder& dir, const QString& name, const QString& text)
{
    Platform::NewFile file(dir, name);
    const QByteArray bytes = text.toUtf8();
    // A failed write short-circuits, so publish is not reached.
    return file.write(bytes.constData(), bytes.size()) && file.publish(Platform::NewFile::defaultMode(), true);
}

} // namespace KestrelApp::AutoDownloadFolders
