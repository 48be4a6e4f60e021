// The main window's arrival announcement: one sound, one notice window, its replacement and closing, the tray
// image, and on a Wayland session the desktop notification whose actions do what the window's buttons do.

#include "Form1TestSupport.h"
#include "app/DesktopNotifier.h"
#include "app/RecvNotificationFrm.h"
#include "dialogs/ClickableLabel.h"
#include "platform/gui/TrayIcon.h"
#include "support/RecordingSound.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

using namespace KestrelApp;
using TesselaTest::RecordingSound;
using TesselaTest::Form1World;

namespace {

// A test body runs outside an event loop, where processEvents alone leaves deferred deletions
// pending. They are therefore sent explicitly, with nullptr standing for every receiver, before
// the other queued events run. Without this a closed notice window would still exist when a test
// checks that it is gone.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A logged-in main window, hidden in the tray, with every notice setting on and a ring tone file.
struct NoticeWorld : Form1World
{
    // Being a member of the derived struct, it is created after the base's main window and
    // destroyed before it.
    RecordingSound sound;
    QString tone;

    NoticeWorld()
    {
        showAndActivate();
        form->blnIsLogIn = form->blnIsOnline = true;
        tone = env.root() + QStringLiteral("/ring.wav");
        // The announcement needs the file to exist: with a missing file it falls back to the beep.
        // The recorder notes the path, which the tests compare with tone.
        TesselaTest::writeFile(tone, QByteArray("RIFF....WAVE"));
        XmlCls& s = form->xmlData;
        s.nMailIsConfirmed = 1;
        s.nRecvPopupDisplayRingToneIsSounded = 1;
        s.nRecvPopupDisplayRingTone_Msg = s.nRecvPopupDisplayRingTone_Fax = s.nRecvPopupDisplayRingTone_Ret = 1;
        s.pstrRecvPopupDisplayRingToneFilename = tone;
        s.nRecvPopupDisplay = 1;
        s.nRecvPopupDisplay_Msg = s.nRecvPopupDisplay_Fax = s.nRecvPopupDisplay_Ret = 1;
        s.nRecvPopupDisplayDeletion = 1;
        // Counted in seconds; the notice window's timer turns it into 30 * 1000 = 30000 ms.
        s.nRecvPopupDisplayDeletionTime = 30;
        form->hide();
    }
    // The body runs before the members and the base are destroyed, so the notice window is closed
    // while the main window and the sound recorder still exist. With no window open the call does
    // nothing.
    ~NoticeWorld() { form->CloseRecvNotificationFrm(); }
};

} // namespace

TEST(NoticeAnnounce, FaxAndVoiceAtOnceGiveOneToneAndOneWindowWithTwoButtons)
{
    NoticeWorld w;
    Form1& form = *w.form;
    // Set before the announcement because the notice window receives this value when it is opened;
    // it needs it later to bring the main window back in its former size.
    form.nBeforeWindowState = Qt::WindowMaximized;
    // The flags stand for fax, voice and send result, in that order. DesktopNotifier::Notify takes
    // them in another order, with voice last.
    form.ShowRecvNotification(true, true, false);

    // The whole list is compared, so a second tone for the second kind would fail here.
    EXPECT_EQ(w.sound.waves, std::vector<QString>({w.tone}));
    EXPECT_EQ(w.sound.beeps, 0);
    ASSERT_TRUE(form.IsShowRecvNotificationFrm());
    RecvNotificationFrm* frm = form.pRecvNotificationFrm.get();
    EXPECT_TRUE(frm->isVisible());
    EXPECT_TRUE(frm->FaxPictBox->isEnabled());
    EXPECT_TRUE(frm->VoicePictBox->isEnabled());
    EXPECT_FALSE(frm->MailPictBox->isEnabled());
    EXPECT_FALSE(frm->EMailPictBox->isEnabled());
    EXPECT_EQ(frm->nBeforeWindowState, Qt::WindowMaximized);
    EXPECT_EQ(frm->pParetForm, &form);
    EXPECT_EQ(frm->AutoCloseStTmr->interval(), 30000);
    // Counts by object name over all top-level widgets instead of trusting the form's pointer, so
    // a stray second window the form no longer holds would be found too. Each match adds 1.
    int notices = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        notices += widget->objectName() == QStringLiteral("RecvNotificationFrm") && widget->isVisible();
    EXPECT_EQ(notices, 1);
}

TEST(NoticeAnnounce, FaxWithItsWindowSwitchOffSoundsButOpensNoWindow)
{
    NoticeWorld w;
    Form1& form = *w.form;
    form.xmlData.nRecvPopupDisplay_Fax = 0;
    form.ShowRecvNotification(true, false, false);
    // The recorder is not reset between the three announcements, so the sizes below are running
    // totals: 1 wave after the first call and still 1 after the others.
    EXPECT_EQ(w.sound.waves.size(), 1u);
    EXPECT_FALSE(form.IsShowRecvNotificationFrm());

    // Without the tone file the desktop's beep stands in.
    form.xmlData.pstrRecvPopupDisplayRingToneFilename = w.tone + QStringLiteral(".missing");
    form.ShowRecvNotification(true, false, false);
    EXPECT_EQ(w.sound.waves.size(), 1u);
    EXPECT_EQ(w.sound.beeps, 1);

    // Arrivals not announced: nothing at all.
    form.xmlData.nMailIsConfirmed = 0;
    // All three flags are set, yet nMailIsConfirmed at 0 overrules them together with the tone and
    // window switches.
    form.ShowRecvNotification(true, true, true);
    EXPECT_EQ(w.sound.waves.size(), 1u);
    EXPECT_EQ(w.sound.beeps, 1);
    EXPECT_FALSE(form.IsShowRecvNotificationFrm());
}

TEST(NoticeAnnounce, ANewAnnouncementReplacesTheWindowAndLogoutClosesIt)
{
    NoticeWorld w;
    Form1& form = *w.form;
    form.ShowRecvNotification(true, false, false);
    // A QPointer turns null when its object is destroyed, which lets the test tell a deleted
    // window from one that is merely hidden.
    QPointer<RecvNotificationFrm> first = form.pRecvNotificationFrm.get();
    form.ShowRecvNotification(false, false, true);
    QPointer<RecvNotificationFrm> second = form.pRecvNotificationFrm.get();
    ASSERT_NE(first.data(), second.data());
    // Closing only queues the deletion, so the replaced window's pointer is checked after the
    // flush.
    flushDeletes();
    EXPECT_TRUE(first.isNull()) << "only one notice window at a time";
    EXPECT_TRUE(second->MailPictBox->isEnabled());
    EXPECT_FALSE(second->FaxPictBox->isEnabled());

    form.CloseRecvNotificationFrm();
    EXPECT_FALSE(form.IsShowRecvNotificationFrm());
    // The form drops its own reference during the call, before the window object is deleted by the
    // flush below.
    EXPECT_FALSE(form.pRecvNotificationFrm);
    flushDeletes();
    EXPECT_TRUE(second.isNull());
    form.CloseRecvNotificationFrm(); // none open: nothing happens

    // A window that closed by itself counts as gone at once.
    form.ShowRecvNotification(false, true, false);
    ASSERT_TRUE(form.IsShowRecvNotificationFrm());
    // Calls the timer's handler directly instead of waiting 30 seconds. No flush follows, so the
    // form must already report the window as gone while its deletion is still pending.
    form.pRecvNotificationFrm->AutoCloseStTmr_Tick();
    EXPECT_FALSE(form.IsShowRecvNotificationFrm());
}

TEST(NoticeAnnounce, TrayShowsNewWhenTheLocalReceivedFolderCountsOne)
{
    Form1World world;
    Form1& form = *world.form;
    form.blnIsLogIn = form.blnIsOnline = true;
    form.Tag.clear();
    form.lblRecvFax->setText(QStringLiteral("受信FAX"));
    form.UpdateTaskTrayIcon(-1);
    // Equal cache keys mean that the tray holds the very same icon data, not just a similar
    // picture. Without a count in the label that is the image of notifyIcon2; with (1) it is that
    // of notifyIcon3.
    EXPECT_EQ(form.notifyIcon->icon().cacheKey(), form.notifyIcon2->icon().cacheKey());
    form.lblRecvFax->setText(QStringLiteral("受信FAX(1)"));
    form.UpdateTaskTrayIcon(1);
    EXPECT_EQ(form.notifyIcon->icon().cacheKey(), form.notifyIcon3->icon().cacheKey());
    EXPECT_EQ(form.notifyIcon->toolTip(), QStringLiteral("Kestrel(ｵﾝﾗｲﾝ)"));
}

namespace {

// A notification server on a bus connection of its own: answers Notify with ids from 7 on.
class FakeServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<QStringList> actions;
    std::vector<uint> closed;

public Q_SLOTS:
    // The bus finds the slot by its argument types, so the unused parameters have to stay in place
    // although only the actions are recorded.
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList& a,
                const QVariantMap&, int)
    {
        actions.push_back(a);
        // Computed after the push, so the first call returns 6 + 1 = 7 and the second 8. The
        // test's signal has to carry that same 7.
        return 6 + static_cast<uint>(actions.size());
    }
    void CloseNotification(uint id) { closed.push_back(id); }
};

} // namespace

TEST(NoticeAnnounce, OnWaylandTheDesktopNotificationsActionOpensItsFolder)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no D-Bus session bus";
    NoticeWorld w;
    Form1& form = *w.form;
    w.env.set("XDG_SESSION_TYPE", QStringLiteral("wayland"));
    form.xmlData.nUpdateAutomaticOperation = 1;
    // Starts on a folder other than the expected one, so the wait for MSMessage below cannot
    // succeed before the action has worked.
    form.nSelFolder = SEL_FOLDER::RecvFax;

    // With a connection of its own the fake is a separate peer, and calls and signals travel over
    // the bus as they would with a real server.
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notes"));
    // The process id keeps parallel test processes from claiming the same name. The letter p is
    // needed because a part of a well-known bus name may not begin with a digit.
    const QString service = QStringLiteral("org.tessela.test.Notes.p%1").arg(QCoreApplication::applicationPid());
    FakeServer fake;
    // The object is exported before the name is claimed, so whoever finds the service also finds
    // its object.
    ASSERT_TRUE(
        server.registerObject(QLatin1String(DesktopNotifier::ObjectPath), &fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(service));
    form.pDesktopNotifier = new DesktopNotifier(QDBusConnection::sessionBus(), service, &form);
    QSignalSpy delivered(form.pDesktopNotifier, &DesktopNotifier::Delivered);

    form.ShowRecvNotification(true, true, false);
    // The server's answer comes later. This wait runs the event loop, which also lets the fake,
    // living in the same thread, handle the call.
    ASSERT_TRUE(delivered.wait(5000));
    ASSERT_EQ(fake.actions.size(), 1u);
    // Actions are a flat list of key and label pairs. Voice comes before fax here, whatever the
    // order of the flags.
    EXPECT_EQ(fake.actions[0], QStringList({QStringLiteral("New-Voice"), QStringLiteral("メッセージ"),
                                            QStringLiteral("New-Fax"), QStringLiteral("FAX")}));
    ASSERT_TRUE(form.IsShowRecvNotificationFrm());

    // The voice action: the main window comes out of the tray on the voice messages; the window goes as well.
    QDBusMessage signal =
        QDBusMessage::createSignal(QLatin1String(DesktopNotifier::ObjectPath),
                                   QLatin1String(DesktopNotifier::Interface), QStringLiteral("ActionInvoked"));
    // The id must be the one the fake gave out and must be a uint, the type the notification
    // protocol defines for this signal.
    signal << uint(7) << QStringLiteral("New-Voice");
    server.send(signal);
    EXPECT_TRUE(TesselaTest::waitFor([&] { return form.nSelFolder == SEL_FOLDER::MSMessage; }));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.IsShowRecvNotificationFrm());
    flushDeletes();
    EXPECT_TRUE(TesselaTest::waitFor([&] { return !fake.closed.empty(); })) << "the desktop copy is withdrawn";

    // Taken down in reverse order, the name first, while the exported fake still exists.
    server.unregisterService(service);
    server.unregisterObject(QLatin1String(DesktopNotifier::ObjectPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notes"));
}

#include "notice_announce_test.moc"
