#include "fax/PrintFolder.h"

#include "platform/OpenedFolder.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const Platform::OpenedFolder folder = path.isEmpty() || !Platform::makePrivateFolder(work)
                                              ? Platform::OpenedFolder()
                                              : Platform::OpenedFolder::open(work, nullptr);
    if (!folder.isOpen()) {
        error = QStringLiteral("作業フォルダ %1 を使用できません。").arg(QDir::toNativeSeparators(work));
        return false;
    }
    QString candidate = path;
    for (int i = 0; i < MaxDraws; ++i) {
        // mkdir either makes a new folder or fails: an entry someone else placed under the name is never used.
        if (::mkdirat(folder.fd(), QFile::encodeName(QFileInfo(candidate).fileName()).constData(), 0700) == 0) {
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
    // Written into the folder as opened (never through a link in its place or at a file's name), each copy
    // under a name of its own until it is complete.
    const Platform::OpenedFolder target = Platform::OpenedFolder::open(folder, nullptr);
    int copied = 0;
    for (const QString& source : paths) {
        if (source.isEmpty() || !target.isOpen())
            continue;
        const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (in < 0)
            continue;
        struct stat info;
        Platform::NewFile copy(target, QFileInfo(source).fileName());
        if (::fstat(in, &info) == 0 && S_ISREG(info.st_mode) && copy.copyFrom(in) &&
            copy.publish(info.st_mode & 0777, false))
            ++copied;
        ::close(in);
    }
    return copied;
}

void Remove(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QFileInfo place(folder);
    Platform::OpenedFolder::open(place.path(), nullptr).removeChild(place.fileName(), nullptr);
}

} // namespace KestrelApp::PrintFolder
