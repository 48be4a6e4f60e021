#include "foundation/XmlChangePlace.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/XmlPaths.h"
#include "platform/AtomicFile.h"
#include "platform/OpenedFolder.h"
#include "platform/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace KestrelApp {

namespace {

const QString kFuncName = QStringLiteral("Form1::ChangePlaceofXml");
// A settings file is a few kilobytes; anything far larger is no settings file.
constexpr qint64 EarlierFileMaxBytes = 1024 * 1024;

// A folder counts when its files can be listed.
bool canListFiles(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

void logError(const QString& telNo, const QString& message)
{
    CommonFuncCls().OutPutLog(telNo, kFuncName, message, false);
}

void moveEarlierFile(XmlCls& xml, const QString& telNo, const AdapterPathStore& registry)
{
    const QString newFile = XmlPaths::accountSettingsFile(telNo);
    const QString earlierFile = XmlPaths::earlierSettingsFile(telNo);
    if (QFileInfo::exists(newFile) || !QFileInfo::exists(earlierFile))
        return;

    // Another user of the machine could have left a file of that name in a shared program folder, with folders
    // of their choosing: only a file of this user that nobody else can change is taken over, and one that is not
    // stays where it is.
    QByteArray settings;
    QString refusal;
    if (!Platform::readOwnUnsharedFile(earlierFile, EarlierFileMaxBytes, &settings, &refusal)) {
        logError(telNo, QStringLiteral("not taken over: ") + refusal);
        return;
    }
    QString error;
    if (!Platform::replaceFileAtomically(newFile, settings, 0600, &error)) {
        logError(telNo, error);
        return;
    }
    xml.SetXmlFileName(newFile);
    // A copy that cannot be read stays as it is, and so does the earlier file: nothing of the user's is lost
    // and nothing of another account's is written over it.
    if (!xml.Kestrel_XmlRead(registry)) {
        logError(telNo, QStringLiteral("%1: the settings cannot be read.").arg(newFile));
        return;
    }

    if (!canListFiles(xml.pstrFaxSendRecvWorkFolderName) || !canListFiles(xml.pstrFaxSendSendWorkFolderName) ||
        !canListFiles(xml.pstrFaxSendDataFolderName)) {
        xml.pstrFaxSendDataFolderName = XmlCls::GetDataFolderNameDef();
        xml.pstrFaxSendSendWorkFolderName = XmlCls::GetSendFolderNameDef();
        xml.pstrFaxSendRecvWorkFolderName = XmlCls::GetRecvFolderNameDef();
        xml.Kestrel_XmlWrite();
    }

    const QFileInfo stale(earlierFile);
    const Platform::OpenedFolder earlierFolder =
        Platform::OpenedFolder::openShared(stale.absolutePath(), false, &error);
    if (!earlierFolder.isOpen() || !earlierFolder.removeFile(stale.fileName(), &error))
        logError(telNo, error);
}

} // namespace

void ChangePlaceofXml(XmlCls& xml, const QString& telNo, RegCls& registry)
{
    ChangePlaceofXml(xml, telNo, XmlCls::StoreInto(registry));
}

void ChangePlaceofXml(XmlCls& xml, const QString& telNo, const AdapterPathStore& registry)
{
    try {
        moveEarlierFile(xml, telNo, registry);
    } catch (const std::exception& e) {
        logError(telNo, QString::fromLocal8Bit(e.what()));
    }
    const QString newFolder = XmlPaths::accountSettingsFolder();
    QString error;
    if (!Platform::OpenedFolder::makePath(newFolder, &error).isOpen())
        logError(telNo, error);
}

} // namespace KestrelApp
