#include "local_folders/LocalFolderLayout.h"

#include "foundation/XmlCls.h"
#include "platform/OpenedFolder.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace KestrelApp::LocalFolderLayout {

namespace {
const QChar kSep = QLatin1Char('/');
} // namespace

QString MakeFolderPass(const XmlCls& settings, const QString& user, const QString& sub)
{
    // Nothing is inserted between user and sub, so a sub without its leading "/" would run into
    // the user's name.
    return settings.pstrFaxSendDataFolderName + kSep + user + sub;
}

QString AccountFolder(const XmlCls& settings, const QString& telNo)
{
    return MakeFolderPass(settings, telNo, QString());
}

QString BackupRecvFaxFolder(const XmlCls& settings, const QString& telNo)
{
    return MakeFolderPass(settings, telNo, kSep + BackupFolderName + kSep + BackupRecvFaxFolderName);
}

QString WaitingFaxFolder(const XmlCls& settings, const QString& telNo)
{
    const QString& send = settings.pstrFaxSendSendWorkFolderName;
    const QString inner = AdapterTempFolderName + kSep + telNo;
    return send.endsWith(kSep) ? send + inner : send + kSep + inner;
}

QString MirrorFolder(const XmlCls& settings, const QString& telNo, MirrorKind kind)
{
    QString sub;
    switch (kind) {
    case MirrorKind::RecvFax:
        sub = QStringLiteral("/rfax");
        break;
    case MirrorKind::SendResult:
        sub = QStringLiteral("/sfax");
        break;
    case MirrorKind::Message:
        sub = QStringLiteral("/message");
        break;
    }
    return settings.pstrAutoDownloadFolderName + kSep + telNo + sub;
}

QString WorkFolder()
{
    // Names the same place that OpenWorkFolder reaches by handles; the "tessela" here and
    // ProgramCacheName have to change together.
    return Platform::userCacheDir() + QStringLiteral("/tessela/") + WorkFolderName + kSep;
}

namespace {

const QString ProgramCacheName = QStringLiteral("tessela");

// The user's cache folder, reached only through folders nobody else can change.
Platform::OpenedFolder openCache(bool create, QString& error)
{
    const QString cache = Platform::userCacheDir();
    // Made ours alone whatever the umask: a cache folder its group can write is no place for opened faxes.
    if (create)
        Platform::OpenedFolder::makePath(cache, &error);
    error.clear();
    Platform::OpenedFolder folder = Platform::OpenedFolder::openTrusted(cache, &error);
    if (!folder.isOpen())
        error += QStringLiteral(" (on the way to the cache folder %1)").arg(cache);
    return folder;
}

} // namespace

Platform::OpenedFolder OpenWorkFolder(QString& error)
{
    const Platform::OpenedFolder cache = openCache(true, error);
    if (!cache.isOpen())
        return {};
    const Platform::OpenedFolder program = cache.privateChild(ProgramCacheName, &error);
    // The second step is skipped when the first failed, so error still holds the first reason when
    // the general text is appended below.
    Platform::OpenedFolder work =
        program.isOpen() ? program.privateChild(WorkFolderName, &error) : Platform::OpenedFolder();
    if (!work.isOpen())
        error += QStringLiteral(": not a folder of this user alone");
    return work;
}

Platform::OpenedFolder OpenBackupRecvFaxFolder(const XmlCls& settings, const QString& telNo, QString& error)
{
    // The data folder may be shared with co-workers: the backup folders in it must be the user's alone, or a
    // co-worker who made them first could read and delete the backups.
    const Platform::OpenedFolder account = Platform::OpenedFolder::makePath(AccountFolder(settings, telNo), &error);
    const Platform::OpenedFolder backup =
        account.isOpen() ? account.privateChild(BackupFolderName, &error) : Platform::OpenedFolder();
    return backup.isOpen() ? backup.privateChild(BackupRecvFaxFolderName, &error) : Platform::OpenedFolder();
}

bool MakeWorkFolder(QString& error)
{
    return OpenWorkFolder(error).isOpen();
}

bool RemoveWorkFolder(QString& error)
{
    // Without a cache folder there is nothing to remove, and passing false to openCache below
    // keeps a removal from creating one.
    if (!QFileInfo::exists(Platform::userCacheDir()))
        return true;
    const Platform::OpenedFolder cache = openCache(false, error);
    if (!cache.isOpen())
        return false;
    // An empty error is what tells a missing program folder from one that could not be opened, so
    // no earlier text may remain in it.
    error.clear();
    const Platform::OpenedFolder program = cache.ownChild(ProgramCacheName, false, &error);
    if (!program.isOpen())
        return error.isEmpty(); // none: nothing to remove
    // Only the work folder goes; the program's folder around it stays.
    return program.removeChild(WorkFolderName, &error);
}

QString GetLastNameFromFullPass(const QString& path)
{
    return path.section(kSep, -1);
}

QString GetLastPathFromFullPass(const QString& path)
{
    // "/home//u/a.tif" splits into home, u and a.tif, and comes back as "/home/u/"; a bare "a.tif"
    // gives an empty text.
    QStringList elements = path.split(kSep, Qt::SkipEmptyParts);
    if (!elements.isEmpty())
        elements.removeLast();
    QString result = path.startsWith(kSep) ? QString(kSep) : QString();
    for (const QString& element : elements)
        result += element + kSep;
    return result;
}

QString DelFirstPassFromTvPass(const QString& treePath)
{
    const qsizetype at = treePath.indexOf(kSep);
    // A path without "/" is the root node alone, which leaves nothing below it.
    return at < 0 ? QString() : treePath.mid(at + 1);
}

} // namespace KestrelApp::LocalFolderLayout
