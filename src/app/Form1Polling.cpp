// The polling pass of the timer: the due work against the service's (or the user's) intervals, the new-arrival
// and account checks and the re-login.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/CommonFuncCls.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"

#include <QTimer>

#include <exception>

namespace KestrelApp {

namespace {

// Unit codes for GetTargetTime. The service's intervals in httpCov are compared in seconds, the
// user's own interval in minutes.
constexpr int kMinutes = 1;
constexpr int kSeconds = 2;
// A pass that has been "running" this long was left behind by a failure; the next tick takes over.
constexpr qint64 kStalePassMinutes = 60;

QString what(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

void warn(QObject* owner, const QString& text)
{
    Platform::MessageBox::ask(owner, text, QStringLiteral("Tessela"), Platform::MsgIcon::Warning,
                              Platform::MsgButtons::Ok);
}

// Shared by both server checks, so the log and the message box carry the same text.
const QString kSessionEnded = QStringLiteral("他のマシンでログインされたためログアウトしました。");

} // namespace

void Form1::CheckArrivedMailTmr_Elapsed()
{
    const CommonFuncCls f;
    const QString traceName = Form1Log::Name("CheckArrivedMailTmr_Elapsed");
    const QString shortName = QStringLiteral("CheckArrivedMailTmr_Elapsed");
    f.OutPutDebugLog(QString(), traceName, QStringLiteral("▽Start"), true, xmlData.nLogClass);
    CheckArrivedMailTmr->stop();

    // A pass further down the call stack is still running: this one does nothing, unless that one is stale.
    bool wasRunning = bCheckArrivedMailTmrFlg;
    const auto steps = [&]() {
        const auto now = [] { return Platform::Clock::current().now(); };
        if (bCheckArrivedMailTmrFlg) {
            f.OutPutLog(pstrMsgTelNo, shortName, QStringLiteral("タイマー処理重複"), false);
            if (f.GetTargetTime(dtCheckArrivedMailTmrStop, kMinutes) < kStalePassMinutes)
                return;
            f.OutPutLog(pstrMsgTelNo, shortName, QStringLiteral("タイマー異常による例外処理"), false);
            wasRunning = false;
            dtCheckArrivedMailTmrStop = now();
        } else {
            bCheckArrivedMailTmrFlg = true;
            dtCheckArrivedMailTmrStop = now();
        }

        if (pstrLogin_id.isEmpty() || pstrSession_id.isEmpty() || pstrKs_telnumber.isEmpty())
            return;

        bReLoginInfo = f.GetTargetTime(dtLastLogin, kSeconds) >= httpCov.nLoginInterval;
        bool newArrivalDue = false;
        if (xmlData.nIncomingInterval == 1)
            newArrivalDue = xmlData.nIncomingIntervalTime > 0 &&
                            f.GetTargetTime(dtLastNewArrived, kMinutes) >= xmlData.nIncomingIntervalTime;
        else
            newArrivalDue = f.GetTargetTime(dtLastNewArrived, kSeconds) >= httpCov.nInterval;
        const bool userInfoDue = f.GetTargetTime(dtLastUserInfo, kSeconds) >= httpCov.nInfoInterval;
        const bool faxDue = f.GetTargetTime(dtLastFaxSend, kSeconds) >= httpCov.nFaxInterval;

        // The account check; a passed time limit ends the session.
        if (userInfoDue && blnIsLogIn && HttpCheckUserInformation()) {
            dtLastUserInfo = now();
            if (checkTimeLimit()) {
                LogoutEndedSession();
                // Said only once the logout happened; otherwise the next check tries again.
                if (!blnIsLogIn)
                    warn(this, QStringLiteral("利用期限が切れたためログアウトしました。"));
                return;
            }
        }

        // Outgoing faxes and the adapter's received faxes.
        if (faxDue) {
            dtLastFaxSend = now();
            if (CheckNoSendFileInFaxFolder() && blnIsLogIn && xmlData.nFaxSendAutomaticOperation == 1 &&
                !SendFaxFolderUpload())
                return;
            if (blnIsLogIn)
                ForwardLocalRecvFax();
        }

        // New arrivals; a failed check is repeated at the next tick.
        if (newArrivalDue) {
            const int arrived = HttpCheckNewArrivedMail();
            if (arrived == 1 && xmlData.nMailIsConfirmed == 1 && xmlData.nUpdateAutomaticOperation != 1)
                UpdateTaskTrayIcon(0);
            if (arrived >= 0)
                dtLastNewArrived = now();
        }

        // The re-login before the service's session runs out.
        if (bReLoginInfo && blnIsLogIn) {
            bool accepted = false;
            if (!HttpLogin(accepted)) {
                // No answer: the old session stays in use and the next tick tries again.
                httpCov.bLogin = true;
                bReLoginInfo = false;
            } else {
                if (accepted)
                    httpCov.CheckEnvironInfomation();
                dtLastLogin = now();
            }
        }
    };

    try {
        steps();
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        f.OutPutDebugLog(pstrMsgTelNo, traceName, what(e), false, xmlData.nLogClass);
    }

    // Polling goes on while someone is logged in; a logout during the pass has ended it.
    if (blnIsLogIn && !CheckArrivedMailTmr->isActive())
        CheckArrivedMailTmr->start();
    if (!wasRunning)
        bCheckArrivedMailTmrFlg = false;
    f.OutPutDebugLog(QString(), traceName, QStringLiteral("▲End"), true, xmlData.nLogClass);
}

int Form1::HttpCheckNewArrivedMail()
{
    int result = -1;
    Form1Log::Start("HttpCheckNewArrivedMail");
    try {
        if (!httpCov.CheckNewArrivedMail()) {
            bLastNewArrived = false;
            SetConnectionStatus(false, QStringLiteral("HttpCheckNewArrivedMail"),
                                QStringLiteral("Kestrelサーバーに接続できませんでした。[002]"));
            Form1Log::End("HttpCheckNewArrivedMail");
            return -1;
        }
        bLastNewArrived = true;
        SetConnectionStatus(true, QStringLiteral("HttpCheckNewArrivedMail"),
                            QStringLiteral("新着情報の取得に成功しました。"));

        // The subscriber logged in elsewhere: this session is over.
        if (!httpCov.bSessionResult) {
            CommonFuncCls().OutPutLog(pstrMsgTelNo, QStringLiteral("Form1::HttpCheckNewArrivedMail"), kSessionEnded,
                                      false);
            LogoutEndedSession();
            if (!blnIsLogIn)
                warn(this, kSessionEnded);
            bLastHttpLogin = false;
            Form1Log::End("HttpCheckNewArrivedMail");
            return -1;
        }

        const bool fax = httpCov.bNotifyFax;
        const bool voice = httpCov.bNotifyVoice;
        const bool sendResult = httpCov.bNotifySendResult;
        if (!fax && !voice && !sendResult) {
            Form1Log::End("HttpCheckNewArrivedMail");
            return 0;
        }

        // The take-over stamps: what the next start may rely on.
        const QString stamp = Platform::Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        lLastNewArrivedMailCntUpdateTime = static_cast<quint32>(httpCov.nUpdTime);
        xmlData.nLastNewArrivedMailCntUpdateTime = httpCov.nUpdTime;
        pstrlLastNewArrivedMailCntUpdateTime = stamp;
        xmlData.pstrLastNewArrivedMailCntUpdateTime = stamp;
        xmlData.Kestrel_XmlWrite();

        if (xmlData.nUpdateAutomaticOperation == 1)
            UpdateServerFolderInfo(xmlData.nUpdateAutomaticMethod == 2 ? 2 : 1);

        if (xmlData.nMailIsConfirmed == 1)
            ShowRecvNotification(fax, voice, sendResult);

        if (!isVisible()) {
            if (fax)
                Tag = TagNewFax;
            else if (voice)
                Tag = TagNewVoice;
            else
                Tag = TagNewMail;
        }
        result = 1;
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("HttpCheckNewArrivedMail"), what(e));
    }
    Form1Log::End("HttpCheckNewArrivedMail");
    return result;
}

bool Form1::HttpCheckUserInformation()
{
    bool result = false;
    try {
        const bool answered = httpCov.CheckUserInfomation(Platform::toCp932(pstrCurLoginOneTimeKey));
        if (answered && !httpCov.bSessionResult) {
            CommonFuncCls().OutPutLog(pstrMsgTelNo, QStringLiteral("Form1::HttpCheckUserInformation"), kSessionEnded,
                                      false);
            LogoutEndedSession();
            if (!blnIsLogIn)
                warn(this, kSessionEnded);
            bLastUserInfo = false;
        } else if (answered) {
            bLastUserInfo = true;
            setUserInfomatinDisp();
            SetConnectionStatus(true, QStringLiteral("HttpCheckUserInformation"),
                                QStringLiteral("Kestrelメールサーバーへの接続に成功しました。"));
            result = true;
        } else {
            bLastUserInfo = false;
            SetConnectionStatus(false, QStringLiteral("HttpCheckUserInformation"),
                                QStringLiteral("Kestrelサーバーに接続できませんでした。[004]"));
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("HttpCheckUserInformation"), what(e));
    }
    return result;
}

} // namespace KestrelApp
