/*
 * Finds the browsers that can be started, from two sources: the desktop's default handler for
 * https, asked through xdg-mime, and the BROWSER variable. Each read clears its results first and
 * sets its found flag last, so a flag of 1 comes with a path that is not empty. Both reduce a
 * command line to one program path through ProgramOfCommand and log what they cannot resolve. The
 * constructor runs both, so creating an object waits for a child process.
 */
#include "foundation/RegCls2.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/DesktopEntryExec.h"
#include "foundation/RegCls.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace KestrelApp {

namespace {

// Applies to each wait separately: start, answer and the end after a kill can together hold the
// caller for about 15 seconds.
constexpr int kQueryTimeoutMs = 5000;

void logError(const QString& funcName, const QString& text)
{
    CommonFuncCls().OutPutLog(QString(), funcName, text, false);
}

// The order is the order of precedence: the user's own folder comes first, so an entry there hides
// one of the same id in the system folders. With neither variable set, the list is
// ~/.local/share/applications, /usr/local/share/applications and /usr/share/applications.
QStringList applicationFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders{home};
    folders += dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (QString& folder : folders)
        folder = QDir(folder).filePath(QStringLiteral("applications"));
    return folders;
}

QString cutPath(const QString& path)
{
    return RegCls::CutToBytes(path, RegCls2::kBrowserPathBytes);
}

} // namespace

RegCls2::RegCls2()
{
    ReadRegKey_browser();
    ReadRegKey_RegulationBrowser();
}

// Gives the program's absolute path, or an empty string when the line is malformed or the program
// is not found in PATH. "env LANG=C firefox %u" skips env and the assignment and looks up firefox.
QString RegCls2::ProgramOfCommand(const QString& exec)
{
    QStringList args;
    if (!DesktopEntryExec::Split(exec, args))
        return {};
    qsizetype i = 0;
    if (i < args.size() && (args[i] == QLatin1String("env") || args[i].endsWith(QLatin1String("/env")))) {
        ++i;
        while (i < args.size() && args[i].contains(QLatin1Char('=')))
            ++i;
    }
    if (i >= args.size() || args[i].isEmpty())
        return {};
    const QString program = args[i];
    // A name with a "/" is not searched in PATH. An absolute one is only tidied, not checked for
    // existence; a relative one such as ./browser is refused, as it would depend on the current
    // folder.
    if (program.contains(QLatin1Char('/')))
        return QDir::isAbsolutePath(program) ? QDir::cleanPath(program) : QString();
    return QStandardPaths::findExecutable(program);
}

QString RegCls2::FindDesktopFile(const QString& desktopId)
{
    // An id with a "/" would be followed as a path and could lead out of the application folders.
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')) || !desktopId.endsWith(QLatin1String(".desktop")))
        return {};
    const QStringList folders = applicationFolders();
    for (const QString& folder : folders) {
        const QString direct = QDir(folder).filePath(desktopId);
        if (QFileInfo(direct).isFile())
            return direct;
        // An id "vendor-name.desktop" also names "vendor/name.desktop".
        if (!desktopId.contains(QLatin1Char('-')) || !QFileInfo(folder).isDir())
            continue;
        // Walks the whole tree and compares complete ids, because the hyphens do not tell which of
        // them stand for folders: a-b-c.desktop may be a/b-c.desktop, a-b/c.desktop or
        // a/b/c.desktop.
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (id == desktopId)
                return path;
        }
    }
    return {};
}

QString RegCls2::DesktopFileExec(const QString& path)
{
    return DesktopEntryExec::Read(path).exec;
}

// Goes from the handler's id to its desktop file and on to the program. The results are reset
// first, so each early return means "no default browser".
void RegCls2::ReadRegKey_browser()
{
    const QString funcName = QStringLiteral("ReadRegKey_browser");
    pstrDefBrowserPath.clear();
    nDefBrowserFound = 0;
    defBrowserEntry = DesktopEntryExec();

    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/https")});
    if (!query.waitForStarted(kQueryTimeoutMs)) {
        logError(funcName, QStringLiteral("xdg-mime: ") + query.errorString());
        return;
    }
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        // The second wait lets the killed process end before query is destroyed at the return.
        query.kill();
        query.waitForFinished(kQueryTimeoutMs);
        logError(funcName, QStringLiteral("xdg-mime: no answer"));
        return;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        logError(funcName,
                 QStringLiteral("xdg-mime: ") + QString::fromLocal8Bit(query.readAllStandardError()).trimmed());
        return;
    }
    // The answer may list several ids separated by ";"; the first is the handler.
    const QString desktopId =
        QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().section(QLatin1Char(';'), 0, 0).trimmed();
    // No answer means that no default is set, which is not an error and is not logged.
    if (desktopId.isEmpty())
        return;
    const QString desktopFile = FindDesktopFile(desktopId);
    if (desktopFile.isEmpty()) {
        logError(funcName, QStringLiteral("desktop file not found: ") + desktopId);
        return;
    }
    const DesktopEntryExec entry = DesktopEntryExec::Read(desktopFile);
    pstrDefBrowserPath = cutPath(ProgramOfCommand(entry.exec));
    if (pstrDefBrowserPath.isEmpty() || entry.Command(QStringLiteral("https://")).isEmpty()) {
        pstrDefBrowserPath.clear();
        logError(funcName, QStringLiteral("no program in ") + desktopFile);
        return;
    }
    // The whole entry is kept beside the path, because Command needs the Exec line, name, icon and
    // file to build the arguments for a real address.
    defBrowserEntry = entry;
    nDefBrowserFound = 1;
}

void RegCls2::ReadRegKey_RegulationBrowser()
{
    pstrRegBrowserPath.clear();
    pstrRegBrowserPaths.clear();
    nRegBrowserFound = 0;
    // $BROWSER names one command or several separated by ":", to be tried in turn; the first found is the user's
    // choice.
    const QStringList commands = qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& entry : commands) {
        const QString browser = entry.trimmed();
        if (browser.isEmpty())
            continue;
        const QString path = cutPath(ProgramOfCommand(browser));
        if (path.isEmpty()) {
            // A command that cannot be resolved is logged and passed over, so the later ones still
            // count.
            logError(QStringLiteral("ReadRegKey_RegulationBrowser"), QStringLiteral("program not found: ") + browser);
            continue;
        }
        // Compares resolved paths, so "firefox:/usr/bin/firefox" gives one entry when firefox is
        // found in /usr/bin. The first occurrence keeps its place in the order.
        if (!pstrRegBrowserPaths.contains(path))
            pstrRegBrowserPaths += path;
    }
    if (pstrRegBrowserPaths.isEmpty())
        return;
    pstrRegBrowserPath = pstrRegBrowserPaths.first();
    nRegBrowserFound = 1;
}

} // namespace KestrelApp
