#include "platform/Paths.h"

#include "platform/OpenedFolder.h"
#include "platform/OwnFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestrelApp::Platform {

QString programDir()
{
    const QString overridden = qEnvironmentVariable("TESSELA_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

namespace {

// "link/" makes the kernel follow the link: a test of the entry itself must see its name without separators.
QByteArray entryName(const QString& dir)
{
    QString name = dir;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return QFile::encodeName(name);
}

// The host's name as one safe component of a file name.
QString hostTag()
{
    QString tag = QSysInfo::machineHostName().left(64);
    for (QChar& c : tag) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'-' || u == u'_' || u == u'.';
        if (!plain)
            c = QLatin1Char('_');
    }
    return tag.isEmpty() ? QStringLiteral("localhost") : tag;
}

} // namespace

bool isPrivateFolder(const QString& dir)
{
    struct stat info;
    if (::lstat(entryName(dir).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool makePrivateFolder(const QString& dir)
{
    const QByteArray encoded = entryName(dir);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // Opened without following a link, so the checks and the tightening concern the very folder found there.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
    if (ours && (info.st_mode & 077) != 0)
        ours = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ours && isPrivateFolder(dir);
}

QString userCacheDir()
{
    const QString dir = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!dir.isEmpty())
        return QDir::cleanPath(dir);
    return QDir::homePath() + QStringLiteral("/.cache");
}

QString runtimeDir()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateFolder(xdg))
        return QDir::cleanPath(xdg);
    // The folder the login manager gives the user's sessions: a start from outside the desktop session (a remote
    // shell, su -) meets the instance the session started.
    const QString session = QStringLiteral("/run/user/") + QString::number(::getuid());
    if (isPrivateFolder(session))
        return session;
    // Otherwise one place per user and machine, whatever the environment: not the temporary folder, whose name
    // follows TMPDIR, whose fixed names another user can take first, and whose cleaners remove old files from
    // under a program that runs for weeks. The host's name keeps machines sharing one home apart: a lock held on
    // another machine can never be judged stale here.
    const QString cache = userCacheDir();
    OpenedFolder::makePath(cache, nullptr);
    const QString own = QDir::cleanPath(cache + QStringLiteral("/tessela-runtime-") + hostTag());
    return makePrivateFolder(own) ? own : QString();
}

QString programStateDir()
{
    // An installed program's folder is not the user's to write (nor, read-only, anybody's).
    const QString program = programDir();
    if (isOwnUnsharedFolder(program) && ::access(QFile::encodeName(program).constData(), W_OK) == 0)
        return program;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    OpenedFolder::makePath(state, nullptr);
    const QString own = QDir::cleanPath(state + QStringLiteral("/tessela"));
    return makePrivateFolder(own) ? own : QString();
}

QString userConfigDir()
{
    const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!dir.isEmpty())
        return QDir::cleanPath(dir);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString machineConfigDir()
{
    const QString dir = qEnvironmentVariable("TESSELA_MACHINE_CONFIG_DIR");
    return dir.isEmpty() ? QStringLiteral("/etc/xdg") : QDir::cleanPath(dir);
}

QString joinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace KestrelApp::Platform
