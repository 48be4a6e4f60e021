/*
 * Builds the paths of the settings and status files by joining a folder looked up at run time with
 * a file name. The account's present and earlier files both take their name from settingsFileName,
 * so the two paths differ only in the folder.
 */
#include "foundation/XmlPaths.h"

#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace KestrelApp::XmlPaths {

QString documentsDir()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

QString preLoginSettingsFile()
{
    return Platform::joinPath(documentsDir(), QStringLiteral("kestrel_def.xml"));
}

QString accountSettingsFolder()
{
    QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (appData.isEmpty())
        appData = QDir::homePath();
    return Platform::joinPath(appData, QStringLiteral("Tessela for Kestrel"));
}

QString accountSettingsFile(const QString& telNo)
{
    return Platform::joinPath(accountSettingsFolder(), settingsFileName(telNo));
}

QString earlierSettingsFile(const QString& telNo)
{
    return Platform::joinPath(Platform::programDir(), settingsFileName(telNo));
}

QString statusFile()
{
    // Without a folder the path stays empty instead of becoming a bare "Status.xml" in the working
    // directory; callers must check for that.
    const QString folder = Platform::programStateDir();
    return folder.isEmpty() ? QString() : Platform::joinPath(folder, QStringLiteral("Status.xml"));
}

QString settingsFileName(const QString& telNo)
{
    QString name = telNo;
    // "03/12" becomes "03_12.xml". Each replaced character keeps its place.
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    return name + QStringLiteral(".xml");
}

} // namespace KestrelApp::XmlPaths
