#include "foundation/RegCls2.h"

#include "foundation/CommonFuncCls.h"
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

constexpr int kQueryTimeoutMs = 5000;

void logError(const QString& funcName, const QString& text)
{
    CommonFuncCls().OutPutLog(QString(), funcName, text, false);
}

// The string escapes of desktop file values (\s \n \t \r \\); other backslashes stay for the Exec quoting.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case u's':
            out += QLatin1Char(' ');
            break;
        case u'n':
            out += QLatin1Char('\n');
            break;
        case u't':
            out += QLatin1Char('\t');
            break;
        case u'r':
            out += QLatin1Char('\r');
            break;
        case u'\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

// Splits a command line into arguments: blanks separate, double quotes group, a backslash takes the next
// character as it is.
QStringList splitArguments(const QString& command)
{
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (c == QLatin1Char('\\') && i + 1 < command.size()) {
            current += command[++i];
            inArg = true;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && c.isSpace()) {
            if (inArg)
                args += current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args += current;
    return args;
}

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

QString RegCls2::ProgramOfCommand(const QString& exec)
{
    const QStringList args = splitArguments(exec);
    qsizetype i = 0;
    if (i < args.size() && (args[i] == QLatin1String("env") || args[i].endsWith(QLatin1String("/env")))) {
        ++i;
        while (i < args.size() && args[i].contains(QLatin1Char('=')))
            ++i;
    }
    if (i >= args.size() || args[i].isEmpty())
        return {};
    const QString program = args[i];
    if (program.contains(QLatin1Char('/')))
        return QDir::isAbsolutePath(program) ? QDir::cleanPath(program) : QString();
    return QStandardPaths::findExecutable(program);
}

QString RegCls2::FindDesktopFile(const QString& desktopId)
{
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == QLatin1String("Exec"))
            return unescapeValue(line.mid(equals + 1).trimmed());
    }
    return {};
}

void RegCls2::ReadRegKey_browser()
{
    const QString funcName = QStringLiteral("ReadRegKey_browser");
    pstrDefBrowserPath.clear();
    nDefBrowserFound = 0;

    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/https")});
    if (!query.waitForStarted(kQueryTimeoutMs)) {
        logError(funcName, QStringLiteral("xdg-mime: ") + query.errorString());
        return;
    }
    if (!query.waitForFinished(kQueryTimeoutMs)) {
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
    if (desktopId.isEmpty())
        return;
    const QString desktopFile = FindDesktopFile(desktopId);
    if (desktopFile.isEmpty()) {
        logError(funcName, QStringLiteral("desktop file not found: ") + desktopId);
        return;
    }
    pstrDefBrowserPath = cutPath(ProgramOfCommand(DesktopFileExec(desktopFile)));
    if (pstrDefBrowserPath.isEmpty()) {
        logError(funcName, QStringLiteral("no program in ") + desktopFile);
        return;
    }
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
            logError(QStringLiteral("ReadRegKey_RegulationBrowser"), QStringLiteral("program not found: ") + browser);
            continue;
        }
        if (!pstrRegBrowserPaths.contains(path))
            pstrRegBrowserPaths += path;
    }
    if (pstrRegBrowserPaths.isEmpty())
        return;
    pstrRegBrowserPath = pstrRegBrowserPaths.first();
    nRegBrowserFound = 1;
}

} // namespace KestrelApp
