/*
 * Sends the main window the messages it gets from the system, from the adapter program and from
 * the installer, and checks what it does in response. Most tests call WndProc directly, so its
 * effects on globals, controls and the scripted message boxes can be checked as soon as it
 * returns. What the form posts to another window arrives through the event loop, so those checks
 * wait for a fake adapter window to have counted it. The fixture builds a new world for each test
 * and has the window shown and activated before the test body runs.
 */
#include "Form1TestSupport.h"
#include "dialogs/ClickableLabel.h"
#include "foundation/RegCls.h"
#include "platform/WindowMessages.h"
#include "platform/gui/SessionEvents.h"
#include "platform/gui/TrayIcon.h"

#include <QFrame>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

using namespace KestrelApp;
using Platform::MsgButtons;
using Platform::MsgResult;
using TesselaTest::Form1World;

namespace {

// Registering a name that is already registered gives back the same number, so tests can address
// the form, and recognise what it posts, by name alone.
quint32 id(const char* name)
{
    return Platform::registerWindowMessage(QLatin1String(name));
}

// The adapter's window as the client sees it: counts what is posted to it.
struct AdapterWindow
{
    Platform::MessageEndpoint endpoint;
    std::vector<std::tuple<quint32, quint32, qint32>> received;
    AdapterWindow()
    {
        endpoint.open();
        // The lambda writes through this, and with no receiver object given the connection lasts
        // as long as endpoint, the sender. An AdapterWindow must therefore stay where it was
        // built.
        QObject::connect(&endpoint, &Platform::MessageEndpoint::messageReceived,
                         [this](quint32 m, quint32 w, qint32 l) { received.emplace_back(m, w, l); });
    }
    // A negative wParam matches any value; lParam is not looked at. count("WM_APP_FERROX_Enabled",
    // 1), for instance, skips an entry of that name whose wParam is 0.
    int count(const char* name, int wParam = -1) const
    {
        int n = 0;
        for (const auto& [m, w, l] : received)
            n += m == id(name) && (wParam < 0 || w == static_cast<quint32>(wParam));
        return n;
    }
};

struct WndProcTest : ::testing::Test
{
    Form1World world;
    // Bound from world, so it has to be declared after it: members are initialised in order of
    // declaration.
    Form1& form = *world.form;
    void SetUp() override { world.showAndActivate(); }
};

} // namespace

TEST_F(WndProcTest, FifteenMessagesAreRegisteredUnderTheirNames)
{
    const quint32 ids[] = {
        form.lWM_TS_OPEN,         form.lWM_User_KESTREL,       form.lWM_User_START,       form.lWM_User_STATUS,
        form.lWM_User_CONFIG,     form.lWM_User_EXIT,          form.lWM_User_CONNECT_CHK, form.lWM_User_FERROX_Enabled,
        form.lWM_INST_EXIT,       form.lWM_APP_ferroxHWND,     form.lWM_APP_EXIT,         form.lWM_APP_CONFIG,
        form.lWM_APP_CONNECT_CHK, form.lWM_APP_FERROX_Enabled, form.lWM_APP_STATUS};
    // The set drops duplicates, so a size of 15 means no two messages share a number. Two equal
    // numbers could not be told apart in WndProc.
    const std::set<quint32> distinct(std::begin(ids), std::end(ids));
    EXPECT_EQ(distinct.size(), 15u);
    EXPECT_EQ(distinct.count(0u), 0u);
    EXPECT_EQ(form.lWM_TS_OPEN, id("WM_TS_OPEN"));
    EXPECT_EQ(form.lWM_User_STATUS, id("WM_USER_STATUS"));
    EXPECT_EQ(form.lWM_APP_FERROX_Enabled, id("WM_APP_FERROX_Enabled"));
    EXPECT_TRUE(form.GetRegisterWindowMessageID());
}

TEST_F(WndProcTest, PowerAndSessionQueriesAreGranted)
{
    using namespace Platform::SessionCode;
    // The two queries are answered with 1, which lets the system go on. Suspend is only an
    // announcement: it gets 0 and does not set the restart flag.
    EXPECT_EQ(form.WndProc(PowerBroadcast, QuerySuspend, 0), 1);
    EXPECT_EQ(form.WndProc(QueryEndSession, 0, 0), 1);
    EXPECT_EQ(form.WndProc(PowerBroadcast, Suspend, 0), 0);
    EXPECT_FALSE(g_bReStart);
    // Clearing the flag at the end of each round makes the second code prove its own effect
    // instead of finding the flag left set by the first.
    for (quint32 resumed : {ResumeSuspend, ResumeAutomatic}) {
        form.WndProc(PowerBroadcast, resumed, 0);
        EXPECT_TRUE(g_bReStart) << resumed;
        // The next activation clears it.
        form.Form1_Activated();
        EXPECT_FALSE(g_bReStart);
    }
    // Being asked whether the session may end does not start the exit; only EndSession does, as
    // the next test shows.
    EXPECT_FALSE(g_bUnLoad);
    EXPECT_TRUE(world.boxes.shown().empty());
}

TEST_F(WndProcTest, EndOfSessionRunsTheExitSequence)
{
    // Pending events are run so that the tray icon is up; otherwise finding it hidden later would
    // prove nothing.
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.notifyIcon->isVisible());
    form.WndProc(Platform::SessionCode::EndSession, 1, 0);
    EXPECT_TRUE(g_bUnLoad);
    EXPECT_FALSE(form.notifyIcon->isVisible());
}

TEST_F(WndProcTest, EndOfSessionEndsAlsoWhileAnOperationHoldsTheBusyGate)
{
    AdapterWindow adapter;
    // With the adapter marked as present and its window known, the exit sequence has somebody to
    // tell. The timer is started for the same reason: its being stopped must be a visible change.
    form.bFax_adapter = true;
    form.hAdapterWnd = adapter.endpoint.handle();
    form.CheckArrivedMailTmr->start();
    form.ClickingEnabled(false, false);

    form.WndProc(Platform::SessionCode::EndSession, 1, 0);

    EXPECT_TRUE(g_bUnLoad);
    EXPECT_FALSE(form.CheckArrivedMailTmr->isActive());
    // The exit sequence leaves "0" as the stored window handle in place of a live one.
    QString handle;
    RegCls::ReadQueryValue(QLatin1String(RegValue::WndHWND), handle);
    EXPECT_EQ(handle, QStringLiteral("0"));
    EXPECT_FALSE(form.notifyIcon->isVisible());
    // No question holds it up.
    EXPECT_TRUE(world.boxes.shown().empty());
    EXPECT_TRUE(TesselaTest::waitFor([&] { return adapter.count("WM_APP_EXIT") == 1; }));
}

TEST_F(WndProcTest, OpenMessageFromAnotherProcessShowsTheHiddenWindow)
{
    // close() only hides the window here. The form and its handle live on, which is why the posted
    // message can still reach it.
    form.close();
    ASSERT_FALSE(form.isVisible());
    ASSERT_TRUE(Platform::postWindowMessage(form.Handle(), id("WM_TS_OPEN"), 0, 0));
    EXPECT_TRUE(TesselaTest::waitFor([&] { return form.isVisible(); }));

    // Ignored while an operation holds the busy gate.
    form.hide();
    form.ClickingEnabled(false, false);
    form.WndProc(id("WM_TS_OPEN"), 0, 0);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(WndProcTest, ModemConnectionErrorOffersThePortCheckThreeTimesThenThePlainMessage)
{
    AdapterWindow adapter;
    form.hAdapterWnd = adapter.endpoint.handle();
    form.blnIsAdapter = true;
    // Answers for the three questions to come. Yes, No, Yes should lead to exactly two check
    // requests to the adapter; the fourth box has only an OK button.
    world.boxes.answer(MsgResult::Yes);
    world.boxes.answer(MsgResult::No);
    world.boxes.answer(MsgResult::Yes);
    for (int i = 0; i < 3; ++i) {
        form.ShowProcessingMsg(QStringLiteral("Ferrox起動中です。しばらくお待ちください．．．"), false);
        form.WndProc(id("WM_USER_STATUS"), 90, 10002);
        // The processing panel survives each question, whether it was answered Yes or No. Only the
        // fourth report takes it down and clears blnIsAdapter.
        EXPECT_TRUE(form.pnlProcessing->isVisible()) << i;
    }
    form.WndProc(id("WM_USER_STATUS"), 90, 10002);

    const auto& shown = world.boxes.shown();
    ASSERT_EQ(shown.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].buttons, MsgButtons::YesNo) << i;
        EXPECT_TRUE(shown[i].text.contains(QStringLiteral("自動でポートのチェックを行いますか？"))) << i;
    }
    EXPECT_EQ(shown[3].buttons, MsgButtons::Ok);
    EXPECT_EQ(shown[3].text, QStringLiteral("モデム接続エラーが発生しました。\nモデムの接続状態を確認してください。"));
    EXPECT_EQ(shown[3].caption, QStringLiteral("Tessela"));
    EXPECT_FALSE(form.pnlProcessing->isVisible());
    EXPECT_FALSE(form.blnIsAdapter);
    // The counter stops at 3: the fourth report finds the limit reached and does not raise it.
    EXPECT_EQ(form.nConnectCheckCount, 3);
    // Each Yes asked the adapter for the check.
    ASSERT_TRUE(TesselaTest::waitFor([&] { return adapter.count("WM_APP_CONNECT_CHK") == 2; }));
}

TEST_F(WndProcTest, OtherAdapterErrors)
{
    const quint32 status = id("WM_USER_STATUS");
    form.ShowProcessingMsg(QStringLiteral("x"), false);
    // With wParam 90 the error number travels in lParam. 10020 closes the panel without a box,
    // 10011 stays silent, and 10007 gets the general text with its number filled in.
    form.WndProc(status, 90, 10020);
    EXPECT_FALSE(form.pnlProcessing->isVisible());
    EXPECT_TRUE(world.boxes.shown().empty());

    form.WndProc(status, 90, 10011);
    EXPECT_TRUE(world.boxes.shown().empty());

    form.ShowProcessingMsg(QStringLiteral("x"), false);
    form.WndProc(status, 90, 10007);
    ASSERT_EQ(world.boxes.shown().size(), 1u);
    EXPECT_EQ(world.boxes.last().text, QStringLiteral("Ferroxでエラーが発生しました。ErrNo:[10007]"));
    EXPECT_FALSE(form.pnlProcessing->isVisible());
    // Logged out, the controls are those of the logged-out state again.
    EXPECT_FALSE(form.mnuF_Logout->isEnabled());

    // 10010 is known and silent.
    form.WndProc(status, 90, 10010);
    EXPECT_EQ(world.boxes.shown().size(), 1u);
}

TEST_F(WndProcTest, AdapterReadyAndNotReady)
{
    const quint32 status = id("WM_USER_STATUS");
    // Starts from five minutes so that the change to 20000 ms on the ready report (wParam 1) can
    // be seen.
    form.CheckArrivedMailTmr->setInterval(300000);
    form.ShowProcessingMsg(QStringLiteral("x"), false);
    form.WndProc(status, 1, 0);
    EXPECT_TRUE(form.blnIsAdapter);
    EXPECT_FALSE(form.pnlProcessing->isVisible());
    EXPECT_EQ(form.CheckArrivedMailTmr->interval(), 20000);
    form.WndProc(status, 0, 0);
    EXPECT_FALSE(form.blnIsAdapter);
    // Progress reports without a progress window change nothing visible.
    form.WndProc(status, 10, 11);
    form.WndProc(status, 11, 10);
    EXPECT_TRUE(world.boxes.shown().empty());
}

TEST_F(WndProcTest, AdapterStartNamesItsWindowAndIsEnabled)
{
    AdapterWindow adapter;
    // The adapter's window handle comes in lParam. The form keeps it and answers that window with
    // the enable message, wParam 1.
    form.WndProc(id("WM_USER_START"), 0, static_cast<qint32>(adapter.endpoint.handle()));
    EXPECT_EQ(form.hAdapterWnd, adapter.endpoint.handle());
    ASSERT_TRUE(TesselaTest::waitFor([&] { return adapter.count("WM_APP_FERROX_Enabled", 1) == 1; }));

    // The settings menu item opens the adapter's configuration once its window is known.
    form.mnuS_Fax_Click();
    ASSERT_TRUE(TesselaTest::waitFor([&] { return adapter.count("WM_APP_CONFIG") == 1; }));
}

TEST_F(WndProcTest, ConfigurationResultShowsOnlyRealErrors)
{
    const quint32 config = id("WM_USER_CONFIG");
    // Both parts count: error 10003 opens a box with wParam 1 but not with 2, and number 20 opens
    // none even with 1.
    form.WndProc(config, 1, 20);
    form.WndProc(config, 2, 10003);
    EXPECT_TRUE(world.boxes.shown().empty());
    form.WndProc(config, 1, 10003);
    ASSERT_EQ(world.boxes.shown().size(), 1u);
    EXPECT_EQ(world.boxes.last().text, QStringLiteral("モデム操作エラーが発生しました。"));
}

TEST_F(WndProcTest, ReceivedFaxNoticeActsOnlyWhileLoggedIn)
{
    const quint32 kestrel = id("WM_USER_KESTREL");
    form.UpdateTaskTrayIcon(-1);
    form.WndProc(kestrel, 3, 0);
    // QIcon has no comparison operator, but copies of an icon share its cacheKey, so equal keys
    // show which of the form's icons is in the tray.
    EXPECT_EQ(form.notifyIcon->icon().cacheKey(), form.notifyIcon1->icon().cacheKey());

    form.blnIsLogIn = form.blnIsOnline = true;
    // Recomputes the icon from the two flags just set. The logged-in icon is the baseline: wParam
    // 7 must leave it alone and wParam 3 must replace it with that of notifyIcon3.
    form.UpdateTaskTrayIcon(-1);
    ASSERT_EQ(form.notifyIcon->icon().cacheKey(), form.notifyIcon2->icon().cacheKey());
    form.WndProc(kestrel, 7, 0);
    EXPECT_EQ(form.notifyIcon->icon().cacheKey(), form.notifyIcon2->icon().cacheKey());
    form.WndProc(kestrel, 3, 0);
    EXPECT_EQ(form.notifyIcon->icon().cacheKey(), form.notifyIcon3->icon().cacheKey());
}

TEST_F(WndProcTest, ExitMessagesFromTheAdapterAreIgnoredAndTheInstallerEndsTheProgram)
{
    // WM_APP_EXIT is what the form itself posts to the adapter; received by the form, it has no
    // effect. Message 0 matches no registered id, since none of them is 0.
    form.WndProc(id("WM_APP_EXIT"), 0, 0);
    form.WndProc(id("WM_USER_EXIT"), 0, 0);
    form.WndProc(0, 0, 0);
    EXPECT_FALSE(g_bUnLoad);
    EXPECT_TRUE(form.isVisible());

    form.WndProc(id("WM_INST_EXIT"), 0, 0);
    EXPECT_TRUE(g_bUnLoad);
    EXPECT_FALSE(form.isVisible());
}
