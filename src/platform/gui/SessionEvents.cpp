/*
 * Turns sleep, logout and SIGTERM notices into numeric codes for one handler. Each source is
 * switched on by its own watch method. Sleep arrives as a D-Bus signal and logout as a Qt signal,
 * while SIGTERM takes a detour: the signal handler writes a byte to a socket pair, and a notifier
 * on the other end calls onTerminationPending() from the event loop. The pair, the saved signal
 * action and the hook are process-wide.
 */
#include "platform/gui/SessionEvents.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace KestrelApp::Platform {

namespace {

// The signal handler may only write to a descriptor; the notifier reads it on the UI thread.
int g_termPipe[2] = {-1, -1};
struct sigaction g_previousTerm;

void (*volatile g_termHook)() = nullptr;

extern "C" void onSigTerm(int)
{
    // Read once into a local, so the test and the call use the same pointer even if the hook is
    // changed in between.
    if (void (*hook)() = g_termHook)
        hook();
    const char byte = 1;
    // The result can be ignored: when the buffer is full, bytes are already waiting that will wake
    // the notifier.
    [[maybe_unused]] const ssize_t written = ::write(g_termPipe[1], &byte, 1);
}

} // namespace

SessionEvents::SessionEvents(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {}

SessionEvents::~SessionEvents()
{
    // The old action comes back before the descriptors close, so a late SIGTERM does not write to
    // a closed one.
    if (m_termInstalled) {
        ::sigaction(SIGTERM, &g_previousTerm, nullptr);
        delete m_termNotifier;
        ::close(g_termPipe[0]);
        ::close(g_termPipe[1]);
        g_termPipe[0] = g_termPipe[1] = -1;
    }
}

void SessionEvents::setTerminationSignalHook(void (*hook)())
{
    g_termHook = hook;
}

bool SessionEvents::watchSleep()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")))
        return false;
    m_sleepWatched = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                 QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                 this, SLOT(onPrepareForSleep(bool)));
    return m_sleepWatched;
}

void SessionEvents::watchSessionManager()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Direct, because the manager is only usable during the signal and a cancel must be made
    // before it returns.
    connect(
        app, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) { onCommitDataRequest(manager); }, Qt::DirectConnection);
}

bool SessionEvents::watchTermination()
{
    if (m_termInstalled)
        return true;
    if (g_termPipe[0] >= 0)
        return false; // another object has it
    // Made before the signal handler is installed, so the handler finds a valid descriptor.
    // Non-blocking, so its write cannot hang and the draining loop can end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_termPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSigTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &g_previousTerm) != 0) {
        ::close(g_termPipe[0]);
        ::close(g_termPipe[1]);
        g_termPipe[0] = g_termPipe[1] = -1;
        return false;
    }
    m_termNotifier = new QSocketNotifier(static_cast<qintptr>(g_termPipe[0]), QSocketNotifier::Read, this);
    connect(m_termNotifier, &QSocketNotifier::activated, this, [this] { onTerminationPending(); });
    m_termInstalled = true;
    return true;
}

void SessionEvents::onPrepareForSleep(bool start)
{
    // Going to sleep calls the handler with (0x218, 4, 0), waking with (0x218, 7, 0).
    m_handler(SessionCode::PowerBroadcast, start ? SessionCode::Suspend : SessionCode::ResumeSuspend, 0);
}

void SessionEvents::onCommitDataRequest(QSessionManager& manager)
{
    if (m_handler(SessionCode::QueryEndSession, 0, 0) == 0)
        manager.cancel();
}

void SessionEvents::onTerminationPending()
{
    char buffer[16];
    bool pending = false;
    // Empties the socket first, so several signals become one notice: three bytes waiting still
    // give a single EndSession.
    while (::read(g_termPipe[0], buffer, sizeof buffer) > 0)
        pending = true;
    if (pending)
        m_handler(SessionCode::EndSession, 1, 0);
}

} // namespace KestrelApp::Platform
