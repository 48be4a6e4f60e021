/*
 * Drives the client's folder calls (list, download, report text, mark and delete) against a
 * simulated telephone-fax service and checks both ends: what the client holds, writes or shows,
 * and the exact request bodies the simulator received. Each test starts logged in, puts messages
 * into the simulator, perhaps arms an answer for the next request on one path, calls the client
 * and then compares. The simulator's record of requests grows until it is cleared, so a test
 * clears it before the step whose requests it counts. Client text is compared as CP932 bytes,
 * request bodies as Latin-1.
 */
#include "platform/Cp932.h"
#include "service/TiffPages.h"
#include "service/httpCovCls.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

using namespace KestrelApp;
using namespace TesselaTest;
using KestrelApp::Platform::MsgIcon;

namespace {

// The fixture signs in with this number, and add() and record() use the same one, so the messages
// a test creates are those of the signed-in account.
const QString Tel = QStringLiteral("0312345678");
const QString Password = QStringLiteral("pw");

// The client keeps service text in CP932 byte fields, so expected Japanese text must be converted
// before it is compared with fieldText(). Plain ASCII values such as numbers and dates have the
// same bytes either way and are compared directly.
QByteArray sjis(const QString& text)
{
    return Platform::toCp932(text);
}

// GoogleTest builds a new fixture object for each test, so lists, date-times and flags set on the
// client by one test are not carried into the next through this object.
class ServiceFolders : public ServiceFixture
{
protected:
    ServiceFolders() : ServiceFixture(Tel, Password) {}

    // A failed ASSERT only returns from the function it stands in, so the base set-up and the
    // login are wrapped to stop here too. When SetUp fails fatally, GoogleTest skips the test
    // body, which would otherwise run without a session.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ServiceFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(login());
        work = env.root() + QStringLiteral("/work");
        ASSERT_TRUE(QDir().mkpath(work));
    }

    // Uses EXPECT because ASSERT needs a function returning void. After a failure the test
    // therefore goes on with an empty id. The fields given set values of the new message, such as
    // pages or date-time; with none given the simulator chooses them.
    QString add(SimFolder folder, const QJsonObject& fields = {}) const
    {
        const QString id = sim().addMessage(Tel, folder, fields);
        EXPECT_FALSE(id.isEmpty());
        return id;
    }

    // Expects exactly one request on the path since the record was last cleared. With none it
    // returns an empty object, so that body() gives empty bytes instead of reading past the end of
    // the array. Reading does not consume the request, so a test can ask for the same one
    // repeatedly.
    QJsonObject onlyRequest(const char* path) const
    {
        const QJsonArray requests = sim().received(QString::fromLatin1(path));
        EXPECT_EQ(requests.size(), 1) << path;
        return requests.isEmpty() ? QJsonObject() : requests.last().toObject();
    }

    static QByteArray body(const QJsonObject& request) { return request[QStringLiteral("body")].toString().toLatin1(); }

    // Reads the simulator's present state, not the client's copy, which is how a test sees the
    // effect of a mark. Either id key may match, so one helper serves all the folders. An unknown
    // id gives an empty object, whose fields read as an empty string, 0 or false.
    QJsonObject record(SimFolder folder, const QString& id) const
    {
        const QJsonArray records = sim().folder(Tel, folder);
        for (const QJsonValue& r : records) {
            const QJsonObject o = r.toObject();
            if (o[QStringLiteral("receive_id")].toString() == id || o[QStringLiteral("send_id")].toString() == id)
                return o;
        }
        return {};
    }

    // Target folder of the downloads, made in SetUp. Tests that list it rely on nothing but
    // downloads putting files there.
    QString work;
};

} // namespace

// --- Lists ---------------------------------------------------------------------------------------------------

TEST_F(ServiceFolders, FullRefreshFillsAllThreeFoldersAsTheServiceListsThem)
{
    const QString fax = add(SimFolder::Fax, {{"number", "0311112222"},
                                             {"displayname", "山田商店"},
                                             {"pages", 3},
                                             {"datetime", "2026-12-01 09:58:12.345678+09"}});
    // This date-time has neither fraction nor zone, unlike the other two. The client is expected
    // to hold it as 09:59:03 with +09 added, while the fax and voice values keep their
    // microseconds unchanged.
    const QString sent =
        add(SimFolder::Send,
            {{"number", "0455556666"}, {"pages", 2}, {"error_code", 3}, {"datetime", "2026-12-01 09:59:03"}});
    const QString voice = add(
        SimFolder::Msg,
        {{"number", "anonymous"}, {"seconds", 12}, {"is_read", true}, {"datetime", "2026-12-01 09:59:40.000001+09"}});

    // The second argument 1 asks for the whole list, 2 for the difference. The third picks the
    // folder: 1 is fax, 2 is send and 3 is msg, which is also the order the request checks at the
    // end depend on.
    for (int folder = 1; folder <= 3; ++folder)
        EXPECT_TRUE(client->GetMailList(nullptr, 1, folder)) << folder;

    ASSERT_EQ(client->nFaxListCnt, 1);
    const stDataList& f = client->stFaxList[0];
    EXPECT_EQ(QString::fromLatin1(fieldText(f.szReceive_id)), fax);
    EXPECT_TRUE(f.bUnread);
    EXPECT_EQ(fieldText(f.szTelNumber), QByteArray("0311112222"));
    EXPECT_EQ(fieldText(f.szDisplayName), sjis(QStringLiteral("山田商店")));
    EXPECT_EQ(fieldText(f.szFilePath), sjis(record(SimFolder::Fax, fax)[QStringLiteral("filepath")].toString()));
    // The same field carries pages for fax and send entries and seconds for voice messages: 3, 2
    // and 12 in this test.
    EXPECT_EQ(f.nSize, 3);
    EXPECT_EQ(fieldText(f.szStatus), sjis(QStringLiteral("正常")));
    EXPECT_EQ(client->szFaxDateTime, QByteArray("2026-12-01 09:58:12.345678+09"));

    ASSERT_EQ(client->nSendListCnt, 1);
    const stDataList& s = client->stSendList[0];
    EXPECT_EQ(QString::fromLatin1(fieldText(s.szReceive_id)), sent);
    EXPECT_EQ(s.nSend_detail_id, record(SimFolder::Send, sent)[QStringLiteral("send_detail_id")].toInt());
    EXPECT_FALSE(s.bUnread);
    EXPECT_EQ(fieldText(s.szTelNumber), QByteArray("0455556666"));
    EXPECT_EQ(s.nSize, 2);
    // The send message was added with error code 3 and must show the error text, while the fax,
    // added without a code, shows the normal one.
    EXPECT_EQ(fieldText(s.szStatus), sjis(QStringLiteral("エラー")));
    EXPECT_EQ(client->szSendDateTime, QByteArray("2026-12-01 09:59:03+09"));

    ASSERT_EQ(client->nMsgListCnt, 1);
    EXPECT_EQ(QString::fromLatin1(fieldText(client->stMsgList[0].szReceive_id)), voice);
    EXPECT_FALSE(client->stMsgList[0].bUnread);
    EXPECT_EQ(client->stMsgList[0].nSize, 12);
    EXPECT_EQ(client->szMsgDateTime, QByteArray("2026-12-01 09:59:40.000001+09"));

    const QJsonArray requests = sim().received(QStringLiteral("/ts/update"));
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(body(requests[0].toObject()), sessionBody() + "&data_type=fax");
    EXPECT_EQ(body(requests[1].toObject()), sessionBody() + "&data_type=send");
    EXPECT_EQ(body(requests[2].toObject()), sessionBody() + "&data_type=msg");
}

TEST_F(ServiceFolders, DifferenceOfThreeMergesInFrontOfNinetyNine)
{
    // 99 entries are one short of the 100 a list keeps, so merging three new ones must push some
    // out: 3 + 99 = 102, and the last two go.
    for (int i = 0; i < 99; ++i)
        add(SimFolder::Fax, {{"notify", false}});
    ASSERT_TRUE(client->GetMailList(client->stFaxList.data(), 1, 1));
    ASSERT_EQ(client->nFaxListCnt, 99);
    const QByteArray newestBefore = client->szFaxDateTime;
    const QByteArray oldFirst = fieldText(client->stFaxList[0].szReceive_id);
    // The last old entry that survives the merge. Old index 96 moves behind three new entries to
    // index 99, the last place, and old indexes 97 and 98 drop out.
    const QByteArray oldNinetySeventh = fieldText(client->stFaxList[96].szReceive_id);

    QStringList fresh;
    // The service lists newest first, so each new id goes to the front to give the order expected
    // in the client's list.
    for (int i = 0; i < 3; ++i)
        fresh.prepend(add(SimFolder::Fax));
    ASSERT_TRUE(sim().clearReceived());

    // The order matters. The difference request overwrites the list with just the new entries, as
    // the count of 3 shows, so the old ones must be backed up first; JointData then puts them
    // behind the new ones.
    client->BackUpData();
    ASSERT_TRUE(client->GetMailList(client->stFaxList.data(), 2, 1));
    EXPECT_EQ(client->nFaxListCnt, 3);
    client->JointData(1);

    EXPECT_EQ(client->nFaxListCnt, 100);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QString::fromLatin1(fieldText(client->stFaxList[i].szReceive_id)), fresh[i]) << i;
    EXPECT_EQ(fieldText(client->stFaxList[3].szReceive_id), oldFirst);
    EXPECT_EQ(fieldText(client->stFaxList[99].szReceive_id), oldNinetySeventh);
    // A byte comparison is enough, since the date-time runs from year down to microseconds in
    // fixed-width digits and so sorts as text in time order.
    EXPECT_GT(client->szFaxDateTime, newestBefore);

    // The date-time travels percent-encoded like every other value.
    EXPECT_EQ(body(onlyRequest("/ts/diff")),
              sessionBody() + "&data_type=fax&datetime=" + httpCovCls::UrlEncode(newestBefore));
    // The blank, the colons and the plus of the zone must all be encoded, with lower-case hex
    // digits. A bare plus in a form body reads as a blank, which would turn +09 into a blank and
    // 09.
    EXPECT_TRUE(body(onlyRequest("/ts/diff")).contains("%20"));
    EXPECT_TRUE(body(onlyRequest("/ts/diff")).contains("%3a"));
    EXPECT_TRUE(body(onlyRequest("/ts/diff")).contains("%2b09"));
}

TEST_F(ServiceFolders, OneHundredTwentyRecordsKeepOneHundredAndTheNewestOfAll)
{
    // The service lists newest first; the record it lists last carries the latest date-time of all.
    for (int i = 0; i < 119; ++i)
        add(SimFolder::Msg, {{"notify", false}});
    // Dated 2020, this message sorts to place 120, behind the 100 the client keeps, yet its
    // received_at is the latest. The expected 2099 date-time can therefore come only from looking
    // through the whole answer, not just the stored entries.
    add(SimFolder::Msg, {{"notify", false},
                         {"datetime", "2020-01-01 00:00:00.000000+09"},
                         {"record", QJsonObject{{"received_at", "2099-12-31 23:59:59"}}}});
    ASSERT_EQ(sim().folder(Tel, SimFolder::Msg).size(), 120);

    EXPECT_TRUE(client->GetMailList(nullptr, 1, 3));
    EXPECT_EQ(client->nMsgListCnt, 100);
    EXPECT_EQ(client->szMsgDateTime, QByteArray("2099-12-31 23:59:59.000000+09"));
}

TEST_F(ServiceFolders, DifferenceWithoutAKnownDateTimeIsAFullRequest)
{
    add(SimFolder::Send);
    // No send list has been fetched yet, so there is no date-time to ask a difference from. Mode 2
    // must then go to the full-list path and send no datetime field.
    EXPECT_TRUE(client->GetMailList(nullptr, 2, 2));
    EXPECT_EQ(client->nSendListCnt, 1);
    EXPECT_EQ(body(onlyRequest("/ts/update")), sessionBody() + "&data_type=send");
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/diff")).isEmpty());
}

TEST_F(ServiceFolders, FailedListRequestsLeaveAnEmptyListAndTheDateTime)
{
    add(SimFolder::Fax);
    ASSERT_TRUE(client->GetMailList(nullptr, 1, 1));
    const QByteArray newest = client->szFaxDateTime;

    // Failures are armed as status 500: a kept-alive connection closed without an answer is one libcurl sends
    // the request again on, so a single closed connection is no failure.
    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/diff")));
    // Raised by hand so that the check below shows the failed request left it alone. A status 500
    // says nothing about the session; only the ended session further down lowers the flag.
    client->bSessionResult = true;
    EXPECT_FALSE(client->GetMailList(nullptr, 2, 1));
    EXPECT_EQ(client->nFaxListCnt, 0);
    EXPECT_EQ(fieldText(client->stFaxList[0].szReceive_id), QByteArray());
    // The list is emptied but its date-time stays, so the next difference request still starts
    // from the last point that was really received and no message is passed over.
    EXPECT_EQ(client->szFaxDateTime, newest);
    EXPECT_TRUE(client->bSessionResult);

    ASSERT_TRUE(sim().endSession(Tel));
    EXPECT_FALSE(client->GetMailList(nullptr, 1, 1));
    EXPECT_FALSE(client->bSessionResult);
    EXPECT_FALSE(client->bResultFlg);
    EXPECT_EQ(client->szMsg, sjis(QStringLiteral("セッションが無効です。")));
    EXPECT_EQ(client->szFaxDateTime, newest);
}

// --- Downloads and report texts --------------------------------------------------------------------------------

TEST_F(ServiceFolders, DownloadWritesTheFileAndMarksTheMessageOpened)
{
    const QString id = add(SimFolder::Fax, {{"pages", 3}});
    ASSERT_TRUE(client->GetMailList(nullptr, 1, 1));
    const QByteArray path = fieldText(client->stFaxList[0].szFilePath);
    ASSERT_TRUE(sim().clearReceived());

    // The name goes in as a wish and comes out as the full local path. Its folder part is dropped:
    // wanted/MCRF_... ends up directly in the work folder.
    QString name = QStringLiteral("wanted/MCRF_20261201_0311112222_%1.tif").arg(id);
    EXPECT_TRUE(client->GetAttachedFileHttp(id.toLatin1(), path, "tif", "recv", work, name, false));
    const QString local = work + QStringLiteral("/MCRF_20261201_0311112222_%1.tif").arg(id);
    EXPECT_EQ(name, local);
    EXPECT_EQ(TiffDocument(local).pageCount(), 3);

    // Compared byte for byte, so field order and spelling count. A download sends Send_detail_id
    // with a capital S and the value 0, while the request for a report text spells it
    // send_detail_id.
    EXPECT_EQ(body(onlyRequest("/ts/data")), sessionBody() + "&receive_id=" + id.toLatin1() +
                                                 "&file_path=" + httpCovCls::UrlEncode(path) +
                                                 "&data_type=tif&data_section=recv&Send_detail_id=0");
    EXPECT_EQ(body(onlyRequest("/ts/read")), sessionBody() + "&unread=0&type=fax&id_list[]=" + id.toLatin1());
    EXPECT_TRUE(record(SimFolder::Fax, id)[QStringLiteral("is_read")].toBool());

    // The answer of the mark went to memory, not into the downloaded file.
    EXPECT_EQ(TiffDocument(local).pageCount(), 3);
}

// The last argument decides about marking: false marks the message as read after the download,
// true leaves it unread. The mark after a wav file names type msg, where the tif download above
// names fax.
TEST_F(ServiceFolders, VoiceDownloadMarksTypeMsgAndCheckFlagMarksNothing)
{
    const QString voice = add(SimFolder::Msg, {{"seconds", 2}});
    QString name = QStringLiteral("MCRV_%1.wav").arg(voice);
    EXPECT_TRUE(client->GetAttachedFileHttp(voice.toLatin1(), "", "wav", "recv", work, name, false));
    EXPECT_TRUE(readFile(name).startsWith("RIFF"));
    EXPECT_EQ(body(onlyRequest("/ts/read")), sessionBody() + "&unread=0&type=msg&id_list[]=" + voice.toLatin1());

    const QString fax = add(SimFolder::Fax);
    // The voice download left its mark request in the record, and the check below expects none on
    // that path.
    ASSERT_TRUE(sim().clearReceived());
    QString pdf = QStringLiteral("MCRF_%1.pdf").arg(fax);
    EXPECT_TRUE(client->GetAttachedFileHttp(fax.toLatin1(), "", "pdf", "recv", work, pdf, true));
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/read")).isEmpty());
    EXPECT_FALSE(record(SimFolder::Fax, fax)[QStringLiteral("is_read")].toBool());
}

TEST_F(ServiceFolders, RefusedDownloadsShowTheirBoxAndLeaveNoFile)
{
    const QString id = add(SimFolder::Fax);
    const QString busyBox =
        QStringLiteral("ただいまセンターが大変混みあっております。\nしばらくたってから確認したいFAXをダブルクリックして"
                       "ください。");
    // arm prepares the simulator's next answer and must return true. A null receiveId stands for
    // the fax added above; the unknown-id case arms nothing, because the id itself brings the
    // refusal.
    struct Case
    {
        const char* name;
        std::function<bool()> arm;
        const char* receiveId;
        QString box;
    };
    const Case cases[] = {
        {"busy", [] { return sim().busyNext(1, QStringLiteral("/ts/data")); }, nullptr, busyBox},
        // The service's answer also when sent with an error status.
        {"busy with status 503",
         [] {
             return sim().respondNext(1, R"({"result":false,"msg":"System Busy"})", QStringLiteral("/ts/data"), 503);
         },
         nullptr, busyBox},
        {"unknown id", [] { return true; }, "999999",
         QStringLiteral("データが存在しません。\n更新ポタンを押して、最新の情報を取得してください。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        ASSERT_TRUE(sim().clearReceived());
        ASSERT_TRUE(c.arm());
        const QByteArray receiveId = c.receiveId ? QByteArray(c.receiveId) : id.toLatin1();
        QString name = QStringLiteral("MCRF_x.tif");
        EXPECT_FALSE(client->GetAttachedFileHttp(receiveId, "", "tif", "recv", work, name, false));
        // A refusal by the service empties the name, while a failed transfer keeps it, as the next
        // test shows. A caller can tell the two apart by this, since both return false.
        EXPECT_TRUE(name.isEmpty());
        EXPECT_FALSE(QFile::exists(work + QStringLiteral("/MCRF_x.tif")));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.last().text, c.box);
        EXPECT_EQ(boxes.last().caption, QStringLiteral("Tessela"));
        EXPECT_EQ(boxes.last().icon, MsgIcon::Warning);
        EXPECT_TRUE(sim().received(QStringLiteral("/ts/read")).isEmpty());
    }
}

TEST_F(ServiceFolders, DownloadFailuresKeepTheNameAndLeaveNoPartialFile)
{
    const QString id = add(SimFolder::Fax);
    const QString wanted = QStringLiteral("MCRF_y.tif");
    // The error page of a status 500 must not stay behind as the attachment.
    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/data")));
    QString name = wanted;
    EXPECT_FALSE(client->GetAttachedFileHttp(id.toLatin1(), "", "tif", "recv", work, name, false));
    EXPECT_EQ(name, wanted);
    EXPECT_FALSE(QFile::exists(work + QLatin1Char('/') + wanted));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/read")).isEmpty());

    // Nor any other error answer, whatever its type, and an error status's JSON object is never the attachment.
    const struct
    {
        const char* name;
        int status;
        QByteArray body;
        const char* contentType;
        // Tells whether the client takes the answer as one from the service. If so the call
        // returns true and empties the name, though no file is written; if not it returns false
        // and keeps the name. Only the JSON object counts, even under status 500, whereas the TIFF
        // bytes under 404 do not.
        bool answered;
    } errorAnswers[] = {
        {"page with 503", 503, "<html><body>Service Unavailable</body></html>", "text/html", false},
        {"empty with 502", 502, "", "text/plain", false},
        {"TIFF bytes with 404", 404, "II*garbage", "image/tiff", false},
        {"JSON object with 500", 500, R"({"result":true})", "application/json", true},
    };
    for (const auto& c : errorAnswers) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            sim().respondNext(1, c.body, QStringLiteral("/ts/data"), c.status, QString::fromLatin1(c.contentType)));
        // Set again in each round, because the call may have emptied it.
        name = wanted;
        EXPECT_EQ(client->GetAttachedFileHttp(id.toLatin1(), "", "tif", "recv", work, name, false), c.answered);
        EXPECT_EQ(name.isEmpty(), c.answered);
        EXPECT_FALSE(QFile::exists(work + QLatin1Char('/') + wanted));
    }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/read")).isEmpty());

    // A folder that cannot take the file: nothing is sent, nothing is left.
    name = wanted;
    EXPECT_FALSE(
        client->GetAttachedFileHttp(id.toLatin1(), "", "tif", "recv", work + QStringLiteral("/missing"), name, false));
    EXPECT_EQ(name, wanted);
}

TEST_F(ServiceFolders, AFailedOrRefusedDownloadKeepsTheEarlierCopy)
{
    // The earlier copy has 2 pages and its replacement at the end 4, so the page count tells which
    // one is on disk.
    const QString id = add(SimFolder::Fax, {{"pages", 2}});
    QString name = QStringLiteral("MCRF_z.tif");
    ASSERT_TRUE(client->GetAttachedFileHttp(id.toLatin1(), "", "tif", "recv", work, name, true));
    const QString local = work + QStringLiteral("/MCRF_z.tif");
    const QByteArray earlier = readFile(local);
    ASSERT_FALSE(earlier.isEmpty());

    const struct
    {
        const char* name;
        std::function<bool()> arm;
    } cases[] = {
        {"status 500", [&] { return sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/data")); }},
        {"connection closed", [&] { return sim().failNext(1, SimFailMode::Close, QStringLiteral("/ts/data")); }},
        {"refused as busy", [&] { return sim().busyNext(1, QStringLiteral("/ts/data")); }},
    };
    // The cases run one after another on the same file, so each also needs the one before to have
    // left it whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.arm());
        name = QStringLiteral("MCRF_z.tif");
        EXPECT_FALSE(client->GetAttachedFileHttp(id.toLatin1(), "", "tif", "recv", work, name, true));
        // Hidden files are listed too, so a temporary file with a leading dot would also make this
        // comparison fail.
        EXPECT_EQ(readFile(local), earlier);
        // Nothing of the failed transfer stays beside it.
        EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("MCRF_z.tif")});
    }

    // A complete download replaces it.
    const QString other = add(SimFolder::Fax, {{"pages", 4}});
    name = QStringLiteral("MCRF_z.tif");
    EXPECT_TRUE(client->GetAttachedFileHttp(other.toLatin1(), "", "tif", "recv", work, name, true));
    EXPECT_EQ(TiffDocument(local).pageCount(), 4);
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("MCRF_z.tif")});
}

TEST_F(ServiceFolders, ANameFromServiceDataCannotLeaveTheTargetFolder)
{
    const QString id = add(SimFolder::Fax);
    // Used as it stands, this name would mean the parent of the work folder. It must come out as
    // two underscores, an ordinary file inside the folder.
    QString name = QStringLiteral("..");
    EXPECT_TRUE(client->GetAttachedFileHttp(id.toLatin1(), "", "tif", "recv", work, name, true));
    EXPECT_EQ(name, work + QStringLiteral("/__"));
    EXPECT_TRUE(QFile::exists(name));

    // Only the name part of the wanted name is used; a backslash separates too.
    QString other = QStringLiteral("..\\..\\escape.tif");
    EXPECT_TRUE(client->GetAttachedFileHttp(id.toLatin1(), "", "tif", "recv", work, other, true));
    EXPECT_EQ(other, work + QStringLiteral("/escape.tif"));
    EXPECT_FALSE(QFile::exists(env.root() + QStringLiteral("/escape.tif")));
}

TEST_F(ServiceFolders, ReportTextOfASendResult)
{
    const QString id = add(SimFolder::Send, {{"report", "送信結果：正常\n宛先：0455556666"}});
    const QJsonObject rec = record(SimFolder::Send, id);
    const qint32 detail = rec[QStringLiteral("send_detail_id")].toInt();
    const QByteArray path = sjis(rec[QStringLiteral("filepath")].toString());

    // Starts with old content so that the checks show the call replaces or empties the buffer in
    // every outcome, instead of leaving the previous report in it.
    QByteArray text = "stale";
    EXPECT_TRUE(client->GetMessageTextHttp(id.toLatin1(), path, detail, text));
    EXPECT_EQ(text, sjis(QStringLiteral("送信結果：正常\n宛先：0455556666")));
    EXPECT_EQ(body(onlyRequest("/ts/data")),
              sessionBody() + "&receive_id=" + id.toLatin1() + "&file_path=" + httpCovCls::UrlEncode(path) +
                  "&data_type=tif&data_section=send&send_detail_id=" + QByteArray::number(detail));

    // An answer without "body": true and an empty text; an ended session: true, empty, session flag down.
    ASSERT_TRUE(sim().respondNext(1, R"({"result":true})", QStringLiteral("/ts/data")));
    EXPECT_TRUE(client->GetMessageTextHttp(id.toLatin1(), path, detail, text));
    EXPECT_TRUE(text.isEmpty());

    client->bSessionResult = true;
    ASSERT_TRUE(sim().endSession(Tel));
    text = "stale";
    EXPECT_TRUE(client->GetMessageTextHttp(id.toLatin1(), path, detail, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(client->bSessionResult);

    // The session is already over here, but the armed status 500 is what the client gets. Only
    // this failed request returns false; the ended session above returned true, so true alone does
    // not mean that a text arrived.
    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/data")));
    text = "stale";
    EXPECT_FALSE(client->GetMessageTextHttp(id.toLatin1(), path, detail, text));
    EXPECT_TRUE(text.isEmpty());
}

// --- Marks and deletes -----------------------------------------------------------------------------------------

TEST_F(ServiceFolders, MarkingThreeMessagesSendsOneRequestWithTheIdsInOrder)
{
    QStringList ids;
    // Added as read, so that the change to unread shows in the simulator's records.
    for (int i = 0; i < 3; ++i)
        ids << add(SimFolder::Fax, {{"is_read", true}});
    // The ids go in as third, first, second, so a client that sorted them would be noticed. The
    // caller builds this piece of the body itself and the client appends it unchanged; marks use
    // the key id_list[], deletes use receive_id[].
    const QByteArray list =
        "&id_list[]=" + ids[2].toLatin1() + "&id_list[]=" + ids[0].toLatin1() + "&id_list[]=" + ids[1].toLatin1();
    // Raised first so that the check below proves the call lowered it. After a mark the flag
    // therefore tells nothing about the session, even when the call returned true.
    client->bSessionResult = true;
    EXPECT_TRUE(client->OpenUnOpenedMsg(list, "fax", true));
    EXPECT_EQ(body(onlyRequest("/ts/read")), sessionBody() + "&unread=1&type=fax" + list);
    for (const QString& id : ids)
        EXPECT_FALSE(record(SimFolder::Fax, id)[QStringLiteral("is_read")].toBool()) << id.toStdString();
    EXPECT_FALSE(client->bSessionResult) << "marking leaves the session flag down whatever the answer";

    ASSERT_TRUE(sim().endSession(Tel));
    EXPECT_FALSE(client->OpenUnOpenedMsg(list, "fax", false));
    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/read")));
    EXPECT_FALSE(client->OpenUnOpenedMsg(list, "fax", false));
}

TEST_F(ServiceFolders, DeleteRemovesAndReportsWhatTheServiceRefused)
{
    const QString a = add(SimFolder::Msg);
    const QString b = add(SimFolder::Msg);
    const QString keep = add(SimFolder::Msg);
    const QByteArray list = "&receive_id[]=" + a.toLatin1() + "&receive_id[]=" + b.toLatin1();
    EXPECT_TRUE(client->DeleteMessage(list, "msg"));
    EXPECT_EQ(body(onlyRequest("/ts/remove")), sessionBody() + "&type=msg" + list);
    const QJsonArray left = sim().folder(Tel, SimFolder::Msg);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].toObject()[QStringLiteral("receive_id")].toString(), keep);

    // Deleting them again: the service refuses and its message is kept.
    EXPECT_FALSE(client->DeleteMessage(list, "msg"));
    EXPECT_FALSE(client->bResultFlg);
    // The service answered and refused, which lowers the result flag but not the session flag, so
    // a refused delete does not look like an ended session.
    EXPECT_TRUE(client->bSessionResult);
    EXPECT_EQ(client->szMsg, sjis(QStringLiteral("データが存在しません。")));

    ASSERT_TRUE(sim().malformedNext(1, QStringLiteral("/ts/remove")));
    EXPECT_TRUE(client->DeleteMessage(list, "msg")) << "an answer that is not JSON counts as done";

    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/remove")));
    EXPECT_FALSE(client->DeleteMessage(list, "msg"));
    // The log entry must carry the HTTP status and the method name in just this form.
    EXPECT_TRUE(logText().contains(QStringLiteral("nRet = 500(httpCovCls::DeleteMessage)")));
}
