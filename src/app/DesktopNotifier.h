#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace KestrelApp {

// The arrival notice as a desktop notification (org.freedesktop.Notifications): used besides the sliding window
// where a window cannot place itself on the screen (a Wayland session). It carries one action per announced kind;
// invoking one reports that kind's pending-view marker, so the caller can do what the window's button does.
// At most one notification is out at a time: a new one replaces it.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* DefaultService = "org.freedesktop.Notifications";
    static constexpr const char* ObjectPath = "/org/freedesktop/Notifications";
    static constexpr const char* Interface = "org.freedesktop.Notifications";

    // The notification server is reached under the service name on the given bus.
    explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                             const QString& service = QLatin1String(DefaultService), QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // Whether windows of this session cannot place themselves: a Wayland session (by the windowing platform or the
    // session type).
    static bool NeededOnThisDesktop();

    // Whether the bus is connected (nothing is sent otherwise).
    bool IsAvailable() const;
    // Sends the notice: actions for the kinds given, in the order of the window's buttons (voice, fax, send result).
    // expireMs 0 keeps it until the user dismisses it. Gives the notice's number (rising from 1), or 0 when nothing
    // could be sent.
    quint64 Notify(bool bFax, bool bSendResult, bool bVoice, int expireMs);
    // Withdraws the notice that is out, if any.
    void Close();
    // Withdraws the notice of that number unless a later one has replaced it.
    void CloseIfLatest(quint64 number);
    // The server's id of the notice that is out (0 when none, or while the server has not answered yet).
    quint32 CurrentId() const { return m_id; }

Q_SIGNALS:
    // An action was invoked: "New-Fax", "New-Voice" or "New-Mail".
    void KindInvoked(const QString& tag);
    // The server answered a Notify call (id 0: it failed).
    void Delivered(quint32 id);

private Q_SLOTS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    void NotifyFinished(QDBusPendingCallWatcher* watcher);
    void SendClose(quint32 id);

    QDBusConnection m_bus;
    QString m_service;
    quint32 m_id = 0;
    // Each Notify call is numbered. An answer to a call that a later one superseded, or that was withdrawn before
    // its answer came, names a notice that must not stay out: it is closed as soon as its id is known.
    quint64 m_sent = 0;
    quint64 m_withdrawnUpTo = 0;
};

} // namespace KestrelApp
