/*
 * Shows new arrivals as one desktop notification over D-Bus and turns its buttons into KindInvoked
 * signals. Notify numbers each call and returns without waiting; NotifyFinished later matches the
 * reply to that number and either adopts the server's id or closes the notification as outdated.
 * m_id is the notification now held, 0 for none, and m_withdrawnUpTo marks the calls that Close
 * has cancelled.
 */
#include "app/DesktopNotifier.h"

#include "app/Form1.h"
#include "foundation/CommonFuncCls.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace KestrelApp {

namespace {

void logError(const QString& message)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::DesktopNotifier::Notify"), message, false);
}

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, const QString& service, QObject* parent)
    : QObject(parent), m_bus(bus), m_service(service)
{
    if (!m_bus.isConnected())
        return;
    // SLOT signatures are resolved at run time: renaming a handler or changing its parameter types
    // still compiles, but the signal no longer arrives.
    m_bus.connect(m_service, QLatin1String(ObjectPath), QLatin1String(Interface), QStringLiteral("ActionInvoked"), this,
                  SLOT(ActionInvoked(uint, QString)));
    m_bus.connect(m_service, QLatin1String(ObjectPath), QLatin1String(Interface), QStringLiteral("NotificationClosed"),
                  this, SLOT(NotificationClosed(uint, uint)));
}

DesktopNotifier::~DesktopNotifier()
{
    if (!m_bus.isConnected())
        return;
    m_bus.disconnect(m_service, QLatin1String(ObjectPath), QLatin1String(Interface), QStringLiteral("ActionInvoked"),
                     this, SLOT(ActionInvoked(uint, QString)));
    m_bus.disconnect(m_service, QLatin1String(ObjectPath), QLatin1String(Interface),
                     QStringLiteral("NotificationClosed"), this, SLOT(NotificationClosed(uint, uint)));
}

bool DesktopNotifier::NeededOnThisDesktop()
{
    // The session type also catches a program running through XWayland, whose platform name is not
    // wayland.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

bool DesktopNotifier::IsAvailable() const
{
    return m_bus.isConnected();
}

// Returns the call's own number, for CloseIfLatest, not the server's id; 0 means nothing was sent.
quint64 DesktopNotifier::Notify(bool bFax, bool bSendResult, bool bVoice, int expireMs)
{
    if (!IsAvailable() || !(bFax || bSendResult || bVoice))
        return 0;

    // Action keys are the pending-view markers themselves; labels and order are those of the window's buttons.
    QStringList actions;
    QStringList lines;
    if (bVoice) {
        // The list alternates key and label, so each pair must stay together in this order.
        actions << TagNewVoice << QStringLiteral("メッセージ");
        lines << QStringLiteral("新着のメッセージがあります。");
    }
    if (bFax) {
        actions << TagNewFax << QStringLiteral("FAX");
        lines << QStringLiteral("新着のFAXがあります。");
    }
    if (bSendResult) {
        actions << TagNewMail << QStringLiteral("送信履歴");
        lines << QStringLiteral("新着の送信履歴があります。");
    }
    QVariantMap hints;
    // The ring tone is ours: the server should not sound a second one.
    hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QLatin1String(ObjectPath), QLatin1String(Interface),
                                                       QStringLiteral("Notify"));
    // A nonzero m_id asks the server to replace that notification, 0 to create one. The casts fix
    // the D-Bus argument types, which must match the method's signature.
    call << QStringLiteral("Tessela") << uint(m_id) << QString() << QStringLiteral("Tessela for Kestrel")
         << lines.join(QLatin1Char('\n')) << actions << hints << qint32(expireMs);
    // Asynchronous: the window's thread never waits for the notification server.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    watcher->setProperty("sent", QVariant::fromValue(++m_sent));
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DesktopNotifier::NotifyFinished);
    return m_sent;
}

void DesktopNotifier::NotifyFinished(QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    const quint64 sent = watcher->property("sent").toULongLong();
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        logError(reply.error().message());
        Q_EMIT Delivered(0);
        return;
    }
    const quint32 id = reply.value();
    // Calls 1 and 2 sent while m_id is 0 may come back as ids 7 and 8: reply 1 is older than
    // m_sent, so 7 is closed, and reply 2 sets m_id to 8. Had Close run in between, 8 would be
    // closed too.
    if (sent < m_sent || sent <= m_withdrawnUpTo) {
        // An outdated reply can carry the id still held, when both calls replaced the same
        // notification; closing it would remove the newer content.
        if (id != 0 && id != m_id)
            SendClose(id);
    } else {
        m_id = id;
    }
    Q_EMIT Delivered(id);
}

void DesktopNotifier::SendClose(quint32 id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QLatin1String(ObjectPath), QLatin1String(Interface),
                                                       QStringLiteral("CloseNotification"));
    call << uint(id);
    m_bus.send(call);
}

void DesktopNotifier::Close()
{
    // Set before the early return, so a call still awaiting its reply is withdrawn when its id
    // arrives.
    m_withdrawnUpTo = m_sent;
    if (m_id == 0 || !IsAvailable())
        return;
    SendClose(m_id);
    // Cleared without waiting for the server, so the next Notify creates a new notification.
    m_id = 0;
}

void DesktopNotifier::CloseIfLatest(quint64 number)
{
    // If a later Notify has returned 5, a call with 4 does nothing and the newer notification
    // stays.
    if (number != 0 && number == m_sent)
        Close();
}

void DesktopNotifier::ActionInvoked(uint id, const QString& actionKey)
{
    // The server's signals can concern other programs' notifications, so only the held id counts.
    if (id == 0 || id != m_id)
        return;
    if (actionKey == TagNewFax || actionKey == TagNewVoice || actionKey == TagNewMail)
        Q_EMIT KindInvoked(actionKey);
}

void DesktopNotifier::NotificationClosed(uint id, uint)
{
    // Forgets an id the server has retired, so that it is neither replaced nor closed again.
    if (id != 0 && id == m_id)
        m_id = 0;
}

} // namespace KestrelApp
