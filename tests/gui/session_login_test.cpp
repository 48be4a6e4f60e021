// Login and logout of the main window against kestrel-sim: the dialog, the sequence with its retries and
// refusals, the saved login's automatic login, another number, the logout command and the SSL choice.

#include "SessionTestSupport.h"
#include "platform/gui/TrayIcon.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QToolBar>

using namespace KestrelApp;
using namespace TesselaTest;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

namespace {

// Takes the Window role of the label's palette, so the checks compare the colour that was set and
// hold whether or not the label has been painted.
QColor background(const QLabel* label)
{
    return label->palette().color(QPalette::Window);
}

// QIcon has no equality operator. Copies that share their data have the same cacheKey, which tells
// which of the form's prepared icons the tray shows now.
bool sameIcon(const QIcon& a, const QIcon& b)
{
    return a.cacheKey() == b.cacheKey();
}

} // namespace

// The dialog's answer is queued before the window is shown, because the activation runs the whole
// login, dialog included, before showAndActivate returns.
TEST(SessionLogin, FirstActivationLogsInThroughTheDialogAndKeepsTheFirstSslChoice)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    s.answerLogin(kTel, kPassword);
    // Without this precondition the later check for "true" could not prove that this login wrote
    // the value.
    ASSERT_FALSE(registryHas("SSLFlag"));

    s.world.showAndActivate();

    Form1& form = s.form;
    ASSERT_TRUE(form.blnIsLogIn);
    EXPECT_TRUE(form.blnIsOnline);
    // Must stop the test on a wrong count, since the next check reads the first entry.
    ASSERT_EQ(s.dialogs.size(), 1u);
    EXPECT_EQ(s.dialogs[0].telNo, QString()); // nothing was saved
    EXPECT_EQ(form.lblLoginTelNo->text(), kTel + QStringLiteral("(オンライン)"));
    EXPECT_EQ(form.FolderNameLbl->text(), QStringLiteral(" 正常に動作しています。"));
    EXPECT_EQ(background(form.lblLoginTelNo), QColor(135, 206, 250));
    EXPECT_EQ(background(form.FolderNameLbl), QColor(135, 206, 250));
    EXPECT_TRUE(sameIcon(form.notifyIcon->icon(), form.notifyIcon2->icon()));
    EXPECT_EQ(form.toolLogin->toolTip(), QStringLiteral("ログアウト"));
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
    EXPECT_FALSE(form.pnlProcessing->isVisible());
    EXPECT_TRUE(g_bCMenuClickEnabled);
    // The session the service handed out is the one the controller keeps.
    EXPECT_EQ(form.pstrSession_id, s.sim.sessionId(kTel));
    EXPECT_EQ(form.pstrLogin_id, s.sim.loginId(kTel));
    // The account's settings file and the status bar.
    EXPECT_TRUE(
        QFile::exists(s.world.env.dataDir() + QStringLiteral("/Tessela for Kestrel/") + kTel + QStringLiteral(".xml")));
    // The expected text is derived from the setting just loaded, so the check holds for either
    // value of it.
    EXPECT_EQ(form.statusBarPanels[1]->text(), form.xmlData.nUpdateAutomaticOperation == 1
                                                   ? QStringLiteral(" 自動更新: ON")
                                                   : QStringLiteral(" 自動更新: OFF"));
    // Nothing asked to save: nothing saved.
    EXPECT_EQ(registryText("Body"), QString());

    EXPECT_EQ(registryText("SSLFlag"), QStringLiteral("true"));
    EXPECT_EQ(registryText("PortNo"), QStringLiteral("443"));

    // A later login with the other choice in the account's settings leaves the stored choice alone.
    form.xmlData.bAccountSSL = false;
    // Written to the account's file as well, so that the changed choice still holds if the next
    // login reads the settings anew.
    ASSERT_TRUE(form.xmlData.Kestrel_XmlWrite());
    s.answerLogin(kTel, kPassword);
    // The same number is entered again, so this login meets the account settings changed above.
    // The stored values must still be those of the first login, although bAccountSSL is now false.
    form.mnuF_AnotherLogin_Click();
    ASSERT_TRUE(form.blnIsLogIn);
    EXPECT_FALSE(form.xmlData.bAccountSSL);
    EXPECT_EQ(registryText("SSLFlag"), QStringLiteral("true"));
    EXPECT_EQ(registryText("PortNo"), QStringLiteral("443"));
}

// One LoginRepeat call uses up both queued answers: the wrong password is refused, the dialog
// opens a second time, and Cancel ends the loop.
TEST(SessionLogin, RefusalShowsTheDialogAgainWithWhatWasTyped)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    s.answerLogin(kTel, QStringLiteral("wrong-one"), true, false);
    s.answerCancel();

    s.form.LoginRepeat();

    ASSERT_EQ(s.dialogs.size(), 2u);
    // An entry of dialogs holds what the dialog showed when it opened, not what was answered. The
    // second entry therefore proves what the refused attempt handed back.
    EXPECT_EQ(s.dialogs[1].telNo, kTel);
    EXPECT_EQ(s.dialogs[1].password, QStringLiteral("wrong-one"));
    EXPECT_TRUE(s.dialogs[1].tel);
    // The password text comes back although its box is off, so the refill rests on what was typed
    // and not on a saved login.
    EXPECT_FALSE(s.dialogs[1].pwd);
    EXPECT_EQ(s.boxesWith(QStringLiteral("指定された電話番号、またはパスワードは登録されていません。")), 1);
    EXPECT_EQ(s.world.boxes.last().owner, &s.form) << "the refusal belongs to the main window";
    EXPECT_FALSE(s.form.blnIsLogIn);
    EXPECT_FALSE(s.form.CheckArrivedMailTmr->isActive());
    EXPECT_TRUE(g_bCMenuClickEnabled);
    // Only an accepted login stores the SSL choice.
    EXPECT_FALSE(registryHas("SSLFlag"));
    EXPECT_FALSE(registryHas("PortNo"));
}

// The attempt runs inside one blocking LoginRepeat call on the manual clock. The test can act
// during the waits only through the clock's event hook, which here both observes the panel and
// clicks the link.
TEST(SessionLogin, UnansweredLoginIsRetriedAfterWaitsUntilTheStopLinkEndsTheAttempt)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    // Far more failures than the attempt can use up, so that only the stop link can end the
    // retries.
    ASSERT_TRUE(s.sim.failNext(1000, SimFailMode::Http500, QStringLiteral("/ts/login")));
    s.answerLogin(kTel, kPassword);
    s.answerCancel();

    Form1& form = s.form;
    QStringList panelTexts;
    bool linkShown = false;
    bool clicked = false;
    s.world.clock.onProcessEvents = [&] {
        // The hook runs many times during a wait; each text is kept once, whatever the number of
        // calls.
        if (!panelTexts.contains(form.lblMsg->text()))
            panelTexts << form.lblMsg->text();
        // isVisibleTo asks whether the link would show if the panel did, so the result does not
        // depend on the main window being on screen. The value is latched because the link may be
        // hidden again by the end.
        linkShown = linkShown || form.lklEnd->isVisibleTo(form.pnlProcessing);
        // In the middle of the third wait the user stops the retries.
        if (!clicked && s.world.clock.sleptMilliseconds() > 50000) {
            clicked = true;
            // The click only asks for the end: the running wait is finished and one more request
            // follows, which makes four requests, the first one and one after each of the three
            // waits.
            form.lklEnd_LinkClicked();
        }
    };
    const QDateTime start = s.world.clock.now();

    form.LoginRepeat();

    EXPECT_TRUE(clicked);
    EXPECT_TRUE(linkShown);
    EXPECT_TRUE(panelTexts.contains(QStringLiteral("ログイン中です。しばらくお待ちください．．．")));
    EXPECT_TRUE(panelTexts.contains(QStringLiteral("ログインを中断しています（数分かかる場合があります）．．．")));
    // Three waits of a little over 20 seconds; after the third the request was made once more and failed.
    EXPECT_EQ(s.requests(QStringLiteral("/ts/login")), 4);
    const qint64 waited = start.secsTo(s.world.clock.now());
    // The bounds are 60 and 75 seconds of manual time. A click that cut the third wait short would
    // give about 50 and fail here; a fourth wait would give over 80.
    EXPECT_GE(waited, 3 * 20);
    EXPECT_LT(waited, 3 * 25);
    // The attempt answered -1: the dialog came back with the typed values, and Cancel ended the series.
    ASSERT_EQ(s.dialogs.size(), 2u);
    EXPECT_EQ(s.dialogs[1].telNo, kTel);
    EXPECT_EQ(s.dialogs[1].password, kPassword);
    EXPECT_FALSE(form.blnIsLogIn);
    EXPECT_FALSE(form.pnlProcessing->isVisible());
}

// Only the first request fails, and the click comes at the first processing of events. The request
// made after that wait is answered, and an accepted login counts although the user had asked to
// stop.
TEST(SessionLogin, AnsweredRequestAfterTheStopLinkStillLogsIn)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.sim.failNext(1, SimFailMode::Http500, QStringLiteral("/ts/login")));
    s.answerLogin(kTel, kPassword);
    bool clicked = false;
    s.world.clock.onProcessEvents = [&] {
        if (!clicked) {
            clicked = true;
            s.form.lklEnd_LinkClicked();
        }
    };

    s.form.LoginRepeat();

    EXPECT_TRUE(clicked);
    EXPECT_TRUE(s.form.blnIsLogIn);
    // One dialog only: the accepted request must not be treated as an ended attempt, which would
    // ask for the login again.
    EXPECT_EQ(s.dialogs.size(), 1u);
}

// Here the service has already opened a session when the client turns the login down, so each
// refusal must also send a logout. Otherwise the account would keep a session that no client uses.
TEST(SessionLogin, RefusalsAfterTheServiceAcceptedLogTheSessionOutWithTheirMessage)
{
    const struct
    {
        const char* name;
        QJsonObject account;
        // Left empty when the case does not depend on the service's clock; the simulator's own
        // time then stays as it is.
        QString updTime;
        QString message;
    } cases[] = {
        {"suspended",
         {{"suspended", true}},
         {},
         QStringLiteral("メンテナンス等の理由によりサービスが中断されているためログインできません。\n"
                        "しばらくたってからログインしてください。")},
        {"time limit passed",
         {{"limit", "2026/11/30"}},
         QStringLiteral("2026/12/01 10:00:00"),
         QStringLiteral("利用期限が切れているためログインできません。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world, so the counts of dialogs, boxes and logout requests below
        // belong to this case alone.
        SessionWorld s;
        ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
        ASSERT_TRUE(s.sim.addAccount(kTel, kPassword, c.account));
        if (!c.updTime.isEmpty()) {
            // Puts the service's day at 2026/12/01, one day after the limit of 2026/11/30,
            // whatever the date of the machine running the test.
            ASSERT_TRUE(s.sim.setEnv({{"UpdTime", c.updTime}}));
        }
        s.answerLogin(kTel, kPassword);
        s.answerCancel();

        s.form.LoginRepeat();

        EXPECT_EQ(s.boxesWith(c.message), 1);
        const auto& box = *std::find_if(s.world.boxes.shown().begin(), s.world.boxes.shown().end(),
                                        [&](const auto& b) { return b.text == c.message; });
        EXPECT_EQ(box.caption, QStringLiteral("Tessela"));
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_FALSE(s.form.blnIsLogIn);
        // The refusal leads back to the dialog, where the queued Cancel ends the series.
        EXPECT_EQ(s.dialogs.size(), 2u);
        // The service's session was ended, not left open.
        EXPECT_EQ(s.requests(QStringLiteral("/ts/logout")), 1);
        EXPECT_TRUE(s.sim.account(kTel).value(QStringLiteral("session")).isNull());
        EXPECT_FALSE(s.form.CheckArrivedMailTmr->isActive());
    }
}

// The folder is needed only once the service has accepted the login, so a failure at this point
// has to undo a session that is already open.
TEST(SessionLogin, AccountFolderThatCannotBeMadeEndsTheLoginAndTheServicesSession)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    // A file where the account's folder belongs.
    ASSERT_TRUE(QDir().mkpath(XmlCls::GetDataFolderNameDef()));
    // A directory cannot be made under a name that a plain file already has, so this fails
    // whatever rights the test runs with.
    QFile blocker(XmlCls::GetDataFolderNameDef() + QStringLiteral("/") + kTel);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    s.answerLogin(kTel, kPassword);
    s.answerCancel();

    s.form.LoginRepeat();

    EXPECT_EQ(s.boxesWith(QStringLiteral("データ保存フォルダを作成できないためログインできません。\n"
                                         "データ保存フォルダの場所と書き込み権限、ディスクの空き容量を確認してください。")),
              1);
    EXPECT_FALSE(s.form.blnIsLogIn);
    EXPECT_EQ(s.requests(QStringLiteral("/ts/logout")), 1);
    EXPECT_TRUE(s.sim.account(kTel).value(QStringLiteral("session")).isNull());
    EXPECT_FALSE(s.form.CheckArrivedMailTmr->isActive());
    // The login must not clear its way by removing or replacing the user's file.
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}

// The limit is compared by day and its own day still counts: 2026/12/01 23:59:59 against
// 2026/12/01 is allowed. A comparison with midnight at the start of that day would refuse it.
TEST(SessionLogin, LimitOnTheServicesOwnDayStillLogsIn)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword, {{"limit", "2026/12/01"}, {"service_point", 300}}));
    ASSERT_TRUE(s.sim.setEnv({{"UpdTime", "2026/12/01 23:59:59"}}));
    ASSERT_TRUE(s.logIn());
    EXPECT_EQ(s.form.lblTimeLimit->text(), QStringLiteral("2026/12/01"));
    EXPECT_EQ(s.form.lblPoint->text(), QStringLiteral("300"));
    EXPECT_EQ(s.form.lblPoint->palette().color(QPalette::Window), QColor(255, 128, 128));
}

// Runs two forms one after the other on the same stored data: the first saves the login, the
// second stands for the next program start.
TEST(SessionLogin, SavedLoginLogsInAutomaticallyOnlyOncePerRun)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.sim.addAccount(kOtherTel, kOtherPassword));
    // What an earlier run saved with all boxes set.
    s.answerLogin(kTel, kPassword, true, true, true);
    ASSERT_TRUE(s.logIn(kTel, kPassword) || s.form.blnIsLogIn);
    s.form.mnuF_Logout_Click();
    ASSERT_FALSE(s.form.blnIsLogIn);
    s.dialogs.clear();
    // Both lists start empty for the new run: a leftover answer could be given to a later dialog,
    // and old entries would spoil the counts below.
    s.answers.clear();

    // A new run: the start-up login uses the saved login without the dialog.
    s.world.form = std::make_unique<Form1>();
    Form1& form = *s.world.form;
    // The service address belongs to the form's own httpCov, so the new form has to be pointed at
    // the simulator before it logs in.
    form.httpCov.SetHttpDomainName(ServiceBase());
    // No answer is queued, so this can succeed only by way of the saved login.
    form.LoginRepeat();
    ASSERT_TRUE(form.blnIsLogIn);
    EXPECT_TRUE(s.dialogs.empty());
    const QString firstSession = s.sim.sessionId(kTel);
    EXPECT_FALSE(firstSession.isEmpty());

    // "別の電話番号でログイン(&L)": the dialog, filled from the saved login with all four boxes set; logging in as
    // another number ends the first number's session.
    s.answerLogin(kOtherTel, kOtherPassword, true, true, true);
    // The saved login for kTel still has automatic login set, yet the dialog must open: the
    // automatic way is used up after the first login of the run.
    form.mnuF_AnotherLogin_Click();
    ASSERT_EQ(s.dialogs.size(), 1u);
    EXPECT_EQ(s.dialogs[0].telNo, kTel);
    EXPECT_EQ(s.dialogs[0].password, kPassword);
    EXPECT_TRUE(s.dialogs[0].tel && s.dialogs[0].pwd && s.dialogs[0].autoLogin && s.dialogs[0].msgPwd);
    ASSERT_TRUE(form.blnIsLogIn);
    EXPECT_EQ(form.lblLoginTelNo->text(), kOtherTel + QStringLiteral("(オンライン)"));
    EXPECT_TRUE(s.sim.account(kTel).value(QStringLiteral("session")).isNull());
    EXPECT_FALSE(s.sim.sessionId(kOtherTel).isEmpty());
}

// The same tool button serves both ways: it logs in while logged out, and logs out while logged
// in.
TEST(SessionLogin, LoginButtonOfTheToolBarAndTheLogoutCommand)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    Form1& form = s.form;
    s.answerLogin(kTel, kPassword);
    form.toolBarMenu_ButtonClick(form.toolButtons[0]);
    ASSERT_TRUE(form.blnIsLogIn);

    // A fax waits: Cancel on the question leaves the user logged in and polling.
    QString sendPath;
    // The folder is read from the stored settings, so the file lands where the form looks for
    // waiting faxes.
    ASSERT_TRUE(RegCls::ReadQueryValue(QStringLiteral("SendPath"), sendPath));
    const QString waiting = sendPath;
    ASSERT_TRUE(QDir().mkpath(waiting));
    ASSERT_TRUE(writeFile(waiting + QStringLiteral("/MLSF20261201_0311112222.tif"), "II*\0"));
    // Guards the steps that follow: without a counted fax no question would be asked, and the
    // queued Cancel would answer nothing.
    ASSERT_GT(form.GetCountWaitSendFax(), 0);
    // The answer is queued before the click because the question is asked and answered inside the
    // button's handler.
    s.world.boxes.answer(MsgResult::Cancel);
    form.toolBarMenu_ButtonClick(form.toolButtons[0]);
    EXPECT_TRUE(form.blnIsLogIn);
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
    EXPECT_EQ(s.world.boxes.last().text, QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"));
    EXPECT_EQ(s.world.boxes.last().buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(s.world.boxes.last().owner, &form);

    // No: logged out, the fax kept.
    s.world.boxes.answer(MsgResult::No);
    form.toolBarMenu_ButtonClick(form.toolButtons[0]);
    EXPECT_FALSE(form.blnIsLogIn);
    EXPECT_FALSE(form.CheckArrivedMailTmr->isActive());
    EXPECT_TRUE(QFile::exists(waiting + QStringLiteral("/MLSF20261201_0311112222.tif")));
    EXPECT_EQ(form.toolLogin->toolTip(), QStringLiteral("ログイン"));
    EXPECT_EQ(form.lblLoginTelNo->text(), QStringLiteral("ログアウト"));
    // Limit, points and both status panels return to their logged-out texts, so nothing of the
    // last account stays on screen.
    EXPECT_EQ(form.lblTimeLimit->text(), QStringLiteral("----/--/--"));
    EXPECT_EQ(form.lblPoint->text(), QStringLiteral("0"));
    EXPECT_EQ(form.statusBarPanels[1]->text(), QStringLiteral(" 自動更新: OFF"));
    EXPECT_EQ(form.statusBarPanels[2]->text(), QStringLiteral(" 自動FAX印刷: OFF"));
    EXPECT_TRUE(sameIcon(form.notifyIcon->icon(), form.notifyIcon1->icon()));
    EXPECT_TRUE(form.pstrSession_id.isEmpty());
    EXPECT_TRUE(s.sim.account(kTel).value(QStringLiteral("session")).isNull());
    EXPECT_TRUE(g_bCMenuClickEnabled);
}

// The order matters here: the dialog for the new number is answered first, then the question about
// the waiting fax, and only after that would any request go out. Cancel at the question must leave
// the first login untouched.
TEST(SessionLogin, CancelAtTheLogoutQuestionCancelsTheLoginAsAnotherNumber)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.sim.addAccount(kOtherTel, kOtherPassword));
    ASSERT_TRUE(s.logIn());
    Form1& form = s.form;
    const QString session = s.sim.sessionId(kTel);
    ASSERT_FALSE(session.isEmpty());
    QString sendPath;
    ASSERT_TRUE(RegCls::ReadQueryValue(QStringLiteral("SendPath"), sendPath));
    ASSERT_TRUE(QDir().mkpath(sendPath));
    ASSERT_TRUE(writeFile(sendPath + QStringLiteral("/MLSF20261201_0311112222.tif"), "II*\0"));
    // Drops the requests of the first login, so that the empty lists checked at the end speak only
    // for the cancelled one.
    ASSERT_TRUE(s.sim.clearReceived());
    s.world.boxes.clear();

    s.answerLogin(kOtherTel, kOtherPassword);
    s.world.boxes.answer(MsgResult::Cancel);
    form.mnuF_AnotherLogin_Click();

    // One dialog comes from logIn and one from the command. A third would mean that Cancel was
    // taken for a failed login and the dialog offered again.
    EXPECT_EQ(s.dialogs.size(), 2u) << "the cancelled login is not offered again";
    ASSERT_EQ(s.world.boxes.shown().size(), 1u);
    EXPECT_EQ(s.world.boxes.last().text, QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"));
    // The first number is still logged in, polling, with its session open at the service.
    EXPECT_TRUE(form.blnIsLogIn);
    EXPECT_TRUE(form.blnIsOnline);
    EXPECT_EQ(form.pstrMsgTelNo, kTel);
    // Compared with the session noted before, on the client and at the service, because a quiet
    // logout and new login would also leave blnIsLogIn true.
    EXPECT_EQ(form.pstrSession_id, session);
    EXPECT_EQ(s.sim.sessionId(kTel), session);
    EXPECT_TRUE(s.sim.sessionId(kOtherTel).isEmpty());
    EXPECT_TRUE(s.sim.received(QStringLiteral("/ts/login")).isEmpty());
    EXPECT_TRUE(s.sim.received(QStringLiteral("/ts/logout")).isEmpty());
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
    EXPECT_EQ(form.lblLoginTelNo->text(), kTel + QStringLiteral("(オンライン)"));
    EXPECT_TRUE(QFile::exists(sendPath + QStringLiteral("/MLSF20261201_0311112222.tif")));
    EXPECT_TRUE(g_bCMenuClickEnabled);
    EXPECT_TRUE(form.toolBarMenu->isEnabled());
    EXPECT_FALSE(form.pnlProcessing->isVisible());
}

TEST(SessionLogin, ExitQuestionCancelKeepsPollingAndPowerQueriesAreGranted)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.logIn());
    Form1& form = s.form;
    QString sendPath;
    ASSERT_TRUE(RegCls::ReadQueryValue(QStringLiteral("SendPath"), sendPath));
    ASSERT_TRUE(writeFile(sendPath + QStringLiteral("/MLSF20261201_0311112222.tif"), "II*\0"));

    s.world.boxes.answer(MsgResult::Cancel);
    form.AppEndMnuItm_Click();
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
    EXPECT_TRUE(form.blnIsLogIn);
    // The flag must stay false, because a cancelled exit leaves the program running.
    EXPECT_FALSE(g_bUnLoad);

    // Both messages have to be answered with 1 even while a fax waits, and answering them must not
    // log the user out.
    EXPECT_EQ(form.WndProc(0x218, 0, 0), 1);
    EXPECT_EQ(form.WndProc(17, 0, 0), 1);
    EXPECT_TRUE(form.blnIsLogIn);
}

// The boxes form a chain: automatic login needs the message password, that needs the password, and
// that needs the number. Setting a box sets those it needs, and clearing one clears those that
// need it.
TEST(SessionLoginDialog, CheckBoxCouplingAndValidation)
{
    // Only the form's world is needed, with its recorded message boxes; the dialog is checked
    // without a service.
    Form1World world;
    LoginFrm dialog;
    struct Step
    {
        QCheckBox* box;
        bool checked;
        // chkTel, chkPwd, chkMsgPwd, chkAutoLogin afterwards
        std::array<bool, 4> after;
    };
    // The steps run in order on one dialog, each starting from the state the last one left. From
    // all four set, clearing chkPwd keeps only chkTel, which is also the state the accepted login
    // below starts from.
    const std::vector<Step> steps = {
        {dialog.chkAutoLogin, true, {true, true, true, true}}, {dialog.chkTel, false, {false, false, false, false}},
        {dialog.chkPwd, true, {true, true, false, false}},     {dialog.chkMsgPwd, true, {true, true, true, false}},
        {dialog.chkAutoLogin, true, {true, true, true, true}}, {dialog.chkMsgPwd, false, {true, true, false, false}},
        {dialog.chkAutoLogin, true, {true, true, true, true}}, {dialog.chkPwd, false, {true, false, false, false}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // setChecked emits toggled but not clicked, so the coupling must follow the change of
        // state and not the mouse click.
        steps[i].box->setChecked(steps[i].checked);
        const std::array<bool, 4> now = {dialog.chkTel->isChecked(), dialog.chkPwd->isChecked(),
                                         dialog.chkMsgPwd->isChecked(), dialog.chkAutoLogin->isChecked()};
        EXPECT_EQ(now, steps[i].after);
    }

    // Blank entries are refused with their message; nothing is taken over.
    dialog.UserIdTxt->setText(QStringLiteral("   "));
    dialog.PasswordTxt->setText(QStringLiteral("pw"));
    dialog.LoginBtn_Click();
    EXPECT_EQ(world.boxes.last().text, QStringLiteral("「Kestrel」電話番号を入力してください。"));
    EXPECT_EQ(world.boxes.last().caption, QStringLiteral("Tessela"));
    EXPECT_EQ(world.boxes.last().icon, MsgIcon::Warning);
    EXPECT_EQ(world.boxes.last().owner, &dialog);
    dialog.UserIdTxt->setText(QStringLiteral(" 0312345678 "));
    dialog.PasswordTxt->setText(QStringLiteral(" "));
    dialog.LoginBtn_Click();
    EXPECT_EQ(world.boxes.last().text, QStringLiteral("「Kestrel」パスワードを入力してください。"));
    // The number was valid this time, yet the field is still empty: values are taken over only
    // when both entries pass.
    EXPECT_TRUE(dialog.pstrMsgTelNo.isEmpty());

    // Accepted: trimmed values and the boxes in the public fields.
    dialog.PasswordTxt->setText(QStringLiteral(" pw 1 "));
    dialog.LoginBtn_Click();
    EXPECT_EQ(dialog.pstrMsgTelNo, QStringLiteral("0312345678"));
    EXPECT_EQ(dialog.pstrPWD, QStringLiteral("pw 1"));
    // These two follow from the last step of the table, which left chkTel set and chkPwd cleared.
    EXPECT_TRUE(dialog.bSaveMsgTelNo);
    EXPECT_FALSE(dialog.bSavePWD);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The limits of the boxes, the hidden message password.
    EXPECT_EQ(dialog.UserIdTxt->maxLength(), 13);
    EXPECT_EQ(dialog.PasswordTxt->maxLength(), 16);
    EXPECT_EQ(dialog.PasswordTxt->echoMode(), QLineEdit::Password);
    // The dialog has not been shown, so isVisible would be false for every control. isHidden is
    // true only for those hidden on purpose.
    EXPECT_TRUE(dialog.txtMsgPWD->isHidden());
    EXPECT_TRUE(dialog.chkMsgPwd->isHidden());

    // Cancel empties the three texts; without the dialog (automatic login) the answer is true.
    dialog.CancelBtn_Click();
    EXPECT_TRUE(dialog.pstrMsgTelNo.isEmpty());
    EXPECT_TRUE(dialog.pstrPWD.isEmpty());
    EXPECT_TRUE(dialog.ShowLoginFrm(false));
}
