/*
 * Runs list answers through MailListAnalysis and checks the records, counts and newest date-times
 * it leaves in the client. The folder number selects the target: 1 fills the fax list, 2 the send
 * list and 3 the message list. A refresh by difference takes three calls in order: BackUpData
 * saves the current list, MailListAnalysis replaces it with the new records, and JointData puts
 * the saved ones behind them. The remaining tests cover the limits around that path, namely field
 * widths, the cap of one hundred records, malformed answers and the memory the lists occupy.
 */
#include "platform/Cp932.h"
#include "service/httpCovCls.h"

#include <QFile>
#include <QList>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace KestrelApp;

namespace {

QByteArray sjis(const char* utf8)
{
    return Platform::toCp932(QString::fromUtf8(utf8));
}

// The first arg() fills every %1, so one number ties the fields together: 5 gives id R5, telephone
// number 0300000005, file /fax/5.tif and size 5. The order of the arg() calls has to match the
// placeholder numbers.
QByteArray faxRecord(int i, const char* receivedAt)
{
    return QStringLiteral(R"({"receive_id":"R%1","is_read":false,"sender_telnumber":"03%2","displayname":"送信者%1",)"
                          R"("received_at":"%3","filepath":"/fax/%1.tif","size":%1})")
        .arg(i)
        .arg(i, 8, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(receivedAt))
        .toUtf8();
}

// The key has to suit the folder being analysed, "faxes" for 1 and 2 and "messages" for 3. An
// empty list gives a valid empty array.
QByteArray answer(const char* key, const QList<QByteArray>& records)
{
    QByteArray body = R"({"result":true,")" + QByteArray(key) + R"(":[)";
    for (qsizetype i = 0; i < records.size(); ++i)
        body += (i ? "," : "") + records[i];
    return body + "]}";
}

// Resident anonymous memory of this process, in kB.
qint64 residentAnonKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The label "RssAnon:" is eight characters long, so mid(8) leaves the padded number and its
    // unit, and the first word after trimming is the number. If the file can't be opened or the
    // line is absent, the result is -1.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

TEST(ServiceNewDateTime, NormalisesPerFolderAndTakesTheLater)
{
    const auto client = std::make_unique<httpCovCls>();
    struct Case
    {
        const char* newer;
        const char* older;
        int folder;
        const char* expected;
    };
    // Folders 1 and 3 get a six-digit fraction and the zone, folder 2 only the zone, and a zone
    // already present is not doubled. Equal widths let the two values be compared as text. An
    // empty input stays empty, and a bare "+09" gains no fraction.
    const Case cases[] = {
        {"2012-03-04 12:34:56", "", 1, "2012-03-04 12:34:56.000000+09"},
        {"2012-03-04 12:34:56+09", "", 3, "2012-03-04 12:34:56.000000+09"},
        {"2012-03-04 12:34:56", "", 2, "2012-03-04 12:34:56+09"},
        {"2012-03-04 12:34:56+09", "", 2, "2012-03-04 12:34:56+09"},
        // A fraction of .5 sorts after .000000: the stored value stays.
        {"2012-03-04 12:34:56", "2012-03-04 12:34:56.500000+09", 1, "2012-03-04 12:34:56.500000+09"},
        {"2012-03-05 00:00:00", "2012-03-04 23:59:59.999999+09", 1, "2012-03-05 00:00:00.000000+09"},
        {"", "", 1, ""},
        {"+09", "", 1, "+09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client->GetNewDateTime(c.newer, c.older, c.folder), QByteArray(c.expected)) << c.newer;
}

TEST(ServiceMailListAnalysis, AbsentKeysCarryOverFromThePreviousRecord)
{
    auto client = std::make_unique<httpCovCls>();
    // The second and third records leave out most keys on purpose, so what they show for those
    // keys can only come from the record before. The number under received_at is of the wrong type
    // and is treated like an absent key.
    const QByteArray body =
        answer("faxes", {R"({"receive_id":"A1","is_read":true,"sender_telnumber":"0311112222","displayname":"山田",)"
                         R"("received_at":"2012-03-04 10:00:00","filepath":"/a/受信.tif","size":3,"error_code":5})",
                         R"({"send_id":"B2","received_at":1234})",
                         R"({"receive_id":"C3","page_count":7,"error_code":0,"displayname":"鈴木"})"});
    ASSERT_TRUE(client->MailListAnalysis(body, nullptr, 1));
    ASSERT_EQ(client->nFaxListCnt, 3);
    const stDataList& first = client->stFaxList[0];
    EXPECT_EQ(fieldText(first.szReceive_id), QByteArray("A1"));
    EXPECT_FALSE(first.bUnread);
    EXPECT_EQ(fieldText(first.szDisplayName), sjis("山田"));
    EXPECT_EQ(fieldText(first.szFilePath), sjis("/a/受信.tif"));
    EXPECT_EQ(first.nSize, 3);
    EXPECT_EQ(fieldText(first.szStatus), sjis("エラー"));

    // Only send_id and an unusable date are given here; the name, number, size and read state come
    // from the first record. The status does not carry over: without an error_code it is normal,
    // although the first record had code 5.
    const stDataList& second = client->stFaxList[1];
    EXPECT_EQ(fieldText(second.szReceive_id), QByteArray("B2")) << "send_id stands in for receive_id";
    EXPECT_FALSE(second.bUnread) << "is_read carried over";
    EXPECT_EQ(fieldText(second.szTelNumber), QByteArray("0311112222"));
    EXPECT_EQ(fieldText(second.szDisplayName), sjis("山田"));
    EXPECT_EQ(fieldText(second.szDateTime), QByteArray("2012-03-04 10:00:00")) << "a number is no date-time";
    EXPECT_EQ(second.nSize, 3);
    EXPECT_EQ(fieldText(second.szStatus), sjis("正常")) << "error_code is worked out afresh";

    // The carried-over state would be "read", so the true here is set by page_count, which also
    // supplies the size of 7.
    const stDataList& third = client->stFaxList[2];
    EXPECT_TRUE(third.bUnread) << "page_count without size makes the record unread";
    EXPECT_EQ(third.nSize, 7);
    EXPECT_EQ(fieldText(third.szDisplayName), sjis("鈴木"));
    // The record keeps its date-time as received, while the folder's newest value is stored in the
    // normalised form with fraction and zone.
    EXPECT_EQ(client->szFaxDateTime, QByteArray("2012-03-04 10:00:00.000000+09"));
}

TEST(ServiceMailListAnalysis, SendResultsAreNeverUnreadAndErrorCodesGiveTheStatus)
{
    auto client = std::make_unique<httpCovCls>();
    // Send results use other keys for the same fields: destination_number fills the telephone
    // number and page_count the size. The first record says is_read false, which would mark a
    // received fax as unread but must not do so here.
    const QByteArray body = answer(
        "faxes", {R"({"send_detail_id":41,"send_id":"S1","is_read":false,"destination_number":"0612345678",)"
                  R"("send_at":"2012-03-04 09:00:00","page_count":2,"error_code":-5})",
                  R"({"send_detail_id":42,"send_id":"S2","error_code":1})", R"({"send_id":"S3","error_code":0})"});
    ASSERT_TRUE(client->MailListAnalysis(body, nullptr, 2));
    ASSERT_EQ(client->nSendListCnt, 3);
    EXPECT_EQ(client->stSendList[0].nSend_detail_id, 41);
    EXPECT_EQ(fieldText(client->stSendList[0].szTelNumber), QByteArray("0612345678"));
    EXPECT_EQ(client->stSendList[0].nSize, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(client->stSendList[i].bUnread) << i;
    // Codes -5 and 1 both give the error status, so the sign does not matter; only the explicit 0
    // of the third record gives the normal one.
    EXPECT_EQ(fieldText(client->stSendList[0].szStatus), sjis("エラー"));
    EXPECT_EQ(fieldText(client->stSendList[1].szStatus), sjis("エラー"));
    EXPECT_EQ(fieldText(client->stSendList[2].szStatus), sjis("正常"));
    // The third record has no send_detail_id, so it shows the 42 of the second one. This id alone
    // therefore does not prove which record it belongs to.
    EXPECT_EQ(client->stSendList[2].nSend_detail_id, 42);
    EXPECT_EQ(client->szSendDateTime, QByteArray("2012-03-04 09:00:00+09"));
}

TEST(ServiceMailListAnalysis, StoresAtMostOneHundredButTakesTheNewestOverAll)
{
    auto client = std::make_unique<httpCovCls>();
    QList<QByteArray> records;
    // Ten records share a day, since 1 + i / 10 gives the 1st for 0 to 9 and the 12th for 110 to
    // 119. The hundred stored records end on the 10th, so a newest date of the 12th must come from
    // the part that is dropped.
    for (int i = 0; i < 120; ++i) {
        // Oldest first, so the newest record is one that is not stored.
        const QByteArray when = QStringLiteral("2012-03-%1 10:00:00").arg(1 + i / 10, 2, 10, QLatin1Char('0')).toUtf8();
        records.append(QStringLiteral(R"({"receive_id":"M%1","received_at":"%2","size":%1})")
                           .arg(i)
                           .arg(QString::fromUtf8(when))
                           .toUtf8());
    }
    ASSERT_TRUE(client->MailListAnalysis(answer("messages", records), nullptr, 3));
    EXPECT_EQ(client->nMsgListCnt, 100);
    EXPECT_EQ(fieldText(client->stMsgList[99].szReceive_id), QByteArray("M99"));
    EXPECT_EQ(client->szMsgDateTime, QByteArray("2012-03-12 10:00:00.000000+09"));
}

TEST(ServiceMailListAnalysis, RefusalsAndMalformedAnswers)
{
    auto client = std::make_unique<httpCovCls>();
    // A stored date-time and a valid session are set up first, so the checks below can tell "left
    // alone" from "reset".
    client->szFaxDateTime = "2012-01-01 00:00:00.000000+09";
    client->bSessionResult = true;

    EXPECT_TRUE(client->MailListAnalysis("<html>", nullptr, 1)) << "not JSON: an empty folder";
    EXPECT_EQ(client->nFaxListCnt, 0);

    // An invalid session refuses the answer even though result is true and the array is present.
    // In this case the flags and the message are stored, so the caller can tell the reason.
    EXPECT_FALSE(
        client->MailListAnalysis(R"({"result":true,"session_result":false,"msg":"期限切れ","faxes":[]})", nullptr, 1));
    EXPECT_TRUE(client->bResultFlg);
    EXPECT_FALSE(client->bSessionResult);
    EXPECT_EQ(client->szMsg, sjis("期限切れ"));

    // The refusal above changed both members, so they are set again before the malformed answers,
    // which must leave them alone.
    client->bSessionResult = true;
    client->szMsg = "kept";
    EXPECT_FALSE(client->MailListAnalysis(R"({"result":true})", nullptr, 1)) << "array missing";
    // One element that is not an object rejects the whole answer, so the valid record before it is
    // not counted either.
    EXPECT_FALSE(client->MailListAnalysis(R"({"result":true,"faxes":[{"receive_id":"A"},3]})", nullptr, 1));
    EXPECT_FALSE(client->MailListAnalysis(R"({"result":true,"messages":[]})", nullptr, 1)) << "the other key";
    EXPECT_EQ(client->nFaxListCnt, 0);
    EXPECT_EQ(client->szMsg, QByteArray("kept")) << "only a refusal stores the flags";
    EXPECT_TRUE(client->bSessionResult);

    // No records: the newest date-time stays for the next difference.
    EXPECT_TRUE(client->MailListAnalysis(R"({"result":true,"faxes":[]})", nullptr, 1));
    EXPECT_EQ(client->szFaxDateTime, QByteArray("2012-01-01 00:00:00.000000+09"));
}

TEST(ServiceMailListAnalysis, NewestDateTimeNeverMovesBack)
{
    auto client = std::make_unique<httpCovCls>();
    // The new record normalises to 12:34:56.000000, which sorts before the stored 12:34:56.500000,
    // so the stored value has to win.
    client->szFaxDateTime = "2012-03-04 12:34:56.500000+09";
    ASSERT_TRUE(client->MailListAnalysis(answer("faxes", {faxRecord(1, "2012-03-04 12:34:56")}), nullptr, 1));
    EXPECT_EQ(client->szFaxDateTime, QByteArray("2012-03-04 12:34:56.500000+09"));
}

TEST(ServiceMailListAnalysis, LongFieldsAreCutToTheirWidth)
{
    auto client = std::make_unique<httpCovCls>();
    const QByteArray longId(100, 'x');
    QByteArray name;
    // 80 characters are 160 bytes in CP932. The 126 bytes that remain are 63 whole characters, and
    // a 127th byte would be the first half of the next one.
    for (int i = 0; i < 80; ++i)
        name += "名";
    ASSERT_TRUE(client->MailListAnalysis(
        answer("faxes", {R"({"receive_id":")" + longId + R"(","displayname":")" + name + R"("})"}), nullptr, 1));
    EXPECT_EQ(fieldText(client->stFaxList[0].szReceive_id), QByteArray(63, 'x'));
    EXPECT_EQ(fieldText(client->stFaxList[0].szDisplayName).size(), 126) << "no half character at the end";
}

TEST(ServiceJointData, DifferenceGoesInFrontAndTheListIsCutAtOneHundred)
{
    auto client = std::make_unique<httpCovCls>();
    QList<QByteArray> old;
    for (int i = 0; i < 99; ++i)
        old.append(faxRecord(i, "2012-03-01 10:00:00"));
    ASSERT_TRUE(client->MailListAnalysis(answer("faxes", old), nullptr, 1));
    ASSERT_EQ(client->nFaxListCnt, 99);

    // The backup has to come before the list is cleared and analysed again, because JointData
    // takes the old records from it.
    client->BackUpData();
    EXPECT_EQ(client->nFaxBackUpCnt, 99);
    client->stFaxList.clear();
    ASSERT_TRUE(client->MailListAnalysis(
        answer("faxes", {faxRecord(500, "2012-03-02 10:00:00"), faxRecord(501, "2012-03-02 11:00:00"),
                         faxRecord(502, "2012-03-02 12:00:00")}),
        nullptr, 1));
    // Three new and 99 saved records make 102, so the last two saved ones, R97 and R98, fall off.
    // R0 moves to index 3 and R96 ends at index 99.
    client->JointData(1);

    EXPECT_EQ(client->nFaxListCnt, 100);
    EXPECT_EQ(fieldText(client->stFaxList[0].szReceive_id), QByteArray("R500"));
    EXPECT_EQ(fieldText(client->stFaxList[2].szReceive_id), QByteArray("R502"));
    EXPECT_EQ(fieldText(client->stFaxList[3].szReceive_id), QByteArray("R0"));
    EXPECT_EQ(fieldText(client->stFaxList[99].szReceive_id), QByteArray("R96"));
    // Joining uses up the backup: its count returns to zero and its first slot is emptied, so a
    // second join has no old records to add again.
    EXPECT_EQ(client->nFaxBackUpCnt, 0);
    EXPECT_EQ(fieldText(client->stFaxBackUp[0].szReceive_id), QByteArray());
}

TEST(ServiceJointData, AppendStopsAtAFullBase)
{
    const auto client = std::make_unique<httpCovCls>();
    auto base = std::make_unique<stDataListArray>();
    auto add = std::make_unique<stDataListArray>();
    // Each source record carries its own index as its id, which shows below which records were
    // copied and where they went.
    for (int i = 0; i < MaxDataListCount; ++i)
        setFieldText((*add)[i].szReceive_id, QByteArray::number(i));

    // The count is both input and output. With 98 records in place only two of the five offered
    // fit, so ids 0 and 1 land at indexes 98 and 99 and the count stops at 100.
    qint32 count = 98;
    client->JointData(base->data(), count, add->data(), 5);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(fieldText((*base)[98].szReceive_id), QByteArray("0"));
    EXPECT_EQ(fieldText((*base)[99].szReceive_id), QByteArray("1"));

    client->JointData(base->data(), count, add->data(), 5);
    EXPECT_EQ(count, 100) << "a full list takes nothing";

    // Nothing joined to an empty list must leave the count at zero.
    qint32 empty = 0;
    client->JointData(base->data(), empty, add->data(), 0);
    EXPECT_EQ(empty, 0);
}

TEST(ServiceJointData, ListsTakeMemoryOnlyForTheirRecordsAndKeepNothingPastTheirCount)
{
    // Six lists of about 90 kB each, refreshed a few times with a difference of two faxes.
    const auto refresh = [](httpCovCls& client) {
        // Each pass puts its pair in front of the earlier ones. After three passes the order is
        // R4, R5, R2, R3, R0, R1, which is what the checks on index 0 and 5 rely on.
        for (int pass = 0; pass < 3; ++pass) {
            client.BackUpData();
            if (!client.MailListAnalysis(answer("faxes", {faxRecord(2 * pass, "2012-03-01 10:00:00"),
                                                          faxRecord(2 * pass + 1, "2012-03-01 11:00:00")}),
                                         nullptr, 1))
                return false;
            client.JointData(1);
        }
        return true;
    };
    // Once first, for what a first analysis sets up for the whole process (the reader, the code page table).
    ASSERT_TRUE(refresh(*std::make_unique<httpCovCls>()));
    const qint64 before = residentAnonKb();
    // A reading of -1 fails the test here, so a platform without this entry in /proc does not pass
    // unmeasured.
    ASSERT_GE(before, 0);
    // This client stays alive until the second reading, so the memory its lists hold is part of
    // the difference.
    const auto client = std::make_unique<httpCovCls>();
    ASSERT_TRUE(refresh(*client));
    EXPECT_EQ(client->nFaxListCnt, 6);
    EXPECT_EQ(fieldText(client->stFaxList[0].szReceive_id), QByteArray("R4"));
    EXPECT_EQ(fieldText(client->stFaxList[5].szReceive_id), QByteArray("R1"));
#ifndef __SANITIZE_ADDRESS__ // (whose shadow memory and quarantine the count would take in)
    const qint64 after = residentAnonKb();
    // A few pages of records, with room for the test's own allocations; the lists touched whole would be 540 kB.
    EXPECT_LE(after - before, 96) << before << " kB before, " << after << " kB after";
#endif

    // A shorter answer leaves nothing of the longer one past its count.
    ASSERT_TRUE(client->MailListAnalysis(answer("faxes", {faxRecord(9, "2012-03-02 10:00:00")}), nullptr, 1));
    EXPECT_EQ(client->nFaxListCnt, 1);
    // The comparison is on raw bytes, so it would also notice old text left behind the end of a
    // shortened field. Slots 1 to 5 are the ones the six-record list had filled before.
    const stDataList empty{};
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(std::memcmp(&client->stFaxList[i], &empty, sizeof empty), 0) << i;
    // The second backup must replace the first and not add to it, so the count stays at one and
    // the slots behind it stay empty.
    client->BackUpData();
    client->BackUpData();
    EXPECT_EQ(client->nFaxBackUpCnt, 1);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(std::memcmp(&client->stFaxBackUp[i], &empty, sizeof empty), 0) << i;
}
