#include "local_folders/LocalPaste.h"

#include "local_folders/LocalFolderLayout.h"
#include "local_folders/NameRules.h"

#include "platform/OpenedFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestrelApp::LocalPaste {

bool CopyReplacing(const QString& source, const QString& target, QString& error)
{
    error.clear();
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = source + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat from;
    const bool readable = ::fstat(in, &from) == 0 && S_ISREG(from.st_mode);
    // The copy is made in the folder as opened and renamed over the name there: a link planted at the name
    // is replaced, never written through, and the earlier file stays whole until the copy is complete.
    const QFileInfo place(target);
    const Platform::OpenedFolder folder = Platform::OpenedFolder::openPlace(place.path(), &error);
    Platform::NewFile out(folder, place.fileName());
    bool ok = readable && out.isOpen() && out.copyFrom(in);
    if (ok) {
        // The time of the source's last change, set on the copy itself.
        const struct timespec times[2] = {{0, UTIME_OMIT}, from.st_mtim};
        ::futimens(out.fd(), times);
        struct stat earlier;
        const bool replaces = ::fstatat(folder.fd(), QFile::encodeName(place.fileName()).constData(), &earlier,
                                        AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISREG(earlier.st_mode);
        ok = out.publish(replaces ? (earlier.st_mode & 07777) : Platform::NewFile::defaultMode(), true);
    }
    ::close(in);
    if (!ok && error.isEmpty())
        error = readable ? out.error() : source + QStringLiteral(": not a file");
    return ok;
}

Result PasteFiles(const QStringList& sources, const QString& folder)
{
    Result result;
    for (const QString& source : sources) {
        const QString target = folder + QLatin1Char('/') + LocalFolderLayout::GetLastNameFromFullPass(source);
        if (source == target || NameRules::IsSameFile(source, target))
            continue;
        const QFileInfo info(source);
        if (!info.exists() || !info.isFile())
            continue;
        QString error;
        if (!CopyReplacing(source, target, error)) {
            result.failed = true;
            result.error = error;
            return result;
        }
        ++result.copied;
    }
    return result;
}

} // namespace KestrelApp::LocalPaste
