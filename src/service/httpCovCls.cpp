/*
 * Logs in to and out of the service and runs its three session checks (environment, new arrivals,
 * user information). Every request takes one path: the fields are percent-encoded, postForm sends
 * them through the shared HTTPS client, and a matching analysis step reads the JSON answer into
 * the public members. A successful login stores the telephone number, login id and session id that
 * later requests send back, and bLogin gates logout and the checks. Login makes a single attempt
 * per call, whereas the checks repeat theirs through sessionCheck. Exceptions stop here: login and
 * logout show their text, while the checks only log it or drop it.
 */
#include "service/httpCovCls.h"

#include "foundation/SysMsgCls.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "service/ServiceHost.h"
#include "service/ServiceJson.h"
#include "service/ServiceLog.h"
#include "service/Transport.h"

#include <exception>

namespace KestrelApp {

using Platform::Clock;
using Platform::cutCp932;
using Platform::MessageBox;
using Platform::MsgButtons;
using Platform::MsgIcon;

namespace {

const QString FnLogin = QStringLiteral("httpCovCls::Login");
const QString FnLogout = QStringLiteral("httpCovCls::Logout");
const QString FnEnv = QStringLiteral("httpCovCls::CheckEnvironInfomation");
const QString FnNew = QStringLiteral("httpCovCls::CheckNewArrivedMail");
const QString FnUser = QStringLiteral("httpCovCls::CheckUserInfomation");

// Applies the general limit of 2047 bytes before a text is stored in a member; the domain name has
// its own limit of 1023 and does not pass through here.
QByteArray cut(const QByteArray& text)
{
    return cutCp932(text, httpCovCls::TextMaxBytes);
}

// Decodes what() in the system's local 8-bit encoding, so an exception text in another encoding
// would show garbled characters.
QString errorMessage(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

// The exception text of Login and Logout goes to the user.
void showErrorText(const QString& text)
{
    SysMsgCls().LocalMsaage(text);
}

void showRefusal(QObject* owner, const QString& text)
{
    MessageBox::ask(owner, text, QStringLiteral("Tessela"), MsgIcon::Warning, MsgButtons::Ok);
}

// The failed-post line of the session checks: code, attempt and whole seconds since the post began.
void logPostFailure(const QString& fn, int code, int nTryCnt, const QDateTime& began)
{
    // Both times come from the replaceable clock as calendar times, so a clock set back during the
    // post gives a negative duration.
    const qint64 seconds = began.secsTo(Clock::current().now());
    ServiceLog::line(fn, QStringLiteral("ret_code = %1    回数=%2    処理時間=%3").arg(code).arg(nTryCnt).arg(seconds));
}

} // namespace

// True even when the name was cut to 1023 bytes, so the result does not tell a caller that
// something was lost.
bool httpCovCls::SetHttpDomainName(const QByteArray& pszHttpDomainName)
{
    szHttpDomainName = cutCp932(pszHttpDomainName, DomainNameMaxBytes);
    return true;
}

// Whatever is still needed from the last answer has to be read before this; postForm calls it
// ahead of each post.
void httpCovCls::Clear()
{
    http().ClearTransferData();
}

// Depends on a login having filled the identifiers. nExpired goes in unencoded because a decimal
// number has no character that needs it.
QByteArray httpCovCls::sessionFields() const
{
    return "login_id=" + UrlEncode(szLogin_id) + "&session_id=" + UrlEncode(szSession_id) +
           "&ks_telnumber=" + UrlEncode(szTelNumber) + "&expired=" + QByteArray::number(nExpired);
}

// The client is shared by the whole process, so what an earlier request left behind is cleared
// before this one is set up. ResetHeaders has to come before SetContentType, or the new content
// type could be lost with the old headers. The client gets a bare pointer to the body, which stays
// valid because the caller's array outlives the Post call. Callers treat 0 as success and any
// other code as a failed post.
int httpCovCls::postForm(const char* path, const QByteArray& body, int localFile)
{
    KestrelHttp& client = http();
    client.Interrupt();
    client.ResetHeaders();
    Clear();
    client.SetLocalFile(localFile);
    client.SetContentType("application/x-www-form-urlencoded");
    client.SetPostData(body.constData(), static_cast<int>(body.size()));
    return client.Post(ServiceUrl(path));
}

// --- Login ---------------------------------------------------------------------------------------------------

bool httpCovCls::Login(const QByteArray& pszTelNo, const QByteArray& pszPwd, const QByteArray& /*pszMsgPwd*/,
                       QObject* hWnd, bool& bResult)
{
    // bResult means something only when this returns true: loginAttempt sets it to true at the
    // start, and a failed post leaves it so.
    bool received = false;
    try {
        received = loginAttempt(pszTelNo, pszPwd, hWnd, bResult);
    } catch (const std::exception& e) {
        showErrorText(errorMessage(e));
        received = false;
    }
    // Blocks the calling thread for a second after a failed attempt, which paces a caller that
    // tries again. A refused login counts as received and returns at once.
    if (!received)
        Clock::current().sleep(RetrySleepMilliseconds);
    return received;
}

bool httpCovCls::loginAttempt(const QByteArray& pszTelNo, const QByteArray& pszPwd, QObject* hWnd, bool& bResult)
{
    // Dropping bLogin first means that a login failing at any later step leaves the client logged
    // out, even if a session existed before.
    ServiceLog::start(FnLogin);
    bLogin = false;
    bResult = true;

    const QByteArray body = "ks_telnumber=" + UrlEncode(pszTelNo) + "&password=" + UrlEncode(pszPwd) +
                            "&version=" + UrlEncode(VersionText());
    const QDateTime began = Clock::current().now();
    const int code = postForm("/login", body);
    // The attempt number in the log is a fixed 1, since repeating a login is left to the caller.
    if (code != 0) {
        logPostFailure(FnLogin, code, 1, began);
        ServiceLog::line(FnLogin, QStringLiteral("http.Post error[%1]").arg(http().GetLastError()));
        ServiceLog::end(FnLogin);
        return false;
    }

    // Reached only once an answer arrived, so a failed post keeps the earlier account data. The
    // full values were posted; the members hold the cut ones, and sessionFields later sends the
    // cut telephone number. nInterval returns to its initial 10 until an environment check
    // replaces it.
    szTelNumber = cut(pszTelNo);
    szLoginPwd = cut(pszPwd);
    szAccountId = cut(pszTelNo);
    szPassword = cut(pszPwd);
    nInterval = 10;
    szLogin_id.clear();
    szSession_id.clear();
    szMsg.clear();

    if (!LoginInfoAnalysis(http().TransferData())) {
        ServiceLog::end(FnLogin);
        return false;
    }

    // The service flag outranks the login result: result true, login_result true and
    // service_enable_flag false gives the account message, not a login. With result false the
    // other two flags are ignored and the general refusal appears. All four branches return true,
    // because an answer did arrive.
    if (bResultFlg && bLoginResult && bServiceEnable) {
        bLogin = true;
    } else if (bResultFlg && !bLoginResult && bServiceEnable) {
        showRefusal(hWnd, QStringLiteral("指定された電話番号、またはパスワードは登録されていません。"));
        bResult = false;
    } else if (bResultFlg && !bServiceEnable) {
        showRefusal(hWnd, QStringLiteral("アカウントが存在しないか、無効・停止状態です。"));
        bResult = false;
    } else {
        showRefusal(hWnd, QStringLiteral("ログインできません"));
        bResult = false;
    }
    ServiceLog::end(FnLogin);
    return true;
}

bool httpCovCls::LoginInfoAnalysis(const QByteArray& body)
{
    try {
        bResultFlg = false;
        bLoginResult = false;
        bServiceEnable = false;
        szMsg.clear();
        szLogin_id.clear();
        szSession_id.clear();

        const ServiceJson::Document document(body);
        // Returning true here turns an unreadable body into the general refusal box in
        // loginAttempt; false would make it a failed attempt with no box.
        if (!document.isValid())
            return true; // analysed: nothing usable, every flag stays false
        const ServiceJson::Object object = document.object();
        if (!object.exists())
            return false;
        bResultFlg = object.boolOr("result", false);
        bLoginResult = object.boolOr("login_result", false);
        bServiceEnable = object.boolOr("service_enable_flag", false);
        // Converted before it is cut, so the limit counts code page 932 bytes rather than UTF-8
        // ones.
        szMsg = cut(UTF8toSjis(object.bytesOr("msg")));
        // Kept as text because it is only sent back in forms: 42 becomes "42", and an absent key
        // becomes "0".
        szLogin_id = QByteArray::number(object.int32Or("login_id", 0));
        szSession_id = cut(object.bytesOr("session_id"));
        return true;
    } catch (const std::exception& e) {
        ServiceLog::line(QStringLiteral("httpCovCls::LoginInfoAnalysis"), errorMessage(e));
        return false;
    }
}

// --- Logout --------------------------------------------------------------------------------------------------

bool httpCovCls::Logout(const QByteArray& /*pszUserId*/, const QByteArray& /*pszOneTimeKey*/)
{
    try {
        ServiceLog::start(FnLogout);
        // Without a login there is nothing to end, so no request is made and the result is false.
        if (!bLogin) {
            ServiceLog::end(FnLogout);
            return false;
        }
        const QByteArray body = "login_id=" + UrlEncode(szLogin_id) + "&session_id=" + UrlEncode(szSession_id);
        const QDateTime began = Clock::current().now();
        const int code = postForm("/logout", body);
        if (code != 0) {
            ServiceLog::line(
                FnLogout,
                QStringLiteral("ret_code = %1    処理時間=%2").arg(code).arg(began.secsTo(Clock::current().now())));
            ServiceLog::end(FnLogout);
            return false;
        }
        if (!LogoutInfoAnalysis(http().TransferData())) {
            ServiceLog::end(FnLogout);
            return false;
        }
        // The session is forgotten only after an analysed answer; a failed post or analysis keeps
        // the identifiers, so logout can be tried again. The answer's "result" goes to bResultFlg
        // but is not consulted: a body of {"result":false} still logs out here.
        bLogin = false;
        szLogin_id.clear();
        szSession_id.clear();
        ServiceLog::end(FnLogout);
        return true;
    } catch (const std::exception& e) {
        showErrorText(errorMessage(e));
        return false;
    }
}

// Unlike the login analysis, a body that is not JSON ends as false here, which makes Logout fail
// and keeps the session.
bool httpCovCls::LogoutInfoAnalysis(const QByteArray& body)
{
    try {
        bResultFlg = false;
        szMsg.clear();
        const ServiceJson::Document document(body);
        const ServiceJson::Object object = document.object();
        if (!object.exists())
            return false;
        bResultFlg = object.boolOr("result", false);
        szMsg = cut(UTF8toSjis(object.bytesOr("msg")));
        return true;
    } catch (const std::exception& e) {
        ServiceLog::line(QStringLiteral("httpCovCls::LogoutInfoAnalysis"), errorMessage(e));
        return false;
    }
}

// --- Session checks ------------------------------------------------------------------------------------------

bool httpCovCls::sessionCheck(const QString& fn, const char* path, Analysis analysis, bool analysisDecides)
{
    // The sleep follows the last failed attempt too, so three failures cost at least 3 x 1000 ms
    // on the calling thread, besides the time of the posts. Being logged out also counts as a
    // failed attempt and is repeated the same way.
    for (int nTryCnt = 1; nTryCnt <= AttemptCount; ++nTryCnt) {
        if (sessionCheckAttempt(fn, path, nTryCnt, analysis, analysisDecides))
            return true;
        // Tested before the sleep, so that once transfers have ended the caller is held by neither
        // the wait nor further attempts.
        if (TransfersEnded())
            break;
        Clock::current().sleep(RetrySleepMilliseconds);
    }
    return false;
}

bool httpCovCls::sessionCheckAttempt(const QString& fn, const char* path, int nTryCnt, Analysis analysis,
                                     bool analysisDecides)
{
    // An exception becomes a failed attempt that sessionCheck may repeat; it is logged without a
    // message box, as up to three could otherwise appear in one check.
    try {
        ServiceLog::start(fn);
        if (!bLogin) {
            ServiceLog::end(fn);
            return false;
        }
        const QDateTime began = Clock::current().now();
        const int code = postForm(path, sessionFields());
        if (code != 0) {
            logPostFailure(fn, code, nTryCnt, began);
            logLastError(fn);
            ServiceLog::end(fn);
            return false;
        }
        // Unless the analysis decides, the answer arrived and the attempt succeeds whatever it found.
        const bool analysed = (this->*analysis)(http().TransferData());
        ServiceLog::end(fn);
        return analysisDecides ? analysed : true;
    } catch (const std::exception& e) {
        ServiceLog::line(fn, errorMessage(e));
        return false;
    }
}

// Belongs directly after the failed post, while the client's error text still describes that
// request.
void httpCovCls::logLastError(const QString& fn)
{
    const QString error = http().GetLastError();
    if (!error.isEmpty())
        ServiceLog::line(fn, QStringLiteral("Error = ") + error);
}

// --- Environment ---------------------------------------------------------------------------------------------

bool httpCovCls::CheckEnvironInfomation()
{
    // With false, only a post that fails or an exception outside the analysis causes a repeat. An
    // answer that is not a JSON object still returns true and leaves the reset values: intervals 0
    // and bSessionResult false.
    return sessionCheck(FnEnv, "/env", &httpCovCls::EnvironInfoAnalysis, false);
}

bool httpCovCls::EnvironInfoAnalysis(const QByteArray& body)
{
    try {
        // Clears the results of the previous check, so nothing stale survives an unusable answer.
        // The intervals drop to 0 here, not to their initial values, and a reader must be ready
        // for that.
        bResultFlg = false;
        bSessionResult = false;
        szInfoUrl.clear();
        szNewVersion.clear();
        szUpdTime.clear();
        nInterval = 0;
        nInfoInterval = 0;
        nFaxInterval = 0;
        nLoginInterval = 0;
        nExpired = 60;

        const ServiceJson::Document document(body);
        const ServiceJson::Object object = document.object();
        if (!object.exists())
            return false;
        bResultFlg = object.boolOr("result", false);
        szUpdTime = cut(object.bytesOr("UpdTime"));
        nInterval = object.int32Or("Interval", 0);
        nInfoInterval = object.int32Or("InfoInterval", 0);
        nFaxInterval = object.int32Or("FaxInterval", 0);
        nLoginInterval = object.int32Or("LoginInterval", 0);
        nExpired = 60;
        // The default differs from the reset value on purpose of meaning: {"result":true} without
        // this key leaves the session alive, while a body that is no object leaves false.
        bSessionResult = object.boolOr("session_result", true);
        return true;
    } catch (const std::exception& e) {
        ServiceLog::line(QStringLiteral("httpCovCls::EnvironInfoAnalysis"), errorMessage(e));
        return false;
    }
}

// --- New arrivals --------------------------------------------------------------------------------------------

bool httpCovCls::CheckNewArrivedMail()
{
    // The analysis decides, so an answer that is not a JSON object is a failed attempt and is
    // fetched again.
    return sessionCheck(FnNew, "/new", &httpCovCls::NewArriveInfoAnalysis, true);
}

// The notification flags are reset first, so arrivals reported by an earlier check are not
// announced twice. When this returns false, bSessionResult is merely the reset false; callers
// should test the check's result before reading it.
bool httpCovCls::NewArriveInfoAnalysis(const QByteArray& body)
{
    try {
        bSessionResult = false;
        bResultFlg = false;
        bNotifyFax = false;
        bNotifyVoice = false;
        bNotifySendResult = false;

        const ServiceJson::Document document(body);
        const ServiceJson::Object object = document.object();
        if (!object.exists())
            return false;
        // An absent "result" counts as true here, whereas the other analyses take it as false.
        bResultFlg = object.boolOr("result", true);
        bNotifyFax = object.boolOr("tsnotifyfaxdataflag", false);
        bNotifyVoice = object.boolOr("tsnotifyvoicedataflag", false);
        bNotifySendResult = object.boolOr("tsnotifysendresultflag", false);
        bSessionResult = object.boolOr("session_result", true);
        return true;
    } catch (const std::exception& e) {
        ServiceLog::line(QStringLiteral("httpCovCls::NewArriveInfoAnalysis"), errorMessage(e));
        return false;
    }
}

// --- User information ----------------------------------------------------------------------------------------

bool httpCovCls::CheckUserInfomation(const QByteArray& /*pszOneTimeKey*/)
{
    // An answer that is not one JSON object says nothing about the session: it is a failed attempt, never the
    // reset "session_result" false that would end the session.
    return sessionCheck(FnUser, "/user", &httpCovCls::UserInfoAnalysis, true);
}

// Resets before parsing, so an unusable answer leaves 0 points and empty texts rather than the
// previous ones. A post that fails never gets this far and keeps the old values.
bool httpCovCls::UserInfoAnalysis(const QByteArray& body)
{
    try {
        bResultFlg = false;
        szMsg.clear();
        nServicePoint = 0;
        szLimit.clear();
        bSessionResult = false;

        const ServiceJson::Document document(body);
        const ServiceJson::Object object = document.object();
        if (!object.exists())
            return false;
        bResultFlg = object.boolOr("result", false);
        szMsg = cut(UTF8toSjis(object.bytesOr("msg")));
        nServicePoint = object.int32Or("service_point", 0);
        szLimit = cut(object.bytesOr("limit"));
        bSessionResult = object.boolOr("session_result", true);
        return true;
    } catch (...) {
        // The user check's analysis reports nothing of its own.
        return false;
    }
}

} // namespace KestrelApp
