#include "fax/PrintFolder.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <sys/stat.h>

namespace KestrelApp::PrintFolder {

namespace {

QString drawn(const QString& workFolder)
{
    return workFolder + QStringLiteral("AutoPrint") + QString::number(QRandomGenerator::global()->bounded(1, 1000));
}

bool inUse(const QString& path)
{
    // A dangling link is an entry too.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

} // namespace

QString NewName(const QString& workFolder)
{
    // No work folder (refused as not ours): no name, rather than one at the top of the file system.
    if (workFolder.isEmpty())
        return {};
    for (int i = 0; i < MaxDraws; ++i) {
        const QString path = drawn(workFolder);
        if (!inUse(path))
            return path;
    }
    return {};
}

bool Create(QString& path, QString& error)
{
    const QString work = QFileInfo(path).path();
    if (path.isEmpty() || !Platform::makePrivateFolder(work)) {
        error = QStringLiteral("作業フォルダ %1 を使用できません。").arg(QDir::toNativeSeparators(work));
        return false;
    }
    QString candidate = path;
    for (int i = 0; i < MaxDraws; ++i) {
        // mkdir either makes a new folder or fails: an entry someone else placed under the name is never used.
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0) {
            path = candidate;
            return true;
        }
        if (errno != EEXIST)
            break;
        candidate = drawn(work + QLatin1Char('/'));
    }
    error = QStringLiteral("印刷用のフォルダを作成できませんでした。（%1）").arg(QDir::toNativeSeparators(work));
    return false;
}

int CopyInto(const QString& folder, const QStringList& paths)
{
    int copied = 0;
    for (const QString& source : paths) {
        if (source.isEmpty())
            continue;
        const QString target = Platform::joinPath(folder, QFileInfo(source).fileName());
        if (QFileInfo::exists(target))
            QFile::remove(target);
        if (QFile::copy(source, target))
            ++copied;
    }
    return copied;
}

void Remove(const QString& folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
        QDir(folder).removeRecursively();
}

} // namespace KestrelApp::PrintFolder
