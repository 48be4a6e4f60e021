/*
 * Works through a list of browser commands until one has taken the address, and turns to the
 * desktop's opener when the list is used up. A command that cannot start or that ends early with
 * an error is logged, and the loop goes on to the next.
 */
#include "fax/WebBrowserStart.h"

#include "foundation/CommonFuncCls.h"
#include "platform/DesktopOpener.h"
#include "platform/Processes.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace KestrelApp {

namespace {

void logError(const QString& text)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("OpenWithBrowser"), text, false);
}

} // namespace

bool OpenWithDesktop(const QString& address)
{
    // An absolute path needs the file scheme, which parsing it as a URL would leave out; a web
    // address is not an absolute path and is parsed as it stands.
    const QUrl url = QDir::isAbsolutePath(address) ? QUrl::fromLocalFile(address) : QUrl(address);
    return QDesktopServices::openUrl(url);
}

bool OpenWithBrowser(const QList<QStringList>& commands, const QString& address,
                     const std::function<bool()>& stillWanted)
{
    for (const QStringList& command : commands) {
        if (command.isEmpty() || command.first().isEmpty())
            continue;
        // The program's path only: the arguments may carry the user's identity.
        const QString program = command.first();
        QString error;
        const qint64 pid = Platform::startChild(command, &error);
        if (pid < 0) {
            logError(QStringLiteral("cannot start ") + program + QStringLiteral(": ") + error);
            continue;
        }
        int status = 0;
        if (Platform::WatchStartedChild(pid, kBrowserWatchMs, &status))
            return true;
        logError(program + QStringLiteral(" ended at once (status %1)").arg(status));
        // Asked before the next attempt, which would otherwise be made for a page already
        // withdrawn.
        if (stillWanted && !stillWanted()) {
            logError(QStringLiteral("the page was withdrawn while ") + program + QStringLiteral(" started"));
            return true;
        }
    }
    return OpenWithDesktop(address);
}

} // namespace KestrelApp
