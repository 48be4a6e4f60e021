#pragma once

#include <QObject>

#include <functional>

class QSessionManager;
class QSocketNotifier;

namespace KestrelApp::Platform {

// The codes with which the power and session notices reach the main window's message handler: the numbers
// the window procedure has always dispatched on.
namespace SessionCode {
inline constexpr quint32 PowerBroadcast = 0x218;
inline constexpr quint32 QueryEndSession = 17;
inline constexpr quint32 EndSession = 22;
// wParam of PowerBroadcast.
inline constexpr quint32 QuerySuspend = 0;
inline constexpr quint32 Suspend = 4;
inline constexpr quint32 ResumeSuspend = 7;
inline constexpr quint32 ResumeAutomatic = 18;
} // namespace SessionCode

// Turns the desktop's power and session notices into those codes and hands them to one handler on the UI
// thread: logind's PrepareForSleep on the system bus (suspending, resumed), the session manager's request to
// save before the session ends (the query; an answer of 0 cancels the logout), and SIGTERM (the end).
class SessionEvents : public QObject
{
    Q_OBJECT
public:
    // Gets (code, wParam, lParam), answers the message's result.
    using Handler = std::function<qint64(quint32, quint32, qint32)>;

    explicit SessionEvents(Handler handler, QObject* parent = nullptr);
    ~SessionEvents() override;

    // Listens to logind when the system bus offers it; false when it does not.
    bool watchSleep();
    // Answers the session manager's query to end the session.
    void watchSessionManager();
    // Takes over SIGTERM for this process (one object at a time); false when that fails.
    bool watchTermination();
    // Run inside the SIGTERM handler itself, before the notice reaches the handler above: it may do only what a
    // signal handler may (atomic stores, alarm()), e.g. stop a transfer that keeps the UI thread from the notice.
    static void setTerminationSignalHook(void (*hook)());

    bool isWatchingSleep() const { return m_sleepWatched; }

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    void onCommitDataRequest(QSessionManager& manager);
    void onTerminationPending();

    Handler m_handler;
    bool m_sleepWatched = false;
    QSocketNotifier* m_termNotifier = nullptr;
    bool m_termInstalled = false;
};

} // namespace KestrelApp::Platform
