#include "platform/AtomicFile.h"

#include "platform/OpenedFolder.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace KestrelApp::Platform {

bool replaceFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode, QString* error)
{
    QString why;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (path.isEmpty() || name.isEmpty()) {
        if (error)
            *error = path + QStringLiteral(": no file name");
        return false;
    }
    const OpenedFolder folder = OpenedFolder::makePath(info.absolutePath(), &why);
    if (!folder.isOpen()) {
        if (error)
            *error = why;
        return false;
    }
    NewFile file(folder, name);
    if (!file.write(bytes.constData(), bytes.size()) || !file.publish(mode, true)) {
        if (error)
            *error = file.error();
        return false;
    }
    // The new name itself reaches the disk too, so that a power cut does not bring the earlier file back.
    ::fsync(folder.fd());
    return true;
}

} // namespace KestrelApp::Platform
