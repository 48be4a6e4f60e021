/*
 * Checks how fax documents reach the service's two upload paths and how the client reports the
 * outcome. The fixture logs in against the simulator and writes a three-page TIFF, which send()
 * and forward() post with the credentials held by the logged-in client. The tests then compare
 * what the simulator recorded with the client's result flags, message and log. Faults and canned
 * answers have to be queued before the call they are meant for. The last test stands outside the
 * fixture, because it must start without trust in the simulator's CA.
 */
#include "platform/Cp932.h"
#include "service/httpCovCls.h"
#include "service/webuploadCovCls.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

const QString Tel = QStringLiteral("0312345678");
const QString Password = QStringLiteral("pw");

// A little-endian baseline TIFF of the given number of 8x1 bilevel pages.
QByteArray tiffOfPages(int pages)
{
    struct Entry
    {
        quint16 tag;
        quint16 type; // 3 SHORT, 4 LONG
        quint32 value;
    };
    // The length is given because the literal has zero bytes in it. The last four are the offset
    // of the first directory, filled in through linkAt; with no pages it stays zero.
    QByteArray out("II*\0\0\0\0\0", 8);
    // Both helpers call data() at each write, since append() may move the buffer and a pointer
    // kept from before would dangle.
    const auto put16 = [&out](qsizetype at, quint16 v) { qToLittleEndian(v, out.data() + at); };
    const auto put32 = [&out](qsizetype at, quint32 v) { qToLittleEndian(v, out.data() + at); };
    qsizetype linkAt = 4; // where the offset of the next directory goes
    // Page 0 puts its pixels at offset 8 and its directory at 10. Nine entries make the directory
    // 2 + 108 + 4 = 114 bytes, so the link to page 1 sits at 10 + 2 + 108 = 120 and page 1 starts
    // at 124.
    for (int page = 0; page < pages; ++page) {
        const auto pixels = static_cast<quint32>(out.size());
        out.append(char(0x55));
        out.append(char(0)); // keep directories on even offsets
        const auto directory = static_cast<quint32>(out.size());
        put32(linkAt, directory);
        // TIFF wants the entries in ascending tag order. The strip offset (273) changes from page
        // to page; the strip length (279) is 1, which leaves out the padding byte.
        const Entry entries[] = {{256, 3, 8},      {257, 3, 1}, {258, 3, 1}, {259, 3, 1}, {262, 3, 0},
                                 {273, 4, pixels}, {277, 3, 1}, {278, 3, 1}, {279, 4, 1}};
        const qsizetype count = sizeof entries / sizeof entries[0];
        // Zero filling supplies the upper half of each SHORT value and the closing link: after the
        // last page nothing is written at linkAt, and zero there ends the chain.
        out.append(QByteArray(2 + count * 12 + 4, '\0'));
        put16(directory, static_cast<quint16>(count));
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype at = directory + 2 + i * 12;
            put16(at, entries[i].tag);
            put16(at + 2, entries[i].type);
            put32(at + 4, 1);
            if (entries[i].type == 3)
                put16(at + 8, static_cast<quint16>(entries[i].value));
            else
                put32(at + 8, entries[i].value);
        }
        linkAt = directory + 2 + count * 12;
    }
    return out;
}

// Keeps the order in which the parts were recorded, so comparing with a list checks order as well
// as presence. A part without a name shows up as an empty string.
QStringList partNames(const QJsonObject& request)
{
    QStringList names;
    const QJsonArray parts = request[QStringLiteral("parts")].toArray();
    for (const QJsonValue& part : parts)
        names << part.toObject()[QStringLiteral("name")].toString();
    return names;
}

class ServiceUpload : public ServiceFixture
{
protected:
    ServiceUpload() : ServiceFixture(Tel, Password) {}

    void SetUp() override
    {
        // A fatal assertion in a called function leaves just that function. The wrapper makes
        // SetUp() stop as well, so login() is not tried after a failed start.
        ASSERT_NO_FATAL_FAILURE(ServiceFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(login());
        document = env.root() + QStringLiteral("/fax.tif");
        ASSERT_TRUE(writeFile(document, tiffOfPages(3)));
    }

    bool send(const QByteArray& destination, const QByteArray& reserve = {})
    {
        return upload.UploadFile(client->szLogin_id, client->szSession_id, client->szTelNumber, destination, reserve,
                                 "fax.tif", document, "60");
    }
    bool forward(const QByteArray& sender, const QString& path)
    {
        return upload.ForwardLocalFax(client->szLogin_id, client->szSession_id, client->szTelNumber, sender, {},
                                      "fax.tif", path, "60");
    }

    webuploadCovCls upload;
    QString document;
};

} // namespace

TEST_F(ServiceUpload, AThreePageFaxIsForwardedWithDataSizeThree)
{
    EXPECT_TRUE(forward("03-9876-5432", document));
    EXPECT_TRUE(upload.bResultFlg);
    EXPECT_TRUE(upload.bSessionResult);

    const QJsonArray requests = sim().received(QStringLiteral("/ts/receive"));
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(partNames(request), (QStringList{"send_file", "login_id", "session_id", "ks_telnumber",
                                               "sender_telnumber", "expired", "data_size"}));
    // data_size counts pages, not bytes: the three-page document gives "3", and the simulator
    // stores the same number as the size of the fax.
    EXPECT_EQ(KestrelSim::part(request, QStringLiteral("data_size"))[QStringLiteral("value")].toString(),
              QStringLiteral("3"));
    EXPECT_EQ(KestrelSim::part(request, QStringLiteral("sender_telnumber"))[QStringLiteral("value")].toString(),
              QStringLiteral("03-9876-5432"));
    const QJsonObject file = KestrelSim::part(request, QStringLiteral("send_file"));
    EXPECT_EQ(file[QStringLiteral("pages")].toInt(), 3);
    EXPECT_EQ(file[QStringLiteral("sha256")].toString(),
              QString::fromLatin1(QCryptographicHash::hash(readFile(document), QCryptographicHash::Sha256).toHex()));

    const QJsonArray faxes = sim().folder(Tel, SimFolder::Fax);
    ASSERT_EQ(faxes.size(), 1);
    EXPECT_EQ(faxes[0].toObject()[QStringLiteral("size")].toInt(), 3);
}

TEST_F(ServiceUpload, ForwardedValuesArePercentEncodedButSentValuesAreNot)
{
    // The two canned answers serve the send and the forward. The space is the telling character:
    // it becomes %20 in one request and stays a space in the other.
    ASSERT_TRUE(sim().respondNext(2, R"({"result":true})"));
    EXPECT_TRUE(send("03 1234"));
    EXPECT_TRUE(forward("03 1234", document));
    const QJsonObject sent = sim().received(QStringLiteral("/ts/send"))[0].toObject();
    const QJsonObject forwarded = sim().received(QStringLiteral("/ts/receive"))[0].toObject();
    EXPECT_EQ(KestrelSim::part(sent, QStringLiteral("destination_number"))[QStringLiteral("value")].toString(),
              QStringLiteral("03 1234"));
    EXPECT_EQ(KestrelSim::part(forwarded, QStringLiteral("sender_telnumber"))[QStringLiteral("value")].toString(),
              QStringLiteral("03%201234"));
}

TEST_F(ServiceUpload, AnOutgoingFaxIsHandedOverWithItsPartsInOrder)
{
    EXPECT_TRUE(send("03-1234-5678", "2026-12-01 12:00:00"));
    const QJsonArray requests = sim().received(QStringLiteral("/ts/send"));
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(partNames(request), (QStringList{"send_file", "login_id", "session_id", "ks_telnumber",
                                               "destination_number", "reserve_datetime", "expired"}));
    EXPECT_EQ(KestrelSim::part(request, QStringLiteral("login_id"))[QStringLiteral("value")].toString(),
              QString::fromLatin1(client->szLogin_id));
    EXPECT_EQ(KestrelSim::part(request, QStringLiteral("destination_number"))[QStringLiteral("value")].toString(),
              QStringLiteral("03-1234-5678"));
    EXPECT_EQ(KestrelSim::part(request, QStringLiteral("reserve_datetime"))[QStringLiteral("value")].toString(),
              QStringLiteral("2026-12-01 12:00:00"));
    EXPECT_EQ(KestrelSim::part(request, QStringLiteral("expired"))[QStringLiteral("value")].toString(),
              QStringLiteral("60"));

    const QJsonArray pending = sim().account(Tel)[QStringLiteral("pending_sends")].toArray();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].toObject()[QStringLiteral("pages")].toInt(), 3);
}

TEST_F(ServiceUpload, RefusalIsLoggedWithTheServiceMessage)
{
    ASSERT_TRUE(sim().respondNext(1, R"({"result":false,"session_result":false,"msg":"送信できません"})",
                                  QStringLiteral("/ts/send")));
    // Set to true first, so that the false checked below must come from the answer.
    upload.bSessionResult = true;
    EXPECT_FALSE(send("0312345678"));
    EXPECT_FALSE(upload.bSessionResult);
    // The answer is UTF-8 JSON while szMsg holds CP932 bytes, so the expected text is converted
    // before comparing.
    EXPECT_EQ(upload.szMsg, Platform::toCp932(QStringLiteral("送信できません")));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("●false(webuploadCovCls::UploadFile result)")));
    EXPECT_TRUE(log.contains(QStringLiteral("●送信できません(webuploadCovCls::UploadFile msg)")));
    EXPECT_TRUE(log.contains(QStringLiteral("○▽start(webuploadCovCls::UploadFile)")));
    EXPECT_TRUE(log.contains(QStringLiteral("○▲end(webuploadCovCls::UploadFile)")));

    // A plain success without a session flag.
    ASSERT_TRUE(sim().respondNext(1, R"({"result":true})", QStringLiteral("/ts/send")));
    // bSessionResult is still false from the refusal, so true afterwards shows that the call sets
    // it even when the answer has no session_result.
    EXPECT_TRUE(send("0312345678"));
    EXPECT_TRUE(upload.bSessionResult) << "absent counts as a valid session";
}

TEST_F(ServiceUpload, AFailedTransferOrGarbledAnswerIsNoVerdictOnTheSession)
{
    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/send")));
    // Each of the three cases starts from false, so the call itself has to put the flag back to
    // true.
    upload.bSessionResult = false;
    EXPECT_FALSE(send("0312345678"));
    EXPECT_TRUE(upload.bSessionResult) << "a failed transfer must not ask for a new login";
    EXPECT_TRUE(
        logText().contains(QStringLiteral("●webuploadCovCls::UploadFile　Upload error[HTTP 500] errorNo:[500]")));

    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/receive")));
    upload.bSessionResult = false;
    EXPECT_FALSE(forward("0311112222", document));
    EXPECT_TRUE(upload.bSessionResult);
    EXPECT_TRUE(logText().contains(QStringLiteral("webuploadCovCls::ForwardLocalFax　Upload error[HTTP 500]")));

    ASSERT_TRUE(sim().malformedNext(1, QStringLiteral("/ts/send")));
    upload.bSessionResult = false;
    EXPECT_FALSE(send("0312345678"));
    EXPECT_TRUE(upload.bSessionResult) << "an answer that is not JSON is a failed request";
}

TEST_F(ServiceUpload, ADocumentThatIsNoImageIsNotForwarded)
{
    // The name ends in .tif, so the refusal has to come from the content. This file and the
    // missing one must both fail before any request goes out.
    const QString notImage = env.root() + QStringLiteral("/note.tif");
    ASSERT_TRUE(writeFile(notImage, "plain text, not a TIFF"));
    EXPECT_FALSE(forward("0311112222", notImage));
    EXPECT_FALSE(forward("0311112222", env.root() + QStringLiteral("/missing.tif")));
    EXPECT_TRUE(sim().received().isEmpty());
    EXPECT_FALSE(logText().isEmpty());
}

TEST(ServiceTls, AServerWhoseCertificateIsNotTrustedIsRefused)
{
    KestrelSim sim;
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    ScopedTestEnv env;
    ManualClock clock;
    ScriptedMessageBox boxes;
    env.set("TESSELA_SERVICE_HOST", sim.host());
    env.set("TESSELA_CA_FILE", QString());
    ASSERT_TRUE(sim.addAccount(Tel, Password));

    auto client = std::make_unique<httpCovCls>();
    bool accepted = false;
    EXPECT_FALSE(client->Login(Tel.toLatin1(), Password.toLatin1(), {}, nullptr, accepted));
    EXPECT_FALSE(client->bLogin);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(sim.received().isEmpty()) << "nothing reached the service";

    webuploadCovCls upload;
    const QString document = env.root() + QStringLiteral("/fax.tif");
    ASSERT_TRUE(writeFile(document, tiffOfPages(1)));
    // No login has succeeded, so the id and session are made up; the connection has to be refused
    // before they could matter.
    EXPECT_FALSE(upload.UploadFile("1", "s", Tel.toLatin1(), "0311112222", {}, "fax.tif", document, "60"));
    EXPECT_TRUE(sim.received().isEmpty());

    // Trusting the simulator's CA, the same server is accepted.
    env.set("TESSELA_CA_FILE", sim.caFile());
    // The same client object is used again, so the CA setting must take effect after construction,
    // and the earlier refusal must leave nothing behind that blocks a later login.
    EXPECT_TRUE(client->Login(Tel.toLatin1(), Password.toLatin1(), {}, nullptr, accepted));
    EXPECT_TRUE(accepted);
}
