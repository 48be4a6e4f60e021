/*
 * Hands a file to the desktop's opener and judges from the first seconds of that process whether
 * it worked. OpenWithAssociatedProgram checks the file, starts the opener and passes its pid to
 * WatchStartedChild, which polls until the child ends, fails or outlasts the watch.
 * NoAssociatedProgramMessage builds the text for the user and depends on neither.
 */
#include "platform/DesktopOpener.h"

#include "platform/Clock.h"
#include "platform/Processes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace KestrelApp::Platform {

namespace {

constexpr int kPollMs = 50;

} // namespace

bool WatchStartedChild(qint64 pid, int watchMs, int* status)
{
    Clock& clock = Clock::current();
    const QDateTime start = clock.now();
    // The state is asked before the time, so the child is checked at least once even when watchMs
    // is 0.
    for (;;) {
        int code = 0;
        switch (childState(pid, &code)) {
        case ChildState::Ended:
            return true;
        case ChildState::Failed:
            if (status)
                *status = code;
            return false;
        case ChildState::Running:
            break;
        }
        if (start.msecsTo(clock.now()) >= watchMs) {
            releaseChild(pid);
            return true;
        }
        clock.sleep(kPollMs);
        // Handlers of other events run inside this call, so the caller's own state may have
        // changed when the watch returns.
        clock.processEvents();
    }
}

bool OpenWithAssociatedProgram(const QString& path, QString* error)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile()) {
        if (error)
            *error = QStringLiteral("no such file: ") + path;
        return false;
    }
    // An absolute path: a name starting with "-" is never taken for an option.
    const QString opener = QStringLiteral("xdg-open");
    QString reason;
    const qint64 pid = startChild({opener, QDir::cleanPath(file.absoluteFilePath())}, &reason);
    if (pid < 0) {
        if (error)
            *error = QStringLiteral("cannot start ") + opener + QStringLiteral(": ") + reason;
        return false;
    }
    int status = 0;
    if (!WatchStartedChild(pid, kStartWatchMs, &status)) {
        if (error)
            *error = opener + QStringLiteral(" ended with status %1").arg(status);
        return false;
    }
    return true;
}

QString NoAssociatedProgramMessage(const QString& path)
{
    // Only the last suffix counts: "a.tar.gz" puts "gz" before the tail, a name without a dot puts
    // 選択された there.
    const QString suffix = QFileInfo(path).suffix();
    const QString tail = QStringLiteral("ファイルに対してこの操作を行うプログラムが関連付けられていません。"
                                        "「フォルダーオプション」コントロールパネルでプログラムを関連付けてください");
    return (suffix.isEmpty() ? QStringLiteral("選択された") : suffix) + tail;
}

} // namespace KestrelApp::Platform
