/*
 * Starts the given browser commands one after another until one appears to have opened the page,
 * and otherwise asks the desktop's opener. OpenWithBrowser starts each program and watch polls it
 * until it ends or the time is up.
 */
#include "fax/WebBrowserStart.h"

#include "foundation/CommonFuncCls.h"
#include "platform/Clock.h"
#include "platform/Processes.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace KestrelApp {

namespace {

constexpr int kPollMs = 50;

void logError(const QString& text)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("OpenWithBrowser"), text, false);
}

// Whether the started browser opened the page: it is still running at the end of the watch, or ended well.
bool watch(qint64 pid, const QString& program)
{
    Platform::Clock& clock = Platform::Clock::current();
    const QDateTime start = clock.now();
    for (;;) {
        int status = 0;
        switch (Platform::childState(pid, &status)) {
        case Platform::ChildState::Ended:
            return true;
        case Platform::ChildState::Failed:
            logError(program + QStringLiteral(" ended at once (status %1)").arg(status));
            return false;
        case Platform::ChildState::Running:
            break;
        }
        // The state is looked at before the time, so a program that has failed by the last poll is
        // still reported as failed.
        if (start.msecsTo(clock.now()) >= kBrowserWatchMs) {
            Platform::releaseChild(pid);
            return true;
        }
        // With 50 ms a poll, the 3000 ms watch takes at most about 60 rounds. Events run in each,
        // so other code of the program can run before watch returns.
        clock.sleep(kPollMs);
        clock.processEvents();
    }
}

} // namespace

bool OpenWithDesktop(const QString& address)
{
    // A bare path has no scheme, and a "#" or "%" in it would be read as URL syntax; fromLocalFile
    // avoids both.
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
        if (watch(pid, program))
            return true;
        // Asked only after the watch, whose events may have withdrawn the page. Returning true
        // also keeps the address from the desktop's opener below.
        if (stillWanted && !stillWanted()) {
            logError(QStringLiteral("the page was withdrawn while ") + program + QStringLiteral(" started"));
            return true;
        }
    }
    return OpenWithDesktop(address);
}

} // namespace KestrelApp
