/*
 * Feeds literal JSON bodies to the analysis methods of the service client and the upload class,
 * then reads the public members they fill. The return value and the flags are checked apart,
 * because a body can count as analysed while its result flag is false. Several tests call the same
 * object twice or seed members first, so a default that shows up afterwards must come from the
 * analysis and not from construction. Text goes in as UTF-8 and is expected back in CP932.
 */
#include "platform/Cp932.h"
#include "service/httpCovCls.h"
#include "service/webuploadCovCls.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KestrelApp;

namespace {

// The literals here are UTF-8 but the members hold CP932, so expected Japanese text has to be
// converted before a byte comparison; plain ASCII needs no conversion.
QByteArray sjis(const char* utf8)
{
    return Platform::toCp932(QString::fromUtf8(utf8));
}

} // namespace

TEST(ServiceLoginAnalysis, AbsentKeysGiveFalseAndLoginIdZero)
{
    auto client = std::make_unique<httpCovCls>();
    // Both members start non-empty, so finding them empty below proves that an absent key clears
    // the earlier value.
    client->szMsg = "old";
    client->szSession_id = "old";
    EXPECT_TRUE(client->LoginInfoAnalysis(R"({"result":true,"login_result":true})"));
    EXPECT_TRUE(client->bResultFlg);
    EXPECT_TRUE(client->bLoginResult);
    EXPECT_FALSE(client->bServiceEnable);
    EXPECT_EQ(client->szLogin_id, QByteArray("0"));
    EXPECT_TRUE(client->szSession_id.isEmpty());
    EXPECT_TRUE(client->szMsg.isEmpty());
}

TEST(ServiceLoginAnalysis, StoresTypedKeysAndIgnoresMistypedOnes)
{
    auto client = std::make_unique<httpCovCls>();
    EXPECT_TRUE(client->LoginInfoAnalysis(
        R"({"result":true,"login_result":"yes","service_enable_flag":true,"login_id":123456.9,)"
        R"("session_id":"S-1+2","msg":"ようこそ"})"));
    EXPECT_FALSE(client->bLoginResult) << "a string is not a boolean";
    EXPECT_TRUE(client->bServiceEnable);
    // The fraction is dropped, not rounded: 123456.9 becomes the text "123456".
    EXPECT_EQ(client->szLogin_id, QByteArray("123456"));
    EXPECT_EQ(client->szSession_id, QByteArray("S-1+2"));
    EXPECT_EQ(client->szMsg, sjis("ようこそ"));
}

TEST(ServiceLoginAnalysis, UnparseableBodyCountsAsAnalysedButAnArrayDoesNot)
{
    auto client = std::make_unique<httpCovCls>();
    // Text that is not JSON returns true here, unlike in the other analyses below, so a caller has
    // to look at bResultFlg as well. The array parses, but it is not an object and gives false.
    EXPECT_TRUE(client->LoginInfoAnalysis("<html>busy</html>"));
    EXPECT_FALSE(client->bResultFlg);
    EXPECT_FALSE(client->LoginInfoAnalysis("[1,2]"));
    // One JSON value followed by more text is not a JSON text.
    EXPECT_TRUE(client->LoginInfoAnalysis(R"({"result":true} trailing)"));
    EXPECT_FALSE(client->bResultFlg);
}

TEST(ServiceEnvironAnalysis, MissingIntervalsBecomeZeroAndSessionDefaultsToValid)
{
    auto client = std::make_unique<httpCovCls>();
    // The body has no key for this member, yet it must end at 60, so the analysis sets it by
    // itself.
    client->nExpired = 5;
    EXPECT_TRUE(client->EnvironInfoAnalysis(R"({"result":true,"UpdTime":"2012-03-04 12:00:00","InfoInterval":300})"));
    EXPECT_EQ(client->nInterval, 0) << "not the initial 10";
    EXPECT_EQ(client->nInfoInterval, 300);
    EXPECT_EQ(client->nFaxInterval, 0);
    EXPECT_EQ(client->nLoginInterval, 0);
    EXPECT_EQ(client->nExpired, 60);
    EXPECT_EQ(client->szUpdTime, QByteArray("2012-03-04 12:00:00"));
    EXPECT_TRUE(client->bSessionResult);

    // Non-default values go in again, so the zero and the false below show that a failed parse
    // also resets members.
    client->nInterval = 10;
    client->bSessionResult = true;
    EXPECT_FALSE(client->EnvironInfoAnalysis("not json"));
    EXPECT_EQ(client->nInterval, 0);
    EXPECT_FALSE(client->bSessionResult);
}

TEST(ServiceNewArriveAnalysis, EmptyObjectMeansResultTrueNothingNewSessionValid)
{
    auto client = std::make_unique<httpCovCls>();
    client->bNotifyFax = true;
    EXPECT_TRUE(client->NewArriveInfoAnalysis("{}"));
    EXPECT_TRUE(client->bResultFlg);
    EXPECT_FALSE(client->bNotifyFax);
    EXPECT_FALSE(client->bNotifyVoice);
    EXPECT_FALSE(client->bNotifySendResult);
    EXPECT_TRUE(client->bSessionResult);

    EXPECT_TRUE(client->NewArriveInfoAnalysis(
        R"({"result":false,"tsnotifyvoicedataflag":true,"tsnotifysendresultflag":1,"session_result":false})"));
    EXPECT_FALSE(client->bResultFlg);
    EXPECT_TRUE(client->bNotifyVoice);
    EXPECT_FALSE(client->bNotifySendResult) << "a number is not a boolean";
    EXPECT_FALSE(client->bSessionResult);

    // The call before left this flag false; without setting it to true the check after the broken
    // body could not fail.
    client->bSessionResult = true;
    EXPECT_FALSE(client->NewArriveInfoAnalysis("{broken"));
    EXPECT_FALSE(client->bSessionResult);
    EXPECT_FALSE(client->bResultFlg);
}

TEST(ServiceUserAnalysis, KeepsLimitAsReceivedAndTruncatesPoints)
{
    auto client = std::make_unique<httpCovCls>();
    EXPECT_TRUE(client->UserInfoAnalysis(
        R"({"result":true,"msg":"残り","service_point":12.75,"limit":"2013/01/31","session_result":false})"));
    EXPECT_EQ(client->nServicePoint, 12);
    EXPECT_EQ(client->szLimit, QByteArray("2013/01/31"));
    EXPECT_EQ(client->szMsg, sjis("残り"));
    EXPECT_FALSE(client->bSessionResult);

    // 1e12 is far above 2147483647, so it is clamped instead of wrapping. The absent result now
    // reads as false, while the absent session_result replaces the false of the previous call with
    // true.
    EXPECT_TRUE(client->UserInfoAnalysis(R"({"service_point":1e12})"));
    EXPECT_EQ(client->nServicePoint, 2147483647) << "held to the int32 range";
    EXPECT_FALSE(client->bResultFlg);
    EXPECT_TRUE(client->bSessionResult);
}

TEST(ServiceLogoutAnalysis, FailsOnlyWithoutAnObject)
{
    auto client = std::make_unique<httpCovCls>();
    EXPECT_TRUE(client->LogoutInfoAnalysis(R"({"result":false,"msg":"x"})"));
    EXPECT_FALSE(client->bResultFlg);
    EXPECT_EQ(client->szMsg, QByteArray("x"));
    // An empty body holds no object, so the call fails, and the "x" stored by the call before is
    // cleared too.
    EXPECT_FALSE(client->LogoutInfoAnalysis(""));
    EXPECT_TRUE(client->szMsg.isEmpty());
}

TEST(ServiceUploadAnalysis, ResultDefaultsFalseSessionDefaultsTrue)
{
    webuploadCovCls upload;
    EXPECT_TRUE(upload.ResultInfoAnalysis(R"({"result":true})"));
    EXPECT_TRUE(upload.bResultFlg);
    EXPECT_TRUE(upload.bSessionResult);

    EXPECT_TRUE(upload.ResultInfoAnalysis(R"({"result":false,"session_result":false,"msg":"送信できません"})"));
    EXPECT_FALSE(upload.bResultFlg);
    EXPECT_FALSE(upload.bSessionResult);
    EXPECT_EQ(upload.szMsg, sjis("送信できません"));

    // An answer that is no JSON says nothing about the session.
    upload.bSessionResult = false;
    // The message of the refused upload is still stored at this point, so the empty szMsg shows
    // that a failed analysis clears it.
    EXPECT_FALSE(upload.ResultInfoAnalysis("Internal Server Error"));
    EXPECT_TRUE(upload.bSessionResult);
    EXPECT_TRUE(upload.szMsg.isEmpty());
}

TEST(ServiceTextMembers, LongTextsAreCutWithoutSplittingACharacter)
{
    auto client = std::make_unique<httpCovCls>();
    // 1023 "あ" (2 bytes each) plus one: the cut must fall on a character boundary at or below 2047 bytes.
    QByteArray msg;
    // 1100 characters are 2200 bytes in CP932, which is over the limit. 1023 of them take 2046
    // bytes, and one more would need 2048.
    for (int i = 0; i < 1100; ++i)
        msg += "あ";
    EXPECT_TRUE(client->UserInfoAnalysis(R"({"msg":")" + msg + R"("})"));
    EXPECT_EQ(client->szMsg.size(), 2046);
    // msg is still UTF-8, where this character takes three bytes, so 1023 * 3 bytes cut it at the
    // same character.
    EXPECT_EQ(client->szMsg, sjis(msg.left(1023 * 3).constData()));

    client->SetHttpDomainName(QByteArray(2000, 'h'));
    EXPECT_EQ(client->szHttpDomainName.size(), 1023);
}
