#include "local_folders/LocalFolderLayout.h"

#include "foundation/XmlCls.h"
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
    return Platform::userCacheDir() + QStringLiteral("/tessela/") + WorkFolderName + kSep;
}

bool MakeWorkFolder(QString& error)
{
    const QString work = QDir::cleanPath(WorkFolder());
    const QString parent = QFileInfo(work).path();
    QDir().mkpath(QFileInfo(parent).path());
    for (const QString& folder : {parent, work}) {
        if (!Platform::makePrivateFolder(folder)) {
            error = folder + QStringLiteral(": not a folder of this user alone");
            return false;
        }
    }
    return true;
}

QString GetLastNameFromFullPass(const QString& path)
{
    return path.section(kSep, -1);
}

QString GetLastPathFromFullPass(const QString& path)
{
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
    return at < 0 ? QString() : treePath.mid(at + 1);
}

} // namespace KestrelApp::LocalFolderLayout
