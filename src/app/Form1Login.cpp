// The login sequence with its automatic login and retries, the login and logout requests, and the logout.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "app/LoginFrm.h"
#include "dialogs/Announcement.h"
#include "dialogs/FolderMove.h"
#include "dialogs/MainWindowImages.h"
#include "fax/PollingPause.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/RegCls.h"
#include "foundation/XmlChangePlace.h"
#include "foundation/XmlPaths.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <exception>

namespace KestrelApp {

namespace {

constexpr int kLoginRetryWaitSeconds = 20;

QString what(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

void warn(QObject* owner, const QString& text)
{
    Platform::MessageBox::ask(owner, text, QStringLiteral("Tessela"), Platform::MsgIcon::Warning,
                              Platform::MsgButtons::Ok);
}

// The service's texts are CP932 bytes; what is sent to it goes through toCp932 in the same way.
QString fromService(const QByteArray& text)
{
    return Platform::fromCp932(text);
}

} // namespace

void Form1::LoginRepeat()
{
    Form1Log::Start("LoginRepeat");
    int count = 0;
    int result = -1;
    do {
        result = Login(count);
    } while (result == -1 && !g_bUnLoad);
    if (result == 1 && !g_bUnLoad)
        UpdateLogIn(true, true);
    Form1Log::End("LoginRepeat");
}

int Form1::Login(int& nCount)
{
    int result = -1;
    bool showDialog = true;
    Form1Log::Start("Login");
    LoginFrm dialog(this);
    const QString loggingIn = QStringLiteral("ログイン中です。しばらくお待ちください．．．");

    try {
        // What the dialog starts with.
        if (nCount == 0) {
            QString telNo;
            QString password;
            QString msgPassword;
            // Reading the saved password waits for the secret store and lets events through: the gate is closed
            // for it, so no command (a second login among them) runs inside this one. The dialog is modal itself.
            const bool gateWasOpen = g_bCMenuClickEnabled;
            if (gateWasOpen)
                ClickingEnabled(false, false);
            showDialog = ReadAutoLoginInfo(telNo, password, msgPassword);
            if (gateWasOpen && !g_bUnLoad)
                ClickingEnabled(true, true);
            dialog.pstrMsgTelNo = telNo;
            dialog.pstrPWD = password;
            dialog.pstrMsgPWD = msgPassword;
            if (!showDialog) {
                dialog.bSaveMsgTelNo = dialog.bSavePWD = dialog.bSaveMsgPWD = dialog.bAutoLogin = true;
            } else {
                dialog.bSaveMsgTelNo = !telNo.isEmpty();
                dialog.bSavePWD = !password.isEmpty();
                dialog.bSaveMsgPWD = !msgPassword.isEmpty();
            }
            // The automatic login is used once per run, at start-up.
            if (bAutoLoginRun)
                bAutoLoginRun = false;
            else
                showDialog = true;
            // Without a password (the secret store did not give it) an automatic login could only be refused.
            if (password.isEmpty())
                showDialog = true;
        } else {
            dialog.pstrMsgTelNo = pstrMsgTelNo;
            dialog.pstrPWD = pstrPwd;
            dialog.pstrMsgPWD = pstrMsgPwd;
            dialog.bSaveMsgTelNo = bSaveMsgTelNo;
            dialog.bSavePWD = bSavePwd;
            dialog.bSaveMsgPWD = bSaveMsgPwd;
            dialog.bAutoLogin = bAutoLogin;
        }

        // Over the adapter's status window the dialog stands in the middle of the screen.
        ++nCount;
        if (IsShowStatusFrm()) {
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                dialog.adjustSize();
                QRect frame = dialog.frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                dialog.move(frame.topLeft());
            }
        }

        // The program began to end while the store was read: no dialog, no login.
        bool proceed = !g_bUnLoad && dialog.ShowLoginFrm(showDialog);
        if (proceed) {
            // Another number: the current one is logged out first. Cancel at the logout's question about
            // waiting faxes cancels this login too: the current session goes on as it was.
            ClickingEnabled(false, false);
            if (blnIsLogIn)
                LogoutWhileGateClosed();
            proceed = !blnIsLogIn;
        }
        if (!proceed) {
            result = 0;
            // The dialog closed on nothing: a screen reader is told the window is logged out and how to log in.
            if (!blnIsLogIn)
                Announce(this, QStringLiteral("ログアウトしています。") + FolderNameLbl->text().trimmed() +
                                   FolderNameLbl->accessibleDescription());
        } else {
            ShowProcessingMsg(loggingIn, false);
            nSelFolder = SEL_FOLDER::Non;
            pstrMsgTelNo = dialog.pstrMsgTelNo;
            pstrPwd = dialog.pstrPWD;
            pstrMsgPwd = dialog.pstrMsgPWD;
            bSaveMsgTelNo = dialog.bSaveMsgTelNo;
            bSavePwd = dialog.bSavePWD;
            bSaveMsgPwd = dialog.bSaveMsgPWD;
            bAutoLogin = dialog.bAutoLogin;
            bLoginExit = false;

            // Until the service answers, or the user stops the retries.
            bool accepted = false;
            bool answered = false;
            for (;;) {
                answered = HttpLogin(accepted);
                if (answered || bLoginExit)
                    break;
                ShowProcessingMsg(loggingIn, true);
                CommonFuncCls().SleepSet(kLoginRetryWaitSeconds);
            }

            if (answered && accepted) {
                result = LoginAccepted(showDialog);
            }
        }
        HideProcessingMsg();

        // The SSL choice of the first successful login is kept.
        if (result == 1 && regData->pstrSSLFlag.isEmpty()) {
            const bool ssl = xmlData.bAccountSSL;
            const QString flag = ssl ? QStringLiteral("true") : QStringLiteral("false");
            const QString port = ssl ? QStringLiteral("443") : QStringLiteral("80");
            regData->WriteValue(QLatin1String(RegValue::SSLFlag), flag);
            regData->WriteValue(QLatin1String(RegValue::PortNo), port);
            regData->pstrSSLFlag = flag;
            regData->bSSLFlag = ssl;
            regData->nPortNo = port.toInt();
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("Login"), what(e));
    }

    if (result == 1) {
        blnIsLogIn = true;
        blnIsOnline = true;
        if (!g_bUnLoad && GetCountWaitSendFax() > 0) {
            const auto answer = Platform::MessageBox::ask(
                QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"), QStringLiteral("Tessela"),
                Platform::MsgIcon::Question, Platform::MsgButtons::YesNo);
            if (answer == Platform::MsgResult::Yes)
                SendFaxFolderDelete();
            else
                UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
        }
        // Once the end has begun, polling stays stopped.
        if (!g_bUnLoad)
            CheckArrivedMailTmr->start();
        const QDateTime now = Platform::Clock::current().now();
        dtLastNewArrived = dtLastUserInfo = dtLastFaxSend = dtCheckArrivedMailTmrStop = dtLastLogin = now;
        bLastNewArrived = bLastUserInfo = bLastUpdateServerFolder = bLastHttpLogin = true;
        bCheckArrivedMailTmrFlg = false;
        bReLoginInfo = false;
    }

    ClickingEnabled(true, true);
    Form1Log::End("Login");
    return result;
}

// Opens the gate just for the logout handler, which refuses to run with it closed, and closes it
// again because the login is still under way. The user can cancel inside the handler, so a caller
// that depends on the logout has to look at blnIsLogIn afterwards.
void Form1::LogoutWhileGateClosed()
{
    g_bCMenuClickEnabled = true;
    mnuF_Logout_Click();
    ClickingEnabled(false, false);
}

// Prepares the account after the service has accepted the login; 1 completes it and -1 leads back
// to the dialog. The service's session is already open here, so each check that refuses the login
// logs out before it shows its message.
int Form1::LoginAccepted(bool bShowDialog)
{
    ChangePlaceofXml(xmlData, pstrMsgTelNo, *regData);
    nSelFolder = SEL_FOLDER::MSMessage;
    toolLogin->setIcon(MainWindowImages::toolLogout());
    toolLogin->setToolTip(QStringLiteral("ログアウト"));

    // The account's own settings and folders.
    xmlData.pstrAdapterTempDir = GetAdapterTempDir();
    // The settings file belongs to the number, so its name has to be set before the read. The
    // automatic-download folder used further down comes from the settings read here.
    xmlData.SetXmlFileName(XmlPaths::accountSettingsFile(pstrMsgTelNo));
    xmlData.Kestrel_XmlRead(*regData);
    // Without its folders the account could lose what it receives and sends, so the login does not complete.
    if (!CreateLocalFolder()) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("Login"), QStringLiteral("the local folders cannot be made"));
        LogoutWhileGateClosed();
        warn(this, QStringLiteral("データ保存フォルダを作成できないためログインできません。\n"
                                  "データ保存フォルダの場所と書き込み権限、ディスクの空き容量を確認してください。"));
        return -1;
    }
    // A move of the automatic-download folder that was cut off leaves its staging copy beside the folder.
    FolderMove::RemoveStagingLeftovers(GetAutoDownloadUserDir(xmlData.pstrAutoDownloadFolderName));

    httpCov.CheckEnvironInfomation();

    // Two different failures: false means that the service could not be reached, while bResultFlg,
    // looked at only after a successful call, tells whether the service is open for use.
    if (!httpCov.CheckNewArrivedMail()) {
        LogoutWhileGateClosed();
        warn(this, QStringLiteral("Kestrelサーバーに接続できません。ネットワークを確認し、再度ログインしてください。"));
        return -1;
    }
    if (!httpCov.bResultFlg) {
        LogoutWhileGateClosed();
        warn(this, QStringLiteral("メンテナンス等の理由によりサービスが中断されているためログインできません。\n"
                                  "しばらくたってからログインしてください。"));
        return -1;
    }

    // If this request fails, the login goes on without the limit check and the panel keeps its
    // texts. The limit's own day still counts: a limit equal to the service's day leaves 1 day and
    // passes, one a day earlier leaves 0 and is refused. A date that cannot be read does not block
    // the login.
    if (httpCov.CheckUserInfomation(Platform::toCp932(pstrSession_id))) {
        if (checkTimeLimit()) {
            LogoutWhileGateClosed();
            warn(this, QStringLiteral("利用期限が切れているためログインできません。"));
            return -1;
        }
        setUserInfomatinDisp();
    }

    // The lists are cleared with their old counts, so the counts may be set to 0 only afterwards.
    // The refresh below then starts from empty lists.
    httpCov.stFaxList.clear(httpCov.nFaxListCnt);
    httpCov.stSendList.clear(httpCov.nSendListCnt);
    httpCov.stMsgList.clear(httpCov.nMsgListCnt);
    httpCov.nFaxListCnt = httpCov.nSendListCnt = httpCov.nMsgListCnt = 0;
    const int result = UpdateServerFolderInfo(1) ? 1 : -1;

    // An automatic login leaves the saved login as it was.
    if (bShowDialog)
        WriteAutoLoginInfo();

    SetFaxAdapterEnabled(true);
    setStatusAutoInfo(true);
    UpdateUnReadCount(SEL_FOLDER::RecvFax);
    return result;
}

// The return value tells whether the service answered, bResult whether it accepted the login.
// Login repeats the request only when there was no answer; a refusal is an answer and goes back to
// the dialog. An exception from httpCov.Login counts as no answer.
bool Form1::HttpLogin(bool& bResult)
{
    bResult = false;
    bool answered = false;
    Form1Log::Start("HttpLogin");
    try {
        answered = httpCov.Login(Platform::toCp932(pstrMsgTelNo), Platform::toCp932(pstrPwd),
                                 Platform::toCp932(pstrMsgPwd), this, bResult);
        if (answered && bResult) {
            pstrAccountId = fromService(httpCov.szAccountId);
            pstrPassword = fromService(httpCov.szPassword);
            pstrLogin_id = fromService(httpCov.szLogin_id);
            pstrSession_id = fromService(httpCov.szSession_id);
            pstrKs_telnumber = fromService(httpCov.szTelNumber);
            // A good login must not start a folder refresh from inside the login.
            const bool previous = bLastUpdateServerFolder;
            // SetConnectionStatus fetches the folders again only while this flag is false, so it
            // is held true for the call and then put back.
            bLastUpdateServerFolder = true;
            SetConnectionStatus(true, QStringLiteral("HttpLogin"),
                                QStringLiteral("Kestrelメールサーバーへの接続に成功しました。"));
            bLastUpdateServerFolder = previous;
        } else if (!answered) {
            SetConnectionStatus(false, QStringLiteral("HttpLogin"),
                                QStringLiteral("Kestrelサーバーに接続できませんでした。[001]"));
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("HttpLogin"), what(e));
    }
    Form1Log::End("HttpLogin");
    return answered;
}

// The key is cleared only when the service took the logout. The result is false only after an
// exception; a logout the service did not take still gives true.
bool Form1::HttpLogout()
{
    try {
        if (httpCov.Logout(Platform::toCp932(pstrLogin_id), Platform::toCp932(pstrCurLoginOneTimeKey)))
            pstrCurLoginOneTimeKey.clear();
        return true;
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("HttpLogout"), what(e));
        return false;
    }
}

// The timer stops first, so no mail check starts during the logout. The request comes before the
// clearing because it needs pstrLogin_id. Its result is not looked at: the session ends here even
// when the service cannot be reached.
bool Form1::Logout()
{
    CheckArrivedMailTmr->stop();
    HttpLogout();
    ClickingEnabled(false, false);
    SetInfoVisible(false);
    pstrAccountId.clear();
    pstrPassword.clear();
    pstrOrgAccountId.clear();
    pstrLogin_id.clear();
    pstrSession_id.clear();
    pstrKs_telnumber.clear();
    pstrCurLocalFolder.clear();
    UpdateLogIn(false, false);
    SetFaxAdapterEnabled(false);
    setStatusAutoInfo(false);
    CloseRecvNotificationFrm();
    CloseFaxSendProgressFrm();
    CloseAlertMsgFrm();
    RemoveWebLauncher();
    ClickingEnabled(false, true);
    return true;
}

void Form1::mnuF_Logout_Click()
{
    Form1Log::Start("mnuF_Logout_Click");
    if (!g_bCMenuClickEnabled)
        return;
    if (bWaitingFaxQuestionOpen) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("mnuF_Logout_Click"),
                        QStringLiteral("the question about waiting faxes is still open"));
        return;
    }
    try {
        bool recount = false;
        if (!g_bUnLoad && GetCountWaitSendFax() > 0) {
            // A session the service ended is over whatever the answer: the question then decides only about the
            // faxes. No polling pass asks it a second time while it is open.
            const bool ended = bLogoutOfEndedSession;
            Platform::MsgResult answer = Platform::MsgResult::None;
            {
                const PollingPause pause(CheckArrivedMailTmr);
                const QScopedValueRollback<bool> open(bWaitingFaxQuestionOpen, true);
                answer = Platform::MessageBox::ask(
                    this, QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"),
                    QStringLiteral("Tessela"), Platform::MsgIcon::Question,
                    ended ? Platform::MsgButtons::YesNo : Platform::MsgButtons::YesNoCancel);
            }
            if (answer == Platform::MsgResult::Cancel && !ended)
                return;
            if (answer == Platform::MsgResult::Yes)
                SendFaxFolderDelete();
            else
                recount = true;
        }

        Logout();
        UpdateLogIn(false, false);
        if (recount)
            UpdateUnReadCount(SEL_FOLDER::WaitSendFax);

        ResetFolderTV();
        SetLocalTV();
        MailListLV->clear();
        UpdateTaskTrayIcon(-1);
        toolLogin->setIcon(MainWindowImages::toolLogin());
        toolLogin->setToolTip(QStringLiteral("ログイン"));
        QGuiApplication::clipboard()->setText(QString());
        DeleteTempFile();
        setUserInfomationClear();
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("mnuF_Logout_Click"), what(e));
        return;
    }
    Form1Log::End("mnuF_Logout_Click");
}

void Form1::LogoutEndedSession()
{
    const QScopedValueRollback<bool> ended(bLogoutOfEndedSession, true);
    mnuF_Logout_Click();
}

// The current session is not touched until the dialog has been confirmed: Login logs it out then,
// so a cancelled dialog leaves it running.
void Form1::mnuF_AnotherLogin_Click()
{
    Form1Log::Start("mnuF_AnotherLogin_Click");
    if (!g_bCMenuClickEnabled)
        return;
    LoginRepeat();
    Form1Log::End("mnuF_AnotherLogin_Click");
}

// Only raises the flag and shows the message. A request under way is not cut off; Login's loop
// sees the flag when that request returns.
void Form1::lklEnd_LinkClicked()
{
    Form1Log::Start("lklEnd_LinkClicked");
    ShowProcessingMsg(QStringLiteral("ログインを中断しています（数分かかる場合があります）．．．"), true);
    bLoginExit = true;
    Form1Log::End("lklEnd_LinkClicked");
}

} // namespace KestrelApp
