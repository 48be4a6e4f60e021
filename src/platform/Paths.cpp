#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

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

QString runtimeDir()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) {
        dir = QDir::tempPath() + QStringLiteral("/tessela-runtime-") + QString::number(getuid());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return QDir::cleanPath(dir);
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
