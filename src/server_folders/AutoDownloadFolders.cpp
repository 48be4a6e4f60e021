#include "server_folders/AutoDownloadFolders.h"

#include "platform/Paths.h"
#include "service/SafeFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace KestrelApp::AutoDownloadFolders {

QString UserDir(const QString& base, const QString& telNo)
{
    return SafeFilePath(base, telNo);
}

QString FileDir(const QString& userDir, SEL_FOLDER folder)
{
    switch (folder) {
    case SEL_FOLDER::MSRecvFax:
        return Platform::joinPath(userDir, QStringLiteral("rfax"));
    case SEL_FOLDER::MSSendFax:
        return Platform::joinPath(userDir, QStringLiteral("sfax"));
    case SEL_FOLDER::MSMessage:
        return Platform::joinPath(userDir, QStringLiteral("message"));
    default:
        return {};
    }
}

namespace {

// The name without its last extension ("a.b.tif" -> "a.b"; "a" -> "a").
QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QStringList filesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

QString ExistingFile(const QString& dir, const QString& attachmentName)
{
    if (dir.isEmpty() || attachmentName.isEmpty())
        return {};
    // Compared by hand rather than through a wildcard pattern: ids from the service may hold "*", "?" or "[".
    const QString wanted = withoutExtension(attachmentName) + QLatin1Char('.');
    for (const QString& name : filesOf(dir)) {
        if (name.startsWith(wanted) && !QStringView(name).mid(wanted.size()).contains(QLatin1Char('.')))
            return Platform::joinPath(dir, name);
    }
    return {};
}

CleaningResult Clean(const QString& dir, const QStringList& ids)
{
    CleaningResult result;
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return result;
    for (const QString& name : filesOf(dir)) {
        const QString stem = withoutExtension(name);
        const bool listed =
            std::any_of(ids.cbegin(), ids.cend(), [&stem](const QString& id) { return stem.contains(id); });
        if (listed) {
            ++result.kept;
            continue;
        }
        if (!QFile::remove(Platform::joinPath(dir, name))) {
            result.complete = false;
            return result;
        }
        ++result.deleted;
    }
    return result;
}

bool WriteResultText(const QString& path, const QString& text)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace KestrelApp::AutoDownloadFolders
