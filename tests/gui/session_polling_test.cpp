// The polling pass against kestrel-sim: what is due when, failures and the way offline and back, the offline
// alert, sessions ended by the service and the re-entrancy guard. Time only moves through the manual clock.

#include "SessionTestSupport.h"
#include "app/AlertMsgFrm.h"
#include "app/RecvNotificationFrm.h"
#include "dialogs/ClickableLabel.h"
#include "foundation/RegCls.h"
#include "platform/gui/TrayIcon.h"
#include "service/Transport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace KestrelApp;
using namespace TesselaTest;
using Platform::MsgIcon;
using Platform::MsgResult;

namespace {

constexpr qint64 kTick = 20 * 1000;
constexpr qint64 kMinute = 60 * 1000;
// A service interval (seconds) longer than any test runs.
constexpr int kDay = 24 * 3600;

// Logged in as kTel with the given service intervals (seconds).
struct Polling : SessionWorld
{
    bool start(int interval, int infoInterval, int faxInterval, int loginInterval)
    {
        if (!ready() || !sim.addAccount(kTel, kPassword))
            return false;
        sim.setEnv({{"Interval", interval},
                    {"InfoInterval", infoInterval},
                    {"FaxInterval", faxInterval},
                    {"LoginInterval", loginInterval}});
        if (!logIn())
            return false;
        sim.clearReceived();
        world.boxes.clear();
        return true;
    }
    // The timer's tick, some time after the last one.
    void tick(qint64 after = kTick)
    {
        world.clock.advance(after);
        form.CheckArrivedMailTmr_Elapsed();
    }
    // The next new-arrival check fails outright (each check makes up to three attempts).
    void failNextCheck() { sim.failNext(3, SimFailMode::Http500, QStringLiteral("/ts/new")); }
    QString alertText() const
    {
        return form.pAlertMsgFrm && form.pAlertMsgFrm->lblTime->isVisibleTo(form.pAlertMsgFrm)
                   ? form.pAlertMsgFrm->lblTime->text()
                   : QString();
    }
};

} // namespace

TEST(SessionPolling, TheUsersOwnIntervalZeroNeverChecksWhileTheServicesIntervalsAreFollowed)
{
    Polling p;
    ASSERT_TRUE(p.start(60, 3600, 3600, 3600)) << p.sim.errorText().toStdString();
    Form1& form = p.form;

    // The user's own interval of 0 minutes: never.
    form.xmlData.nIncomingInterval = 1;
    form.xmlData.nIncomingIntervalTime = 0;
    for (int i = 0; i < 5; ++i)
        p.tick(10 * kMinute);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/new")), 0);

    // The user's own interval of 2 minutes.
    form.xmlData.nIncomingIntervalTime = 2;
    form.dtLastNewArrived = p.world.clock.now();
    p.tick(kMinute);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/new")), 0);
    p.tick(kMinute);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/new")), 1);

    // The service's interval (60 s) when the user's is off.
    form.xmlData.nIncomingInterval = 0;
    p.tick(kTick);
    p.tick(kTick);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/new")), 1);
    p.tick(kTick);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/new")), 2);
    // Nothing else was due; the pass left the timer running and its flag cleared.
    EXPECT_EQ(p.requests(QStringLiteral("/ts/user")), 0);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/login")), 0);
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
    EXPECT_FALSE(form.bCheckArrivedMailTmrFlg);
}

TEST(SessionPolling, ServiceIntervalsOfZeroRunEveryWorkAtEveryTickAndLogInAgain)
{
    Polling p;
    ASSERT_TRUE(p.start(0, 0, 0, 0)) << p.sim.errorText().toStdString();
    const QString firstSession = p.form.pstrSession_id;
    for (int i = 0; i < 3; ++i)
        p.tick();
    EXPECT_EQ(p.requests(QStringLiteral("/ts/new")), 3);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/user")), 3);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/login")), 3);
    // Every accepted re-login refreshes the intervals.
    EXPECT_EQ(p.requests(QStringLiteral("/ts/env")), 3);
    EXPECT_NE(p.form.pstrSession_id, firstSession);
    EXPECT_EQ(p.form.pstrSession_id, p.sim.sessionId(kTel));
    EXPECT_TRUE(p.form.blnIsOnline);
}

TEST(SessionPolling, FailedCheckGoesOfflineAndIsRepeatedAtTheNextTick)
{
    Polling p;
    ASSERT_TRUE(p.start(60, 3600, 3600, 3600)) << p.sim.errorText().toStdString();
    Form1& form = p.form;
    const QDateTime loggedIn = form.dtLastNewArrived;

    p.failNextCheck();
    p.tick(kMinute);
    EXPECT_EQ(form.dtLastNewArrived, loggedIn);
    EXPECT_FALSE(form.blnIsOnline);
    EXPECT_TRUE(form.blnIsLogIn);
    EXPECT_EQ(form.lblLoginTelNo->text(), kTel + QStringLiteral("(オフライン)"));
    EXPECT_EQ(form.FolderNameLbl->text(), QStringLiteral(" Kestrelセンターに接続中です。しばらくお待ち下さい．．．"));
    EXPECT_EQ(form.lblLoginTelNo->palette().color(QPalette::Window), QColor(255, 255, 128));
    EXPECT_EQ(form.notifyIcon->icon().cacheKey(), form.notifyIcon4->icon().cacheKey());
    EXPECT_EQ(form.dtOfflineStart, p.world.clock.now());
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
    EXPECT_TRUE(p.world.log().contains(QStringLiteral("【オフライン状態】に切替えます")));
    EXPECT_TRUE(p.world.log().contains(QStringLiteral("Kestrelサーバーに接続できませんでした。[002]")));

    // 20 seconds later the check runs again and brings the client back online.
    p.sim.clearReceived();
    p.tick(kTick);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/new")), 1);
    EXPECT_EQ(form.dtLastNewArrived, p.world.clock.now());
    EXPECT_TRUE(form.blnIsOnline);
    EXPECT_TRUE(p.world.log().contains(QStringLiteral("【オンライン状態】に切替えます")));
    // The folders were fetched fine before: coming back online does not fetch them again.
    EXPECT_EQ(p.requests(QStringLiteral("/ts/update")) + p.requests(QStringLiteral("/ts/diff")), 0);
}

TEST(SessionPolling, ArrivalIsRecordedAnnouncedAndLeftPendingForTheHiddenWindow)
{
    Polling p;
    ASSERT_TRUE(p.start(0, kDay, kDay, kDay)) << p.sim.errorText().toStdString();
    Form1& form = p.form;
    ASSERT_FALSE(form.isVisible());
    XmlCls& settings = form.xmlData;
    settings.nMailIsConfirmed = 1;
    settings.nRecvPopupDisplayRingToneIsSounded = 0;
    settings.nRecvPopupDisplay = settings.nRecvPopupDisplay_Fax = settings.nRecvPopupDisplay_Msg = 1;
    settings.nUpdateAutomaticOperation = 0;

    // A fax and a voice message, lists updated by hand: announced, the tray shows something new, the take-over
    // stamp is saved with the account's settings, and the fax waits for the window's next showing.
    ASSERT_TRUE(p.sim.raiseFlags(kTel, true, true, false));
    p.tick();
    const QString stamp = p.world.clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(form.pstrlLastNewArrivedMailCntUpdateTime, stamp);
    EXPECT_EQ(settings.pstrLastNewArrivedMailCntUpdateTime, stamp);
    EXPECT_TRUE(readFile(settings.GetXmlFileName()).contains(stamp.toUtf8()));
    EXPECT_EQ(form.dtLastNewArrived, p.world.clock.now());
    EXPECT_EQ(form.Tag, TagNewFax);
    EXPECT_EQ(form.notifyIcon->icon().cacheKey(), form.notifyIcon3->icon().cacheKey());
    ASSERT_TRUE(form.IsShowRecvNotificationFrm());
    EXPECT_TRUE(form.pRecvNotificationFrm->FaxPictBox->isEnabled());
    EXPECT_TRUE(form.pRecvNotificationFrm->VoicePictBox->isEnabled());
    EXPECT_EQ(p.requests(QStringLiteral("/ts/update")) + p.requests(QStringLiteral("/ts/diff")), 0);
    form.CloseRecvNotificationFrm();

    // A send result with automatic update of the new entries and nothing announced: the lists (each knowing its
    // newest entry) are refreshed by difference, no window opens, and the marker names what arrived.
    for (const SimFolder folder : {SimFolder::Fax, SimFolder::Send, SimFolder::Msg})
        ASSERT_FALSE(p.sim.addMessage(kTel, folder, {{"notify", false}}).isEmpty());
    form.UpdateServerFolderInfo(1);
    settings.nUpdateAutomaticOperation = 1;
    settings.nUpdateAutomaticMethod = 2;
    settings.nMailIsConfirmed = 0;
    p.sim.clearReceived();
    ASSERT_TRUE(p.sim.raiseFlags(kTel, false, false, true));
    p.tick();
    EXPECT_EQ(p.requests(QStringLiteral("/ts/diff")), 3);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/update")), 0);
    EXPECT_FALSE(form.IsShowRecvNotificationFrm());
    EXPECT_EQ(form.Tag, TagNewMail);
}

TEST(SessionPolling, OfflineAlertOpensAtTheLimitShowsTheDurationAndClosesWhenBackOnline)
{
    Polling p;
    // Only the new-arrival check runs in the hours this spans (a re-login would bring the client back online).
    ASSERT_TRUE(p.start(0, kDay, kDay, kDay)) << p.sim.errorText().toStdString();
    Form1& form = p.form;
    form.xmlData.pstrAlertLimit = QStringLiteral("30");
    form.xmlData.nAlertTimeVisible = 1;

    p.failNextCheck();
    p.tick();
    ASSERT_FALSE(form.blnIsOnline);
    const QDateTime offline = form.dtOfflineStart;

    p.world.clock.setNow(offline.addSecs(29 * 60));
    p.failNextCheck();
    p.tick(0);
    EXPECT_FALSE(form.IsShowAlertMsgFrm());

    p.world.clock.setNow(offline.addSecs(30 * 60));
    p.failNextCheck();
    p.tick(0);
    ASSERT_TRUE(form.IsShowAlertMsgFrm());
    EXPECT_EQ(form.pAlertMsgFrm->windowTitle(), QStringLiteral("警告"));
    EXPECT_EQ(p.alertText(), QStringLiteral("オフラインの継続時間：30分"));

    // While offline a refresh of the folders fails as well.
    p.sim.failNext(1000, SimFailMode::Http500, QStringLiteral("/ts/update"));
    form.UpdateServerFolderInfo(1);
    EXPECT_FALSE(form.bLastUpdateServerFolder);
    p.sim.clearFaults();

    p.world.clock.setNow(offline.addSecs(125 * 60));
    p.failNextCheck();
    p.tick(0);
    ASSERT_TRUE(form.IsShowAlertMsgFrm());
    EXPECT_EQ(p.alertText(), QStringLiteral("オフラインの継続時間：2時間5分"));

    // The next success closes it, switches online and fetches the folders that were missed.
    p.sim.clearReceived();
    p.tick();
    EXPECT_FALSE(form.IsShowAlertMsgFrm());
    EXPECT_TRUE(form.blnIsOnline);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/update")), 3);
    EXPECT_TRUE(form.bLastUpdateServerFolder);
}

TEST(SessionPolling, AlertLimitZeroNeverOpensItAndClosesAnOpenOne)
{
    Polling p;
    ASSERT_TRUE(p.start(0, kDay, kDay, kDay)) << p.sim.errorText().toStdString();
    Form1& form = p.form;
    form.xmlData.nAlertTimeVisible = 0;
    form.xmlData.pstrAlertLimit = QStringLiteral("30");
    p.failNextCheck();
    p.tick();
    p.world.clock.advance(45 * kMinute);
    p.failNextCheck();
    p.tick();
    ASSERT_TRUE(form.IsShowAlertMsgFrm());
    // Without the duration the line is hidden.
    EXPECT_FALSE(form.pAlertMsgFrm->lblTime->isVisibleTo(form.pAlertMsgFrm));

    form.xmlData.pstrAlertLimit = QStringLiteral("0");
    p.failNextCheck();
    p.tick();
    EXPECT_FALSE(form.IsShowAlertMsgFrm());
    for (int i = 0; i < 3; ++i) {
        p.world.clock.advance(100 * kMinute);
        p.failNextCheck();
        p.tick();
        EXPECT_FALSE(form.IsShowAlertMsgFrm());
    }
    EXPECT_FALSE(form.blnIsOnline);
}

TEST(SessionPolling, AlertExitButtonEndsTheProgram)
{
    Polling p;
    ASSERT_TRUE(p.start(0, 3600, 3600, 3600)) << p.sim.errorText().toStdString();
    Form1& form = p.form;
    form.xmlData.pstrAlertLimit = QStringLiteral("1");
    p.failNextCheck();
    p.tick();
    p.world.clock.advance(kMinute);
    p.failNextCheck();
    p.tick(0);
    ASSERT_TRUE(form.IsShowAlertMsgFrm());
    EXPECT_EQ(form.pAlertMsgFrm->btShutdown->text(), QStringLiteral("Tesselaを終了する"));

    form.pAlertMsgFrm->btShutdown->click();
    EXPECT_FALSE(form.IsShowAlertMsgFrm());
    EXPECT_TRUE(g_bUnLoad);
    EXPECT_TRUE(p.world.log().contains(QStringLiteral("警告画面でのTS終了実施")));
    EXPECT_TRUE(p.world.log().contains(QStringLiteral("▲End(KestrelApp::Form1::AppEndMnuItm_Click)")));
}

TEST(SessionPolling, AlertDurationFormat)
{
    EXPECT_EQ(AlertMsgFrm::DurationText(0), QStringLiteral("オフラインの継続時間：0分"));
    EXPECT_EQ(AlertMsgFrm::DurationText(59), QStringLiteral("オフラインの継続時間：59分"));
    EXPECT_EQ(AlertMsgFrm::DurationText(60), QStringLiteral("オフラインの継続時間：1時間0分"));
    EXPECT_EQ(AlertMsgFrm::DurationText(75), QStringLiteral("オフラインの継続時間：1時間15分"));
}

TEST(SessionPolling, SessionEndedElsewhereLogsOutWithItsMessage)
{
    const char* paths[] = {"/ts/new", "/ts/user"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        Polling p;
        const bool viaNew = QLatin1String(path) == QLatin1String("/ts/new");
        ASSERT_TRUE(viaNew ? p.start(0, 3600, 3600, 3600) : p.start(3600, 0, 3600, 3600))
            << p.sim.errorText().toStdString();
        ASSERT_TRUE(p.sim.endSession(kTel));
        p.tick();
        const QString message = QStringLiteral("他のマシンでログインされたためログアウトしました。");
        EXPECT_EQ(p.boxesWith(message), 1);
        EXPECT_EQ(p.world.boxes.last().icon, MsgIcon::Warning);
        EXPECT_EQ(p.world.boxes.last().owner, &p.form);
        EXPECT_FALSE(p.form.blnIsLogIn);
        EXPECT_FALSE(p.form.CheckArrivedMailTmr->isActive());
        EXPECT_EQ(p.form.lblLoginTelNo->text(), QStringLiteral("ログアウト"));
        EXPECT_TRUE(p.world.log().contains(message));
        // Nothing more is asked of the service once logged out.
        p.sim.clearReceived();
        p.tick();
        EXPECT_TRUE(p.sim.received().isEmpty());
    }
}

TEST(SessionPolling, ASessionEndedWithFaxesWaitingIsLoggedOutAndAskedAboutOnce)
{
    Polling p;
    ASSERT_TRUE(p.start(0, 3600, 3600, 3600)) << p.sim.errorText().toStdString();
    Form1& form = p.form;
    QString waiting;
    ASSERT_TRUE(RegCls::ReadQueryValue(QStringLiteral("SendPath"), waiting));
    ASSERT_TRUE(QDir().mkpath(waiting));
    const QString fax = waiting + QStringLiteral("/MLSF20261201_0311112222.tif");
    ASSERT_TRUE(writeFile(fax, "II*\0"));
    ASSERT_GT(form.GetCountWaitSendFax(), 0);
    ASSERT_TRUE(p.sim.endSession(kTel));

    // While the pass asks about the waiting faxes, the user chooses ログアウト in the tray menu.
    const QString question = QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？");
    int questions = 0;
    p.world.boxes.whileOpen = [&](const Platform::MsgRequest& box) {
        if (box.text != question || ++questions > 1)
            return;
        bool clicked = false;
        QTimer::singleShot(0, &form, [&] {
            form.TaskTrayLogOut->trigger();
            clicked = true;
        });
        EXPECT_TRUE(waitFor([&] { return clicked; }));
    };
    // Whatever is pressed (here the last button, the one that would keep a session of the user's own).
    p.world.boxes.answer(MsgResult::Cancel);
    p.world.boxes.answer(MsgResult::Cancel);
    p.tick();

    EXPECT_EQ(questions, 1);
    // Nothing to cancel: the session is gone.
    for (const auto& box : p.world.boxes.shown()) {
        if (box.text == question) {
            EXPECT_EQ(box.buttons, Platform::MsgButtons::YesNo);
        }
    }
    EXPECT_FALSE(form.blnIsLogIn);
    EXPECT_EQ(form.lblLoginTelNo->text(), QStringLiteral("ログアウト"));
    EXPECT_EQ(p.boxesWith(QStringLiteral("他のマシンでログインされたためログアウトしました。")), 1);
    // The question decided only about the faxes: they stay.
    EXPECT_TRUE(QFile::exists(fax));
    // Not asked again at the next tick.
    p.tick();
    EXPECT_EQ(questions, 1);
    p.world.boxes.whileOpen = nullptr;
}

TEST(SessionPolling, ARequestTheEndOfTheSessionCutShortLeavesTheClientOnlineSoTheEndLogsOut)
{
    Polling p;
    ASSERT_TRUE(p.start(0, 3600, 3600, 3600)) << p.sim.errorText().toStdString();
    // The desktop's session ends in the middle of a pass: the signal stops the transfers first.
    EndTransfers();
    p.tick();
    EXPECT_TRUE(p.form.blnIsOnline);
    EXPECT_FALSE(p.world.log().contains(QStringLiteral("【オフライン状態】に切替えます")));
    // Then the end sequence runs and ends the service's session with ours.
    p.form.EndForSession();
    EXPECT_EQ(p.requests(QStringLiteral("/ts/logout")), 1);
}

TEST(SessionPolling, GarbledArrivalOrAccountAnswersAreFailedChecksNeverALoginElsewhere)
{
    const struct
    {
        const char* path;
        const char* failure;
    } checks[] = {
        {"/ts/new", "Kestrelサーバーに接続できませんでした。[002]"},
        {"/ts/user", "Kestrelサーバーに接続できませんでした。[004]"},
    };
    const struct
    {
        const char* name;
        QByteArray body;
        const char* contentType;
    } answers[] = {
        {"maintenance page with 200", "<html><body>Service Unavailable</body></html>", "text/html; charset=utf-8"},
        {"empty body", "", "application/json"},
        {"truncated object", R"({"result":true,"session_result":tr)", "application/json"},
    };
    for (const auto& check : checks) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(check.path) + ", " + answer.name);
            Polling p;
            const bool viaNew = QLatin1String(check.path) == QLatin1String("/ts/new");
            ASSERT_TRUE(viaNew ? p.start(0, kDay, kDay, kDay) : p.start(kDay, 0, kDay, kDay))
                << p.sim.errorText().toStdString();
            Form1& form = p.form;

            // Every attempt of one check gets the garbled answer.
            ASSERT_TRUE(p.sim.respondNext(3, answer.body, QLatin1String(check.path), 200,
                                          QString::fromLatin1(answer.contentType)));
            p.tick();
            EXPECT_EQ(p.requests(QLatin1String(check.path)), 3);
            EXPECT_TRUE(form.blnIsLogIn);
            EXPECT_FALSE(form.blnIsOnline);
            EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
            EXPECT_EQ(form.lblLoginTelNo->text(), kTel + QStringLiteral("(オフライン)"));
            EXPECT_TRUE(p.world.log().contains(QString::fromUtf8(check.failure)));
            EXPECT_EQ(p.boxesWith(QStringLiteral("他のマシンでログインされたためログアウトしました。")), 0);
            EXPECT_FALSE(p.world.log().contains(QStringLiteral("他のマシンでログインされたためログアウトしました。")));
            EXPECT_FALSE(p.sim.sessionId(kTel).isEmpty());

            // The service recovers: the next tick brings the client back online, still the same session.
            p.tick();
            EXPECT_TRUE(form.blnIsLogIn);
            EXPECT_TRUE(form.blnIsOnline);
            EXPECT_EQ(form.pstrSession_id, p.sim.sessionId(kTel));
            EXPECT_TRUE(p.world.boxes.shown().empty());
        }
    }
}

TEST(SessionPolling, PassedTimeLimitLogsOut)
{
    Polling p;
    ASSERT_TRUE(p.ready()) << p.sim.errorText().toStdString();
    ASSERT_TRUE(p.sim.addAccount(kTel, kPassword, {{"limit", "2026/12/01"}}));
    // The service's day at login is the limit's day itself: still allowed.
    ASSERT_TRUE(p.sim.setEnv({{"UpdTime", "2026/12/01 23:59:59"},
                              {"Interval", 3600},
                              {"InfoInterval", 0},
                              {"FaxInterval", 3600},
                              {"LoginInterval", 3600}}));
    ASSERT_TRUE(p.logIn());
    p.world.boxes.clear();

    ASSERT_TRUE(p.sim.modifyAccount(kTel, {{"limit", "2026/11/30"}}));
    p.tick();
    EXPECT_EQ(p.boxesWith(QStringLiteral("利用期限が切れたためログアウトしました。")), 1);
    EXPECT_FALSE(p.form.blnIsLogIn);
    EXPECT_FALSE(p.form.CheckArrivedMailTmr->isActive());
    EXPECT_EQ(p.form.lblTimeLimit->text(), QStringLiteral("----/--/--"));
}

TEST(SessionPolling, NestedPassDoesNothingUntilTheRunningOneIsAnHourOld)
{
    Polling p;
    ASSERT_TRUE(p.start(0, 0, 0, 3600)) << p.sim.errorText().toStdString();
    Form1& form = p.form;
    // A pass further down the call stack is still running.
    form.bCheckArrivedMailTmrFlg = true;
    form.dtCheckArrivedMailTmrStop = p.world.clock.now();

    p.tick(59 * kMinute);
    EXPECT_TRUE(p.sim.received().isEmpty());
    EXPECT_TRUE(form.bCheckArrivedMailTmrFlg);
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
    EXPECT_TRUE(p.world.log().contains(QStringLiteral("タイマー処理重複")));
    EXPECT_FALSE(p.world.log().contains(QStringLiteral("タイマー異常による例外処理")));

    p.tick(kMinute);
    EXPECT_TRUE(p.world.log().contains(QStringLiteral("タイマー異常による例外処理")));
    EXPECT_EQ(p.requests(QStringLiteral("/ts/new")), 1);
    EXPECT_EQ(p.requests(QStringLiteral("/ts/user")), 1);
    EXPECT_FALSE(form.bCheckArrivedMailTmrFlg);
}

TEST(SessionPolling, UnansweredReLoginKeepsTheOldSession)
{
    Polling p;
    ASSERT_TRUE(p.start(3600, 3600, 3600, 0)) << p.sim.errorText().toStdString();
    Form1& form = p.form;
    const QString session = form.pstrSession_id;
    const QDateTime lastLogin = form.dtLastLogin;
    p.sim.failNext(1, SimFailMode::Http500, QStringLiteral("/ts/login"));
    p.tick();
    EXPECT_EQ(form.pstrSession_id, session);
    EXPECT_EQ(form.dtLastLogin, lastLogin);
    EXPECT_TRUE(form.httpCov.bLogin);
    // The old session still serves the requests that follow.
    EXPECT_TRUE(form.HttpCheckUserInformation());
    p.tick();
    EXPECT_NE(form.pstrSession_id, session);
    EXPECT_EQ(form.dtLastLogin, p.world.clock.now());
}
