// The arrival notice as a desktop notification, against a small notification server on the session bus.

#include "WaitFor.h"
#include "app/DesktopNotifier.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

using namespace KestrelApp;

namespace {

// Answers Notify and CloseNotification like a desktop's notification server and records what it was asked.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The arguments of one Notify call in the order they came, except the icon, which is not kept.
    struct Call
    {
        QString app;
        // Zero asks for a new notice; any other value is the id of the notice to be replaced.
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        // In milliseconds; by the notification standard 0 means that the notice does not expire by
        // itself.
        int expire;
    };
    std::vector<Call> calls;
    std::vector<uint> closed;
    // The tests expect 41 literally as the first id, so this value must change together with them.
    // Zero must not be handed out, since it stands for no notice.
    uint nextId = 41;

public Q_SLOTS:
    // Qt matches an incoming call to a slot by its parameter types, so these must keep the types
    // and order of the standard Notify method, including the unnamed icon. The returned value is
    // sent back as the reply.
    uint Notify(const QString& app, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int expire)
    {
        calls.push_back({app, replaces, summary, body, actions, hints, expire});
        // A replacement keeps its id and uses up no new one: after a first notice with 41, a call
        // that replaces 41 gets 41 again, and the next fresh one gets 42.
        return replaces != 0 ? replaces : nextId++;
    }
    // Only records the id. No NotificationClosed signal follows, so a test that needs one sends it
    // through emitSignal().
    void CloseNotification(uint id) { closed.push_back(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

// The server on a bus connection of its own, under a name no other test process uses.
struct NotificationBus
{
    // A second connection beside sessionBus(), which the notifiers use, so the two ends are
    // separate peers on the bus although they share one process and thread. Answers therefore need
    // a running event loop, and the tests wait for them.
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notice-fake"));
    QString service = QStringLiteral("org.tessela.test.Notifications.p%1").arg(QCoreApplication::applicationPid());
    FakeNotificationServer fake;

    bool start()
    {
        if (!server.isConnected())
            return false;
        // The object is registered before the name, so whoever finds the service on the bus also
        // finds the object behind it.
        return server.registerObject(QLatin1String(DesktopNotifier::ObjectPath), &fake,
                                     QDBusConnection::ExportAllSlots) &&
               server.registerService(service);
    }
    // Runs before the members are destroyed, so the fake is off the bus while it still exists. The
    // connection name must be the one given to connectToBus above.
    ~NotificationBus()
    {
        server.unregisterService(service);
        server.unregisterObject(QLatin1String(DesktopNotifier::ObjectPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("notice-fake"));
    }
    void emitSignal(const char* name, const QVariantList& args)
    {
        // A signal without a destination goes to whoever listens for this path and interface. The
        // arguments must have the exact D-Bus types, which is why the callers write uint(41) and
        // not 41.
        QDBusMessage signal = QDBusMessage::createSignal(
            QLatin1String(DesktopNotifier::ObjectPath), QLatin1String(DesktopNotifier::Interface), QLatin1String(name));
        signal.setArguments(args);
        server.send(signal);
    }
};

using TesselaTest::waitFor;

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in; in a helper
// they would leave only the helper and the test would go on. No bus skips the test, while a bus on
// which the fake cannot start fails it.
#define REQUIRE_SESSION_BUS(bus)                                                                                       \
    if (!QDBusConnection::sessionBus().isConnected())                                                                  \
        GTEST_SKIP() << "no D-Bus session bus";                                                                        \
    ASSERT_TRUE((bus).start())

} // namespace

TEST(NoticeDesktop, OneActionPerAnnouncedKindAndTheInvokedOneIsReported)
{
    NotificationBus bus;
    REQUIRE_SESSION_BUS(bus);
    DesktopNotifier notifier(QDBusConnection::sessionBus(), bus.service);
    ASSERT_TRUE(notifier.IsAvailable());
    QSignalSpy delivered(&notifier, &DesktopNotifier::Delivered);
    QSignalSpy invoked(&notifier, &DesktopNotifier::KindInvoked);

    // The three flags stand for voice, mail and fax, in the order of the action keys New-Voice,
    // New-Mail and New-Fax. Here the middle one is off, so two actions are expected.
    ASSERT_TRUE(notifier.Notify(true, false, true, 30000));
    ASSERT_TRUE(delivered.wait(5000));
    ASSERT_EQ(bus.fake.calls.size(), 1u);
    const auto& call = bus.fake.calls[0];
    // Actions travel as a flat list of key and label in turn, so two kinds make four strings.
    EXPECT_EQ(call.actions, QStringList({QStringLiteral("New-Voice"), QStringLiteral("メッセージ"),
                                         QStringLiteral("New-Fax"), QStringLiteral("FAX")}));
    EXPECT_EQ(call.replaces, 0u);
    EXPECT_EQ(call.expire, 30000);
    EXPECT_EQ(call.app, QStringLiteral("Tessela"));
    EXPECT_TRUE(call.body.contains(QStringLiteral("FAX")));
    EXPECT_TRUE(call.hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(notifier.CurrentId(), 41u);

    // Another notice's action, an unknown action key: nothing. This notice's fax action: the fax marker.
    bus.emitSignal("ActionInvoked", {uint(7), QStringLiteral("New-Fax")});
    bus.emitSignal("ActionInvoked", {uint(41), QStringLiteral("default")});
    bus.emitSignal("ActionInvoked", {uint(41), QStringLiteral("New-Fax")});
    // The server's signals come in the order it sent them: the two before were dealt with by now.
    ASSERT_TRUE(invoked.wait(5000));
    // Three signals were sent and one may be reported; a wrongly accepted earlier one would raise
    // this count.
    ASSERT_EQ(invoked.size(), 1);
    EXPECT_EQ(invoked.at(0).at(0).toString(), QStringLiteral("New-Fax"));
}

TEST(NoticeDesktop, ANewNoticeReplacesTheOneOutAndClosingWithdrawsIt)
{
    NotificationBus bus;
    REQUIRE_SESSION_BUS(bus);
    DesktopNotifier notifier(QDBusConnection::sessionBus(), bus.service);
    QSignalSpy delivered(&notifier, &DesktopNotifier::Delivered);

    // The returned number is the notifier's own count of notices, not the server's id. Both
    // notices here have server id 41, yet their numbers differ, which lets CloseIfLatest() tell
    // them apart.
    const quint64 first = notifier.Notify(false, true, false, 0);
    // The first answer must be in before the second notice goes out, as only then is id 41 known
    // and can be sent as the one to replace.
    ASSERT_TRUE(delivered.wait(5000));
    const quint64 second = notifier.Notify(true, false, false, 0);
    ASSERT_TRUE(delivered.wait(5000));
    EXPECT_GT(second, first);
    ASSERT_EQ(bus.fake.calls.size(), 2u);
    EXPECT_EQ(bus.fake.calls[0].actions, QStringList({QStringLiteral("New-Mail"), QStringLiteral("送信履歴")}));
    EXPECT_EQ(bus.fake.calls[1].replaces, 41u);
    EXPECT_EQ(bus.fake.calls[1].expire, 0);

    // The first notice's window closing late must not withdraw the second one.
    notifier.CloseIfLatest(first);
    EXPECT_EQ(notifier.CurrentId(), 41u);
    notifier.CloseIfLatest(second);
    // The close request reaches the fake only through the event loop, so it cannot be checked
    // right after the call.
    ASSERT_TRUE(waitFor([&] { return !bus.fake.closed.empty(); }));
    EXPECT_EQ(bus.fake.closed, std::vector<uint>({41u}));
    EXPECT_EQ(notifier.CurrentId(), 0u);

    // Closed by the server (dismissed): its later actions are no longer ours.
    QSignalSpy invoked(&notifier, &DesktopNotifier::KindInvoked);
    notifier.Notify(true, false, false, 0);
    ASSERT_TRUE(delivered.wait(5000));
    // Read from the notifier and not written out, because the fake gives a fresh id once the
    // earlier notice has been withdrawn.
    const uint id = notifier.CurrentId();
    bus.emitSignal("NotificationClosed", {id, uint(2)});
    // The id must be forgotten before the action is sent; otherwise the action would still belong
    // to a notice that is out.
    ASSERT_TRUE(waitFor([&] { return notifier.CurrentId() == 0; }));
    bus.emitSignal("ActionInvoked", {id, QStringLiteral("New-Fax")});
    // The answer to a later call comes after the signal: it has been dealt with once the answer is in.
    notifier.Notify(false, true, false, 0);
    ASSERT_TRUE(delivered.wait(5000));
    EXPECT_EQ(invoked.size(), 0);
}

TEST(NoticeDesktop, ANoticeWithdrawnBeforeTheServerAnsweredIsClosedWhenItsIdArrives)
{
    NotificationBus bus;
    REQUIRE_SESSION_BUS(bus);
    DesktopNotifier notifier(QDBusConnection::sessionBus(), bus.service);
    QSignalSpy delivered(&notifier, &DesktopNotifier::Delivered);
    notifier.Notify(true, true, true, 0);
    // No events run between the two calls, so the server's answer cannot have been handled and
    // there is no id to close yet. The withdrawal has to be remembered until 41 arrives.
    notifier.Close();
    ASSERT_TRUE(delivered.wait(5000));
    ASSERT_TRUE(waitFor([&] { return !bus.fake.closed.empty(); }));
    EXPECT_EQ(bus.fake.closed, std::vector<uint>({41u}));
    EXPECT_EQ(notifier.CurrentId(), 0u);
}

TEST(NoticeDesktop, NoServerIsAFailureReportedAndLoggedNotACrash)
{
    TesselaTest::ScopedTestEnv env;
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no D-Bus session bus";
    DesktopNotifier notifier(QDBusConnection::sessionBus(), QStringLiteral("org.tessela.test.Nobody"));
    QSignalSpy delivered(&notifier, &DesktopNotifier::Delivered);
    // The call is accepted even though nobody owns the service name, because sending does not wait
    // for an answer. The failure comes later, through Delivered with id 0.
    ASSERT_TRUE(notifier.Notify(true, false, false, 0));
    ASSERT_TRUE(delivered.wait(5000));
    EXPECT_EQ(delivered.at(0).at(0).toUInt(), 0u);
    EXPECT_EQ(notifier.CurrentId(), 0u);
}

TEST(NoticeDesktop, NeededWhereTheSessionIsWayland)
{
    TesselaTest::ScopedTestEnv env;
    env.set("XDG_SESSION_TYPE", QStringLiteral("x11"));
    EXPECT_FALSE(DesktopNotifier::NeededOnThisDesktop()) << "offscreen platform, X11 session";
    // The same process gets a different answer after the change, so the variable has to be read at
    // each call and not kept from the first one.
    env.set("XDG_SESSION_TYPE", QStringLiteral("wayland"));
    EXPECT_TRUE(DesktopNotifier::NeededOnThisDesktop());
}

#include "notice_desktop_test.moc"
