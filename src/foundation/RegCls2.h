#pragma once

#include "foundation/DesktopEntryExec.h"

#include <QString>
#include <QStringList>

namespace KestrelApp {

// Which browser to open the service's web pages with, looked up afresh for every opening: the desktop's
// default handler of https addresses (the desktop file that `xdg-mime query default x-scheme-handler/https`
// names, started by its command as the desktop would) and the user's own choice (the program named by $BROWSER, or the
// programs of its ":"-separated list).
class RegCls2
{
public:
    static constexpr int kBrowserPathBytes = 1023;

    // Performs both look-ups.
    RegCls2();

    // 1. The default browser's program (behind an "env VAR=value" prefix; a sandbox wrapper's own program).
    QString pstrDefBrowserPath;
    // The desktop entry of the default browser, whose command starts it.
    DesktopEntryExec defBrowserEntry;
    // 2. 1 when found.
    qint32 nDefBrowserFound = 0;
    // 3. The user-chosen browser's program.
    QString pstrRegBrowserPath;
    // 4. 1 when found.
    qint32 nRegBrowserFound = 0;
    // Every program of the user's list that was found, in the list's order (the first is field 3): tried in turn
    // when one cannot be started.
    QStringList pstrRegBrowserPaths;

    void ReadRegKey_browser();
    void ReadRegKey_RegulationBrowser();

    // The program an Exec line starts (an "env VAR=value" prefix skipped), as a path: absolute names as they
    // are, bare names found on PATH. Empty when there is none.
    static QString ProgramOfCommand(const QString& exec);
    // The desktop file with the given id in the applications folders of the XDG data folders; empty if none.
    static QString FindDesktopFile(const QString& desktopId);
    // The unescaped Exec value of a desktop file's [Desktop Entry] group; empty when missing.
    static QString DesktopFileExec(const QString& path);
};

} // namespace KestrelApp
