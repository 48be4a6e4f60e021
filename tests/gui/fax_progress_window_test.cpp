// The fax-send progress window: its states, and the send-list page it reloads from the service while a send
// is on its way.
#include "FerroxSimFixture.h"

#include "fax/FaxSendProgressFrm.h"
#include "fax/SendListPage.h"
#include "service/ServiceHost.h"
#include "service/httpCovCls.h"
#include "service/webuploadCovCls.h"
#include "support/KestrelSim.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// The account is registered in the simulator under these two values, and the page address and the
// upload login use the same pair; a difference between them would have the service refuse the
// login.
const QString kTel = QStringLiteral("0312345678");
const QString kPassword = QStringLiteral("pass1234");

// Each test gets a simulator, an environment and a window of its own, so page counts start at zero
// and a state left by one test is not seen by the next.
class FaxSendProgressFrmTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on without a
    // simulator or an account.
    void SetUp() override
    {
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        sim.applyTo(env);
        ASSERT_TRUE(sim.addAccount(kTel, kPassword));
        // Setting the address loads nothing by itself: the first test still counts no page load
        // after going through its states. A load comes from SetState(3), from showing the window,
        // from the button or from ReloadPage().
        window.pstrURL = SendListPage::Address(kTel, kPassword);
    }

    // Counts requests as they reach the simulator, not pages shown, so a request answered with an
    // error counts too.
    int pageLoads() const { return static_cast<int>(sim.received(QStringLiteral("/sendlist")).size()); }

    // A reservation the service still has to send, so the page says "send_on".
    void reserveASend()
    {
        // The upload needs the login id, session id and number of a logged-in client, so a client
        // apart from the window logs in first. The ASSERT macros return without a value, so this
        // helper has to stay void.
        httpCovCls client;
        client.SetHttpDomainName(ServiceBase());
        bool accepted = false;
        // The return value and accepted are two separate answers, and both must be true before the
        // session fields are used.
        ASSERT_TRUE(client.Login(kTel.toLatin1(), kPassword.toLatin1(), "", nullptr, accepted));
        ASSERT_TRUE(accepted);
        const QString fax = QDir(env.root()).filePath(QStringLiteral("MLSF20261201100000_0455556666.tif"));
        ASSERT_TRUE(writeFaxImage(fax, 2));
        webuploadCovCls upload;
        // The reservation time lies in 2099, although the file name carries 2026, so it cannot
        // come due while the test runs. The test ends the send itself through completeSends().
        ASSERT_TRUE(upload.UploadFile(client.szLogin_id, client.szSession_id, client.szTelNumber, "0455556666",
                                      "2099-12-01 10:00:00", "MLSF20261201100000_0455556666.tif", fax, "60"));
    }

    // Members are destroyed in reverse order: the window goes first, while the simulator, the
    // environment and the scripted boxes it may use are still there. Keep the window last.
    KestrelSim sim;
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    FaxSendProgressFrm window;
};

} // namespace

TEST_F(FaxSendProgressFrmTest, ShowsEachStateWithItsTextColourAndAnimation)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("FAX送信状況"));
    // These are the texts before any SetState(): the number is a row of zeros here and a row of
    // dashes once a state is set.
    EXPECT_EQ(window.lblStatus->text(), QStringLiteral("FAXファイル作成完了"));
    EXPECT_EQ(window.lblTelNumber->text(), QStringLiteral("00000000000"));
    EXPECT_EQ(window.lblEndTime->text(), QStringLiteral("----/--/-- --:--:--"));

    // State 3 is left out because it loads the page; the next test covers it. The row for 0 comes
    // right after the red -2, so it also shows that the error text and the colour are taken back.
    const struct
    {
        int state;
        const char* text;
        bool red;
        bool making, reserving;
    } cases[] = {
        {1, "FAXデータ作成中......", false, true, false},
        {2, "FAX送信予約処理中......", false, false, true},
        {4, "FAXデータ作成が完了しました。", false, false, false},
        {-1, "【エラー】FAXデータ作成処理に失敗しました。", true, false, false},
        {-2, "【エラー】FAX送信予約処理に失敗しました。", true, false, false},
        {0, "", false, false, false},
    };
    // A number is set, yet each state of the table shows dashes: the number and the end time
    // appear only with state 3.
    window.pstrTelNumber = QStringLiteral("0455556666");
    for (const auto& c : cases) {
        window.SetState(c.state);
        EXPECT_EQ(window.State(), c.state);
        EXPECT_EQ(window.lblStatus->text(), QString::fromUtf8(c.text)) << c.state;
        EXPECT_EQ(window.lblStatus->palette().color(QPalette::WindowText), c.red ? QColor(Qt::red) : QColor(Qt::black))
            << c.state;
        EXPECT_EQ(window.picMaking->IsRunning(), c.making) << c.state;
        EXPECT_EQ(window.picReserving->IsRunning(), c.reserving) << c.state;
        EXPECT_EQ(window.lblTelNumber->text(), QStringLiteral("-----------")) << c.state;
        EXPECT_EQ(window.lblEndTime->text(), QStringLiteral("----/--/-- --:--:--")) << c.state;
    }
    // None of these touches the page.
    EXPECT_EQ(pageLoads(), 0);
    // A number that is no known state is not kept: 9 ends up as state 0.
    window.SetState(9);
    EXPECT_EQ(window.State(), 0);
}

TEST_F(FaxSendProgressFrmTest, ACompletedReservationReloadsUntilThePageSaysSendOff)
{
    // The reservation has to exist before SetState(3), or the first load would find nothing to
    // send and the timer would not run.
    reserveASend();
    window.pstrTelNumber = QStringLiteral("0455556666");
    window.pstrEndTime = QStringLiteral("2026/12/01 10:00:05");
    // Zero means that the service gave no interval, and the timer then takes 10000 ms. The 30000
    // set further down is used as it is.
    window.lInterval = 0;
    window.SetState(3);
    // SetState(3) only starts the load; the page arrives through the event loop, so the page, the
    // count and the timer are checked after the wait.
    ASSERT_TRUE(waitUntil([&] { return !window.IsReloading(); }));
    EXPECT_EQ(window.lblStatus->text(), QStringLiteral("FAX送信予約処理が完了しました。"));
    EXPECT_EQ(window.lblTelNumber->text(), QStringLiteral("0455556666"));
    EXPECT_EQ(window.lblEndTime->text(), QStringLiteral("2026/12/01 10:00:05"));
    EXPECT_EQ(pageLoads(), 1);
    EXPECT_TRUE(window.webBrowser->toPlainText().contains(QStringLiteral("0455556666")));
    EXPECT_FALSE(window.lblOverlay->isVisible());
    // Read bError by its value, not its name: it is true after a load that worked and false after
    // one that failed, as the next test shows.
    EXPECT_TRUE(window.bError);
    // "send_on": the page is reloaded every 10 seconds.
    EXPECT_TRUE(window.ViewStTimer->isActive());
    EXPECT_EQ(window.ViewStTimer->interval(), 10000);

    // Quicker ticks for the test; the send completes and the next reload stops the timer.
    window.ViewStTimer->setInterval(100);
    ASSERT_EQ(sim.completeSends(kTel), 1);
    ASSERT_TRUE(waitUntil([&] { return !window.ViewStTimer->isActive() && !window.IsReloading(); }, 5000));
    // At least two and not exactly two, because with ticks every 100 ms a reload may still have
    // met the page before it changed.
    EXPECT_GE(pageLoads(), 2);
    EXPECT_TRUE(window.webBrowser->toPlainText().contains(QStringLiteral("send_off")));

    // The interval of the service is taken when given.
    window.lInterval = 30000;
    // The page is loaded once more and still sets the interval, but the timer is not left running.
    window.SetState(3);
    ASSERT_TRUE(waitUntil([&] { return !window.IsReloading(); }));
    EXPECT_EQ(window.ViewStTimer->interval(), 30000);
    EXPECT_FALSE(window.ViewStTimer->isActive()); // still "send_off"
}

TEST_F(FaxSendProgressFrmTest, AFailedLoadShowsOfflineAndKeepsRetrying)
{
    window.show();
    // Showing the window loads the page.
    ASSERT_TRUE(waitUntil([&] { return pageLoads() == 1 && !window.IsReloading(); }));
    // No send was reserved in this test, so the timer is idle here. When it runs after the failed
    // load below, the failure alone has started it.
    EXPECT_FALSE(window.ViewStTimer->isActive()); // "send_off"

    // Only the next request for the page fails, so the retry after it succeeds without clearing
    // anything in the simulator.
    ASSERT_TRUE(sim.failNext(1, SimFailMode::Http500, QStringLiteral("/sendlist")));
    window.btnUpdate->click();
    ASSERT_TRUE(waitUntil([&] { return !window.IsReloading(); }));
    EXPECT_TRUE(window.btnUpdate->isEnabled());
    EXPECT_FALSE(window.bError);
    EXPECT_TRUE(window.lblOverlay->isVisible());
    EXPECT_EQ(window.lblOverlay->text(), QStringLiteral("オフライン"));
    EXPECT_TRUE(window.ViewStTimer->isActive());

    window.ViewStTimer->setInterval(50);
    ASSERT_TRUE(waitUntil([&] { return !window.ViewStTimer->isActive() && !window.IsReloading(); }, 5000));
    EXPECT_TRUE(window.bError);
    EXPECT_FALSE(window.lblOverlay->isVisible());
    // One load from showing the window, one answered with the error and one retry. The good page
    // stops the timer, so no fourth follows.
    EXPECT_EQ(pageLoads(), 3);
}

TEST_F(FaxSendProgressFrmTest, ASlowPageLeavesTheWindowAnsweringAndIsReloadedOnceAtATime)
{
    window.show();
    // The first load must be over before the delay is set, or the delay would hold that load
    // instead of the one the button starts.
    ASSERT_TRUE(waitUntil([&] { return pageLoads() == 1 && !window.lblOverlay->isVisible(); }));
    ASSERT_TRUE(sim.delayNext(1, 1500, QStringLiteral("/sendlist")));

    // The press returns at once: the window shows that it is loading, and events (the next tick of a timer, a
    // second press) are handled while the page is on its way; the second press loads the page once after it.
    bool answered = false;
    // A zero timer fires when the event loop next runs. It notes whether the overlay is up at that
    // moment, so answered stays false if events are not handled until the page has arrived.
    QTimer::singleShot(0, &window, [&] { answered = window.lblOverlay->isVisible(); });
    window.btnUpdate->click();
    EXPECT_TRUE(window.lblOverlay->isVisible());
    EXPECT_EQ(window.lblOverlay->text(), QStringLiteral("更新中"));
    // Both calls come while a load is under way and are merged into one later load. The total
    // below is therefore 3: the showing, the button, and one for these two calls.
    window.ReloadPage();
    window.ReloadPage();
    ASSERT_TRUE(waitUntil([&] { return !window.IsReloading(); }, 10000));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(window.lblOverlay->isVisible());
    EXPECT_TRUE(window.bError);
    EXPECT_TRUE(window.btnUpdate->isEnabled());
    EXPECT_EQ(pageLoads(), 3);
}

TEST_F(FaxSendProgressFrmTest, ThePageFollowsNoLinkAndLoadsNothingItNames)
{
    EXPECT_FALSE(window.webBrowser->openLinks());
    // The browser asks for the images of a page through loadResource(), so calling it directly
    // with a local file stands for a page naming that file. An invalid QVariant means nothing was
    // loaded.
    EXPECT_FALSE(
        window.webBrowser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname")))
            .isValid());
    EXPECT_TRUE(window.webBrowser->isReadOnly());
}
