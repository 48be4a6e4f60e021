#include "local_folders/LocalReadMark.h"

#include "foundation/CommonFuncCls.h"
#include "platform/OpenedFolder.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace KestrelApp::LocalReadMark {

namespace {
const QString kTif = QStringLiteral(".tif");
} // namespace

bool IsUnReadLocalFile(const QString& path)
{
    return path.section(QLatin1Char('/'), -1).contains(UnreadMark);
}

int CountUnread(const QStringList& names)
{
    return static_cast<int>(
        std::count_if(names.cbegin(), names.cend(), [](const QString& name) { return name.contains(UnreadMark); }));
}

int GetUnReadLocalFileCount(const QString& folder, const QString& telNo)
{
    int count = 0;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return 0;
    count = CountUnread(dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort));
    if (!dir.isReadable())
        CommonFuncCls().OutPutLog(telNo, QStringLiteral("Form1::GetUnReadLocalFileCount"),
                                  QStringLiteral("the folder cannot be read: ") + folder, false);
    return count;
}

bool GetReadLocalFileName(const QString& path, bool read, QString& newPath, QString& newName)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : path.left(slash + 1);
    newName = path.mid(slash + 1);
    if (read)
        newName.replace(UnreadMark, kTif);
    else if (!newName.contains(UnreadMark))
        newName.replace(kTif, UnreadMark);
    newPath = folder + newName;
    return true;
}

bool SetReadLocalFile(const QString& path, bool read, const QString& telNo)
{
    QString newPath;
    QString newName;
    GetReadLocalFileName(path, read, newPath, newName);
    if (newPath == path)
        return true;
    // Renamed inside the folder as opened: an entry under the new name (a link a co-worker put there too) makes
    // it fail rather than be written through.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString error;
    const Platform::OpenedFolder folder =
        Platform::OpenedFolder::openShared(slash <= 0 ? QStringLiteral("/") : path.left(slash), false, &error);
    if (!folder.isOpen() || !folder.moveFile(path.mid(slash + 1), folder, newName, &error)) {
        CommonFuncCls().OutPutLog(telNo, QStringLiteral("KestrelApp::Form1::SetReadLocalFile"), error, false);
        return false;
    }
    return true;
}

} // namespace KestrelApp::LocalReadMark
