/*
 * Runs the service client's login, session checks and logout against a simulated service. A test
 * queues answers or changes the account through sim(), calls the client, then compares the
 * requests received, the client's fields, the boxes shown, the sleeps counted and the log. Tests
 * that need a session call login() first, because the fixture starts without one. Queued answers
 * are used up request by request, while request and sleep counts add up within a test, so a test
 * with several phases clears them in between. For the session checks the return value tells
 * whether an answer was accepted, and bSessionResult whether the session still holds.
 */
#include "platform/Cp932.h"
#include "service/httpCovCls.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

using namespace KestrelApp;
using namespace TesselaTest;
using KestrelApp::Platform::MsgIcon;

namespace {

const QString Tel = QStringLiteral("0312345678");
const QString Password = QStringLiteral("secret-pw");

// Hands the shared number and password to the base fixture, so the account that the simulator
// knows is the one these tests log in with and modify through Tel.
class ServiceSession : public ServiceFixture
{
protected:
    ServiceSession() : ServiceFixture(Tel, Password) {}

    // Narrows the simulator's record to one path. Entries are JSON objects in order of arrival,
    // with the form body under "body" and the header value under "content_type".
    QJsonArray received(const char* path) const { return sim().received(QString::fromLatin1(path)); }
};

} // namespace

TEST_F(ServiceSession, LoginSendsThePasswordPercentEncodedFromCodePage932)
{
    // Each character exercises one encoding rule: the space must become %20 and not "+", "&" and
    // "+" must be escaped or the form would be split or misread, and the two kanji become the code
    // page 932 bytes 93 FA 96 7B. The last byte is an ASCII "{", yet it is escaped too, giving
    // %93%fa%96%7b.
    const QString password = QStringLiteral("a b&c+d日本");
    ASSERT_TRUE(sim().modifyAccount(Tel, {{"password", password}}));
    const QByteArray cp932Password = Platform::toCp932(password);

    bool accepted = false;
    ASSERT_TRUE(client->Login("0312345678", cp932Password, {}, nullptr, accepted));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(boxes.shown().empty());

    const QJsonArray requests = received("/ts/login");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject()[QStringLiteral("body")].toString().toLatin1(),
              "ks_telnumber=0312345678&password=a%20b%26c%2bd%93%fa%96%7b&version=" + httpCovCls::VersionText());
    EXPECT_EQ(requests[0].toObject()[QStringLiteral("content_type")].toString(),
              QStringLiteral("application/x-www-form-urlencoded"));

    EXPECT_TRUE(client->bLogin);
    EXPECT_EQ(QString::fromLatin1(client->szLogin_id), sim().loginId(Tel));
    EXPECT_EQ(QString::fromLatin1(client->szSession_id), sim().sessionId(Tel));
    EXPECT_EQ(client->szTelNumber, QByteArray("0312345678"));
    EXPECT_EQ(client->szAccountId, QByteArray("0312345678"));
    // The client keeps the raw code page 932 bytes; percent-encoding is applied only to the
    // request body.
    EXPECT_EQ(client->szPassword, cp932Password);
    EXPECT_EQ(client->szLoginPwd, cp932Password);
    EXPECT_EQ(client->nInterval, 10);

    // Nothing secret reaches the log.
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("▽Start(httpCovCls::Login)")));
    EXPECT_FALSE(log.contains(password));
    // The encoded form is looked for as well, since a logged request body would reveal the
    // password without containing its plain text.
    EXPECT_FALSE(log.contains(QStringLiteral("%93%fa")));
    EXPECT_FALSE(log.contains(QString::fromLatin1(client->szSession_id)));
}

TEST_F(ServiceSession, RefusedLoginsShowTheirBoxAndLeaveTheClientLoggedOut)
{
    struct Case
    {
        const char* name;
        // Runs after the simulator has been reset and the account added, so it may change that
        // account or queue the answer for the coming login.
        std::function<void()> arrange;
        QString password;
        QString box;
    };
    const Case cases[] = {
        {"wrong password", [] {}, QStringLiteral("wrong"),
         QStringLiteral("指定された電話番号、またはパスワードは登録されていません。")},
        {"disabled account",
         [] {
             sim().modifyAccount(Tel, {{"enabled", false}});
         },
         Password, QStringLiteral("アカウントが存在しないか、無効・停止状態です。")},
        {"service flag absent",
         [] {
             // The login itself is reported as successful here, but a flag is missing from the
             // answer. The client must treat the absence as a refusal, with the same text as for a
             // disabled account.
             sim().respondNext(1, R"({"result":true,"login_result":true,"login_id":5})", QStringLiteral("/ts/login"));
         },
         Password, QStringLiteral("アカウントが存在しないか、無効・停止状態です。")},
        {"result false", [] { sim().respondNext(1, R"({"result":false})", QStringLiteral("/ts/login")); }, Password,
         QStringLiteral("ログインできません")},
        {"not JSON", [] { sim().malformedNext(1, QStringLiteral("/ts/login")); }, Password,
         QStringLiteral("ログインできません")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim().reset());
        ASSERT_TRUE(sim().addAccount(Tel, Password));
        c.arrange();
        boxes.clear();
        clock.resetCounts();
        // Both this flag and accepted start as true, so the false values expected below can only
        // come from Login itself.
        client->bLogin = true;

        bool accepted = true;
        // A refusal still returns true, because the service did answer; the verdict is in
        // accepted. This separates it from the failed calls of the next test, which return false.
        EXPECT_TRUE(client->Login("0312345678", c.password.toLatin1(), {}, nullptr, accepted));
        EXPECT_FALSE(accepted);
        EXPECT_FALSE(client->bLogin);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.last().text, c.box);
        EXPECT_EQ(boxes.last().caption, QStringLiteral("Tessela"));
        EXPECT_EQ(boxes.last().icon, MsgIcon::Warning);
        EXPECT_EQ(clock.sleepCalls(), 0);
    }
}

TEST_F(ServiceSession, LoginWithoutAnAnalysableAnswerFailsAfterOneSecond)
{
    // A JSON answer that is not an object: no box, the caller's flag untouched.
    ASSERT_TRUE(sim().nonObjectNext(1, QStringLiteral("/ts/login")));
    bool accepted = false;
    EXPECT_FALSE(client->Login("0312345678", Password.toLatin1(), {}, nullptr, accepted));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(clock.sleptMilliseconds(), 1000);

    // The service failing with status 500.
    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/login")));
    // Without this the second wait would be added to the first and the total would read 2000
    // instead of 1000.
    clock.resetCounts();
    EXPECT_FALSE(client->Login("0312345678", Password.toLatin1(), {}, nullptr, accepted));
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(client->bLogin);
    EXPECT_EQ(clock.sleptMilliseconds(), 1000);
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("    回数=1    処理時間=0(httpCovCls::Login)")));
    EXPECT_TRUE(log.contains(QStringLiteral("●http.Post error[HTTP 500](httpCovCls::Login)")));
    EXPECT_FALSE(log.contains(Password));
}

TEST_F(ServiceSession, SessionChecksReadWhatTheServiceAnswers)
{
    login();
    // The values all differ, so a field filled from the wrong key shows up.
    ASSERT_TRUE(sim().setEnv({{"Interval", 25},
                              {"InfoInterval", 310},
                              {"FaxInterval", 70},
                              {"LoginInterval", 3500},
                              {"UpdTime", "2026/12/01 09:00:00"}}));
    EXPECT_TRUE(client->CheckEnvironInfomation());
    EXPECT_EQ(client->nInterval, 25);
    EXPECT_EQ(client->nInfoInterval, 310);
    EXPECT_EQ(client->nFaxInterval, 70);
    EXPECT_EQ(client->nLoginInterval, 3500);
    EXPECT_EQ(client->szUpdTime, QByteArray("2026/12/01 09:00:00"));
    EXPECT_TRUE(client->bSessionResult);

    // The flags stand for fax, voice and send result in that order, as the expectations below
    // show.
    ASSERT_TRUE(sim().raiseFlags(Tel, true, false, true));
    EXPECT_TRUE(client->CheckNewArrivedMail());
    EXPECT_TRUE(client->bResultFlg);
    EXPECT_TRUE(client->bNotifyFax);
    EXPECT_FALSE(client->bNotifyVoice);
    EXPECT_TRUE(client->bNotifySendResult);

    ASSERT_TRUE(sim().modifyAccount(Tel, {{"service_point", 420}, {"limit", "2027/03/31"}}));
    EXPECT_TRUE(client->CheckUserInfomation());
    EXPECT_EQ(client->nServicePoint, 420);
    EXPECT_EQ(client->szLimit, QByteArray("2027/03/31"));
    EXPECT_TRUE(client->bSessionResult);

    // The three checks must send the same body, and each gets by with a single request when its
    // first answer is usable.
    for (const char* path : {"/ts/env", "/ts/new", "/ts/user"}) {
        const QJsonArray requests = received(path);
        ASSERT_EQ(requests.size(), 1) << path;
        EXPECT_EQ(requests[0].toObject()[QStringLiteral("body")].toString().toLatin1(), sessionBody()) << path;
    }
    EXPECT_EQ(clock.sleepCalls(), 0);
}

TEST_F(ServiceSession, ArrivalCheckAnsweredWithAnEmptyObject)
{
    login();
    // Missing keys have defaults: no notification is raised, while the result and the session
    // count as good. Only an explicit false ends the session.
    ASSERT_TRUE(sim().respondNext(1, "{}", QStringLiteral("/ts/new")));
    EXPECT_TRUE(client->CheckNewArrivedMail());
    EXPECT_TRUE(client->bResultFlg);
    EXPECT_FALSE(client->bNotifyFax || client->bNotifyVoice || client->bNotifySendResult);
    EXPECT_TRUE(client->bSessionResult);
}

TEST_F(ServiceSession, ThreeUnparseableArrivalAnswersCostThreeAttemptsAndThreeSeconds)
{
    login();
    ASSERT_TRUE(sim().malformedNext(3, QStringLiteral("/ts/new")));
    EXPECT_FALSE(client->CheckNewArrivedMail());
    EXPECT_EQ(received("/ts/new").size(), 3);
    // The client sleeps after the last failed attempt too, so three attempts cost three sleeps of
    // 1000 ms, not two.
    EXPECT_EQ(clock.sleepCalls(), 3);
    EXPECT_EQ(clock.sleptMilliseconds(), 3000);
    EXPECT_FALSE(client->bSessionResult);

    // The second attempt of the next check succeeds: one sleep only.
    clock.resetCounts();
    ASSERT_TRUE(sim().clearReceived());
    ASSERT_TRUE(sim().malformedNext(1, QStringLiteral("/ts/new")));
    EXPECT_TRUE(client->CheckNewArrivedMail());
    EXPECT_EQ(received("/ts/new").size(), 2);
    EXPECT_EQ(clock.sleepCalls(), 1);
}

TEST_F(ServiceSession, AUserAnswerThatIsNoJsonObjectIsAFailedAttemptNotAnEndedSession)
{
    login();
    const struct
    {
        const char* name;
        QByteArray body;
        const char* contentType;
    } cases[] = {
        {"maintenance page", "<html><body>Service Unavailable</body></html>", "text/html"},
        {"empty body", "", "application/json"},
        {"truncated", R"({"result":true,"service_point":12,"session_res)", "application/json"},
        {"array", R"(["result",true])", "application/json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.resetCounts();
        ASSERT_TRUE(sim().clearReceived());
        // Three answers match the three attempts exactly, so none is left over to disturb the
        // check that follows.
        ASSERT_TRUE(sim().respondNext(3, c.body, QStringLiteral("/ts/user"), 200, QString::fromLatin1(c.contentType)));
        EXPECT_FALSE(client->CheckUserInfomation());
        EXPECT_EQ(received("/ts/user").size(), 3);
        EXPECT_EQ(clock.sleepCalls(), 3);
        EXPECT_TRUE(client->bLogin);

        // The service answers again: the check succeeds at its second attempt and the session is valid.
        ASSERT_TRUE(sim().respondNext(1, c.body, QStringLiteral("/ts/user"), 200, QString::fromLatin1(c.contentType)));
        EXPECT_TRUE(client->CheckUserInfomation());
        EXPECT_TRUE(client->bSessionResult);
        // The value comes from the simulator's account. The truncated body mentions 12, which must
        // not be picked up from a broken answer.
        EXPECT_EQ(client->nServicePoint, 1000);
    }
}

TEST_F(ServiceSession, AnErrorStatusCarryingAJsonObjectIsTheServicesAnswer)
{
    login();
    // A session the service ended, told with status 403: read as the service's word.
    ASSERT_TRUE(sim().respondNext(1, R"({"result":false,"session_result":false})", QStringLiteral("/ts/user"), 403));
    EXPECT_TRUE(client->CheckUserInfomation());
    EXPECT_FALSE(client->bSessionResult);
    EXPECT_EQ(received("/ts/user").size(), 1);

    // The same status with a page that is no JSON object stays a failed request, retried.
    ASSERT_TRUE(sim().clearReceived());
    ASSERT_TRUE(
        sim().respondNext(3, "<html>Forbidden</html>", QStringLiteral("/ts/user"), 403, QStringLiteral("text/html")));
    EXPECT_FALSE(client->CheckUserInfomation());
    EXPECT_EQ(received("/ts/user").size(), 3);
    EXPECT_TRUE(logText().contains(QStringLiteral("ret_code = 403    回数=3")));

    // An arrival answer with status 503.
    ASSERT_TRUE(sim().respondNext(1, R"({"result":true,"tsnotifyfaxdataflag":true})", QStringLiteral("/ts/new"), 503));
    EXPECT_TRUE(client->CheckNewArrivedMail());
    EXPECT_TRUE(client->bNotifyFax);
}

TEST_F(ServiceSession, AFailedLogoutPostIsLoggedWithItsCodeAndDuration)
{
    login();
    // One failure is enough because Logout does not retry; a second attempt would get a normal
    // answer and return true. The client stays logged in, so the caller can try again.
    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/logout")));
    EXPECT_FALSE(client->Logout());
    EXPECT_TRUE(client->bLogin);
    EXPECT_TRUE(logText().contains(QStringLiteral("ret_code = 500    処理時間=0(httpCovCls::Logout)")));
}

TEST_F(ServiceSession, FailedPostsAreRetriedAndLoggedWithTheirAttempt)
{
    login();
    ASSERT_TRUE(sim().failNext(3, SimFailMode::Http500, QStringLiteral("/ts/user")));
    // A marker value that shows whether a failed check overwrites the field.
    client->nServicePoint = 7;
    EXPECT_FALSE(client->CheckUserInfomation());
    EXPECT_EQ(client->nServicePoint, 7) << "nothing changes without an answer";
    EXPECT_EQ(clock.sleepCalls(), 3);
    const QString log = logText();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_TRUE(log.contains(
            QStringLiteral("ret_code = 500    回数=%1    処理時間=0(httpCovCls::CheckUserInfomation)").arg(attempt)));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("●Error = HTTP 500(httpCovCls::CheckUserInfomation)")));

    // The environment check succeeds whatever the answer says, even unparseable: all intervals 0.
    ASSERT_TRUE(sim().malformedNext(1, QStringLiteral("/ts/env")));
    EXPECT_TRUE(client->CheckEnvironInfomation());
    // A login leaves nInterval at 10, so 0 shows that the unreadable answer was applied and not
    // ignored.
    EXPECT_EQ(client->nInterval, 0);
    EXPECT_EQ(client->nLoginInterval, 0);
}

TEST_F(ServiceSession, NothingIsSentWithoutASession)
{
    EXPECT_FALSE(client->CheckEnvironInfomation());
    EXPECT_FALSE(client->CheckNewArrivedMail());
    EXPECT_FALSE(client->CheckUserInfomation());
    EXPECT_FALSE(client->Logout());
    // Three checks with three attempts each sleep 3 × 3 = 9 times; Logout gives up without
    // sleeping.
    EXPECT_EQ(clock.sleepCalls(), 9);
    EXPECT_EQ(sim().received().size(), 0);
}

TEST_F(ServiceSession, ASessionEndedElsewhereIsReportedNotActedOn)
{
    login();
    ASSERT_TRUE(sim().endSession(Tel));
    // The check succeeds because the service answered. bLogin stays true, so callers must look at
    // bSessionResult to learn that the session is gone.
    EXPECT_TRUE(client->CheckUserInfomation());
    EXPECT_FALSE(client->bSessionResult);
    EXPECT_TRUE(client->CheckNewArrivedMail());
    EXPECT_FALSE(client->bSessionResult);
    EXPECT_TRUE(client->bLogin);
}

TEST_F(ServiceSession, LogoutEndsTheSessionOnlyOnAnAnswer)
{
    login();
    // Copied before logging out, because a successful Logout empties both fields and the expected
    // body needs them.
    const QByteArray loginId = client->szLogin_id;
    const QByteArray sessionId = client->szSession_id;

    ASSERT_TRUE(sim().malformedNext(1, QStringLiteral("/ts/logout")));
    EXPECT_FALSE(client->Logout());
    EXPECT_TRUE(client->bLogin);
    EXPECT_EQ(client->szSession_id, sessionId);

    EXPECT_TRUE(client->Logout());
    EXPECT_FALSE(client->bLogin);
    EXPECT_TRUE(client->szLogin_id.isEmpty());
    EXPECT_TRUE(client->szSession_id.isEmpty());
    const QJsonArray requests = received("/ts/logout");
    // The malformed attempt was received as well, so the successful request is at index 1. It can
    // carry the same ids only because the failed logout kept them.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].toObject()[QStringLiteral("body")].toString().toLatin1(),
              "login_id=" + loginId + "&session_id=" + sessionId);
    EXPECT_TRUE(sim().account(Tel)[QStringLiteral("session")].isNull());
    EXPECT_EQ(clock.sleepCalls(), 0);
}
