// The simulator itself, spoken to with a plain libcurl client: what it answers, what it keeps and what its
// control port does to it.
#include "foundation/Crypt.h"
#include "platform/Cp932.h"
#include "support/KestrelSim.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <utility>

using TesselaTest::KestrelSim;
using TesselaTest::SimFailMode;
using TesselaTest::SimFolder;

namespace {

const QString kTel = QStringLiteral("0312345678");
// The blank, the ampersand, the plus sign and the two Japanese characters would each be misread in
// a form body if they were sent unencoded, so a login with this password also tests the encoding.
const QString kPassword = QStringLiteral("pa ss&+日本");

// The transport result and the HTTP status are kept apart. A connection closed without an answer
// shows in code, while a refusal such as 403 or 500 is a completed transfer with CURLE_OK.
struct Answer
{
    CURLcode code = CURLE_OK;
    long status = 0;
    QByteArray body;
    QByteArray contentType;

    // Uses EXPECT, so a body that is not JSON marks the test as failed but still returns an empty
    // object. A JSON array also gives an empty object, without a failure, so callers that expect
    // an array parse the body themselves.
    QJsonObject json() const
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << body.constData();
        return doc.object();
    }
};

// libcurl may call this several times for one answer, so the data is appended. Returning anything
// other than the number of bytes offered would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Percent-encodes code page 932 bytes the way the client does: unreserved characters pass, the rest %xx.
QByteArray encode(const QString& text)
{
    QByteArray out;
    for (const char c : KestrelApp::Platform::toCp932(text)) {
        // The bytes of Japanese text lie above 0x7F and would be negative as a signed char, which
        // std::isalnum must not be given. The padding below keeps two digits: byte 0x05 becomes
        // %05 and not %5, and 0x93 becomes %93.
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~')
            out += c;
        else
            out += '%' + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    return out;
}

// One libcurl handle for all requests, so connections would be reused as a real client reuses them.
class SimClient
{
public:
    // The simulator is held by reference and must outlive the client. The libcurl handle is owned,
    // which is why copying is deleted: two copies would clean up the same handle twice.
    explicit SimClient(const KestrelSim& sim) : m_sim(sim), m_curl(curl_easy_init()) {}
    ~SimClient() { curl_easy_cleanup(m_curl); }
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    // A form POST (or a GET when form is null) to the service port.
    Answer request(const QString& path, const QByteArray* form, bool trustCa = true,
                   const std::function<curl_mime*(CURL*)>& mime = {})
    {
        Answer answer;
        CURL* curl = m_curl;
        // Clears the options of the previous request, so its form, its parts or its CA file cannot
        // leak into this one. The reset leaves open connections alone, which is what allows them
        // to be reused.
        curl_easy_reset(curl);
        const QByteArray url = (m_sim.baseUrl() + path).toUtf8();
        const QByteArray ca = m_sim.caFile().toLocal8Bit();
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        // Without the test CA the client has only the system's store, which does not know it.
        if (trustCa)
            curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        // A request that never gets an answer ends with an error after 30 seconds instead of
        // hanging the whole test run.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
        curl_mime* parts = nullptr;
        // The parts win over the form when both are given. They are built only here because
        // libcurl ties them to the handle they are made for.
        if (mime) {
            parts = mime(curl);
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, parts);
        } else if (form) {
            // libcurl keeps only the pointer to the form, so the caller's array has to live until
            // the transfer is over. The size is passed on its own, and as a long, because the
            // option is read as one from a variable argument list.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->constData());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form->size()));
        }
        answer.code = curl_easy_perform(curl);
        // Stays 0 when no response arrived at all, as after a failed handshake.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        // The text belongs to the handle and lasts only until it is used again or cleaned up, so
        // it is copied into the answer. It is null when the response had no such header.
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        answer.contentType = type ? QByteArray(type) : QByteArray();
        // Setting the parts on the handle does not hand them over, so they are freed here, after
        // the transfer that reads them. For a plain request the pointer is null, which libcurl
        // accepts.
        curl_mime_free(parts);
        return answer;
    }

    Answer post(const QString& endpoint, const QByteArray& form, bool trustCa = true)
    {
        return request(QStringLiteral("/ts/") + endpoint, &form, trustCa);
    }

    // Number and password are encoded on their own, so that a separator inside a value cannot
    // split the form. The version has to be there: a body without it is not accepted as a login.
    Answer login(const QString& tel, const QString& password)
    {
        return post(QStringLiteral("login"),
                    "ks_telnumber=" + encode(tel) + "&password=" + encode(password) + "&version=0001000000000000");
    }

    // Logs in and returns the common fields of every later request.
    QByteArray session(const QString& tel, const QString& password)
    {
        // The result has no separator at either end, so callers append "&name=value" to it. A
        // failed login is reported but does not stop the test: the string then carries login_id=0
        // and an empty session, and later requests fail as well.
        const QJsonObject answer = login(tel, password).json();
        EXPECT_TRUE(answer.value(QLatin1String("login_result")).toBool());
        return "login_id=" + QByteArray::number(answer.value(QLatin1String("login_id")).toInteger()) +
               "&session_id=" + answer.value(QLatin1String("session_id")).toString().toLatin1() +
               "&ks_telnumber=" + encode(tel) + "&expired=60";
    }

private:
    const KestrelSim& m_sim;
    CURL* m_curl;
};

class KestrelSimTest : public ::testing::Test
{
protected:
    // A failed start would otherwise show up as a row of unclear connection errors, so it ends the
    // test here with the simulator's own message.
    void SetUp() override
    {
        ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
        ASSERT_TRUE(sim.addAccount(kTel, kPassword));
    }

    // Declared before the client, which keeps a reference to it, so the simulator is built first
    // and destroyed last.
    KestrelSim sim;
    SimClient client{sim};
};

TEST_F(KestrelSimTest, LoginAcceptsTheAccountAndRefusesOthers)
{
    ASSERT_TRUE(
        sim.addAccount(QStringLiteral("0399999999"), QStringLiteral("secret"), {{QStringLiteral("enabled"), false}}));
    struct Case
    {
        QString tel;
        QString password;
        bool loginResult;
        bool enabled;
    };
    // The last two rows belong together. The disabled account shows service_enable_flag false only
    // when its password is right; with a wrong password it looks like any other refused login.
    const Case cases[] = {
        {kTel, kPassword, true, true},
        {kTel, QStringLiteral("pa ss&+日本x"), false, true},
        {QStringLiteral("0300000000"), kPassword, false, true},
        {QStringLiteral("0399999999"), QStringLiteral("secret"), false, false},
        {QStringLiteral("0399999999"), QStringLiteral("wrong"), false, true},
    };
    for (const Case& c : cases) {
        const QJsonObject answer = client.login(c.tel, c.password).json();
        SCOPED_TRACE(c.tel.toStdString() + " / " + c.password.toStdString());
        // result says that the request was understood, login_result whether the account was
        // accepted. That is why result is true even in the refused cases.
        EXPECT_TRUE(answer.value(QLatin1String("result")).toBool());
        EXPECT_EQ(answer.value(QLatin1String("login_result")).toBool(), c.loginResult);
        EXPECT_EQ(answer.value(QLatin1String("service_enable_flag")).toBool(), c.enabled);
        // A refused login must hand out neither a session nor a login id, so both comparisons are
        // tied to the expected result instead of being checked for the good case only.
        EXPECT_EQ(answer.value(QLatin1String("session_id")).toString().isEmpty(), !c.loginResult);
        EXPECT_EQ(answer.value(QLatin1String("login_id")).toInteger() > 0, c.loginResult);
    }
    // The service read the password from its percent-encoded code page 932 bytes.
    const QJsonObject first = sim.received(QStringLiteral("/ts/login")).at(0).toObject();
    // The log is in order of arrival, so entry 0 is the first row of the table. The decoded field
    // is checked here, and the raw body after it: 日本 is 93 FA 96 7B in code page 932 and travels
    // as %93%fa%96%7b.
    EXPECT_EQ(KestrelSim::field(first, QStringLiteral("password")), kPassword);
    EXPECT_TRUE(first.value(QLatin1String("body")).toString().contains(QLatin1String("pa%20ss%26%2b%93%fa%96%7b")));

    // A body without the version is no login at all.
    const QJsonObject bad =
        client.post(QStringLiteral("login"), "ks_telnumber=" + kTel.toLatin1() + "&password=x").json();
    // Here result itself is false, unlike a wrong password, where only login_result is.
    EXPECT_FALSE(bad.value(QLatin1String("result")).toBool());
}

TEST_F(KestrelSimTest, SecondLoginEndsTheFirstSession)
{
    const QByteArray first = client.session(kTel, kPassword);
    const QJsonObject before = client.post(QStringLiteral("user"), first).json();
    EXPECT_TRUE(before.value(QLatin1String("session_result")).toBool());
    // The account was added without these two values, so they are what the simulator gives by
    // default.
    EXPECT_EQ(before.value(QLatin1String("service_point")).toInt(), 1000);
    EXPECT_EQ(before.value(QLatin1String("limit")).toString(), QStringLiteral("2099/12/31"));

    const QByteArray second = client.session(kTel, kPassword);
    // The logout with the old session is part of the loop on purpose: the request with the second
    // session after it shows that the stale logout did not end the new session.
    for (const char* endpoint : {"env", "new", "user", "logout"}) {
        const QJsonObject old = client.post(QLatin1String(endpoint), first).json();
        // The default of true makes a missing field fail the check. With the usual default of
        // false, an answer without the field would pass as a refusal.
        EXPECT_FALSE(old.value(QLatin1String("session_result")).toBool(true)) << endpoint;
        EXPECT_FALSE(old.value(QLatin1String("result")).toBool(true)) << endpoint;
    }
    const QJsonObject env = client.post(QStringLiteral("env"), second).json();
    EXPECT_TRUE(env.value(QLatin1String("session_result")).toBool());
    EXPECT_EQ(env.value(QLatin1String("Interval")).toInt(), 60);
    EXPECT_FALSE(env.value(QLatin1String("UpdTime")).toString().isEmpty());

    // The session's number must be the account's.
    QByteArray otherNumber = second;
    // Only the last digit differs, and the login id and session id stay valid, so the refusal can
    // come only from the number.
    otherNumber.replace("ks_telnumber=0312345678", "ks_telnumber=0312345679");
    EXPECT_FALSE(
        client.post(QStringLiteral("new"), otherNumber).json().value(QLatin1String("session_result")).toBool());

    // Ends the session from the simulator's side, without a new login, and the client finds out
    // with its next request.
    ASSERT_TRUE(sim.endSession(kTel));
    EXPECT_FALSE(client.post(QStringLiteral("user"), second).json().value(QLatin1String("session_result")).toBool());
}

TEST_F(KestrelSimTest, FullListIsNewestFirstAndTheDifferenceOnlyNewer)
{
    // Three faxes are added from oldest to newest. The first has a fixed old time, and the other
    // two get theirs from the simulator, which has to keep them apart for the checks on the
    // difference further down.
    sim.addMessage(kTel, SimFolder::Fax, {{QStringLiteral("datetime"), QStringLiteral("2012-03-04 12:34:56")}});
    const QString middle = sim.addMessage(kTel, SimFolder::Fax, {{QStringLiteral("pages"), 3}});
    const QString newest = sim.addMessage(kTel, SimFolder::Fax,
                                          {{QStringLiteral("number"), QStringLiteral("anonymous")},
                                           {QStringLiteral("displayname"), QStringLiteral("山田商店")},
                                           {QStringLiteral("is_read"), true}});
    sim.addMessage(kTel, SimFolder::Send, {{QStringLiteral("error_code"), 2}});
    // The message is stored but raises no flag, which lets the check below tell "has messages"
    // from "has something new to report".
    sim.addMessage(kTel, SimFolder::Msg, {{QStringLiteral("seconds"), 12}, {QStringLiteral("notify"), false}});
    const QByteArray session = client.session(kTel, kPassword);

    // Asking for the flags also takes them back, so the same request a moment later must show the
    // fax flag down.
    const QJsonObject flags = client.post(QStringLiteral("new"), session).json();
    EXPECT_TRUE(flags.value(QLatin1String("tsnotifyfaxdataflag")).toBool());
    EXPECT_TRUE(flags.value(QLatin1String("tsnotifysendresultflag")).toBool());
    EXPECT_FALSE(flags.value(QLatin1String("tsnotifyvoicedataflag")).toBool());
    const QJsonObject again = client.post(QStringLiteral("new"), session).json();
    EXPECT_FALSE(again.value(QLatin1String("tsnotifyfaxdataflag")).toBool()) << "an arrival is reported once";

    const QJsonArray faxes = client.post(QStringLiteral("update"), session + "&data_type=fax")
                                 .json()
                                 .value(QLatin1String("faxes"))
                                 .toArray();
    ASSERT_EQ(faxes.size(), 3);
    const QJsonObject top = faxes.at(0).toObject();
    EXPECT_EQ(top.value(QLatin1String("receive_id")).toString(), newest);
    EXPECT_EQ(top.value(QLatin1String("sender_telnumber")).toString(), QStringLiteral("anonymous"));
    EXPECT_EQ(top.value(QLatin1String("displayname")).toString(), QStringLiteral("山田商店"));
    EXPECT_TRUE(top.value(QLatin1String("is_read")).toBool());
    for (const char* key : {"received_at", "filepath", "size", "error_code"})
        EXPECT_TRUE(top.contains(QLatin1String(key))) << key;
    // The size field of a fax holds its page count: the middle one was added with 3 pages. For a
    // voice message the same field holds the seconds, 12 further down.
    EXPECT_EQ(faxes.at(1).toObject().value(QLatin1String("size")).toInt(), 3);
    EXPECT_EQ(faxes.at(2).toObject().value(QLatin1String("received_at")).toString(),
              QStringLiteral("2012-03-04 12:34:56"));

    // Send results come in a list called "faxes" as well; only the voice messages use a list of
    // their own, "messages".
    const QJsonObject send = client.post(QStringLiteral("update"), session + "&data_type=send")
                                 .json()
                                 .value(QLatin1String("faxes"))
                                 .toArray()
                                 .at(0)
                                 .toObject();
    for (const char* key : {"send_id", "send_detail_id", "destination_number", "send_at", "page_count"})
        EXPECT_TRUE(send.contains(QLatin1String(key))) << key;
    EXPECT_EQ(send.value(QLatin1String("error_code")).toInt(), 2);
    const QJsonArray messages = client.post(QStringLiteral("update"), session + "&data_type=msg")
                                    .json()
                                    .value(QLatin1String("messages"))
                                    .toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).toObject().value(QLatin1String("size")).toInt(), 12);

    // The difference from the middle record's time, as the client normalises and encodes it.
    const QString since = faxes.at(1).toObject().value(QLatin1String("received_at")).toString();
    // The given time is the middle record's own, and only the newest comes back. A record with
    // exactly the time asked for is therefore left out, so a client can pass the time of its last
    // record without getting it again.
    const QJsonArray newer = client.post(QStringLiteral("diff"), session + "&data_type=fax&datetime=" + encode(since))
                                 .json()
                                 .value(QLatin1String("faxes"))
                                 .toArray();
    ASSERT_EQ(newer.size(), 1);
    EXPECT_EQ(newer.at(0).toObject().value(QLatin1String("receive_id")).toString(), newest);
    // The same instant written with a fraction and a zone has to match the oldest record's plain
    // "2012-03-04 12:34:56". If it did not, the oldest would come back too and the list would have
    // three entries instead of two.
    const QJsonArray older =
        client
            .post(QStringLiteral("diff"),
                  session + "&data_type=fax&datetime=" + encode(QStringLiteral("2012-03-04 12:34:56.000000+09")))
            .json()
            .value(QLatin1String("faxes"))
            .toArray();
    EXPECT_EQ(older.size(), 2);
    EXPECT_EQ(older.at(1).toObject().value(QLatin1String("receive_id")).toString(), middle);
    // A time that cannot be read refuses the whole request; it is not treated as "from the
    // beginning".
    EXPECT_FALSE(client.post(QStringLiteral("diff"), session + "&data_type=fax&datetime=yesterday")
                     .json()
                     .value(QLatin1String("result"))
                     .toBool());
}

TEST_F(KestrelSimTest, AttachmentsReportsMarksAndDeletions)
{
    const QString fax = sim.addMessage(kTel, SimFolder::Fax, {{QStringLiteral("pages"), 3}});
    const QString voice = sim.addMessage(kTel, SimFolder::Msg, {{QStringLiteral("seconds"), 2}});
    const QString sent =
        sim.addMessage(kTel, SimFolder::Send, {{QStringLiteral("report"), QStringLiteral("送信結果：正常")}});
    const QByteArray session = client.session(kTel, kPassword);
    // The record is read through the control side and not through a client request, so the path is
    // the one the simulator stored.
    const QJsonObject faxRecord = sim.folder(kTel, SimFolder::Fax).at(0).toObject();
    const QByteArray faxPath = encode(faxRecord.value(QLatin1String("filepath")).toString());
    // The id is encoded here but the path must come in already encoded, as faxPath does. An empty
    // path is sent for the voice message, which is still found by its id.
    const auto download = [&](const QString& id, const QByteArray& path, const char* type) {
        return client.post(QStringLiteral("data"), session + "&receive_id=" + encode(id) + "&file_path=" + path +
                                                       "&data_type=" + type + "&data_section=recv&Send_detail_id=0");
    };

    const Answer tiff = download(fax, faxPath, "tif");
    EXPECT_EQ(tiff.contentType, QByteArray("image/tiff"));
    // These are the first bytes of a TIFF file in little-endian order.
    EXPECT_TRUE(tiff.body.startsWith("II*"));
    const Answer pdf = download(fax, faxPath, "pdf");
    EXPECT_TRUE(pdf.body.startsWith("%PDF-1.4"));
    // The blank after /Page matters: it keeps the /Type /Pages node of the page tree out of the
    // count, leaving one match for each of the 3 pages.
    EXPECT_EQ(pdf.body.count("/Type /Page "), 3);
    const Answer wav = download(voice, {}, "wav");
    EXPECT_TRUE(wav.body.startsWith("RIFF"));
    // A WAV header of 44 bytes, then 2 seconds of 8000 samples with 2 bytes each: 44 + 32000 =
    // 32044.
    EXPECT_EQ(wav.body.size(), 44 + 2 * 8000 * 2);
    // Three ways to miss: the right id with a wrong path, a voice message asked for as a TIFF, and
    // an id that does not exist. They all get the same message.
    for (const Answer& refused :
         {download(fax, "%2fother", "tif"), download(voice, {}, "tif"), download("999", {}, "wav")}) {
        EXPECT_EQ(refused.json().value(QLatin1String("msg")).toString(), QStringLiteral("データが存在しません。"));
    }
    EXPECT_EQ(sim.folder(kTel, SimFolder::Fax).at(0).toObject().value(QLatin1String("is_read")).toBool(), false)
        << "downloading does not mark";

    // A send result has a second id of its own. It is stored as a number and has to be turned into
    // text for the form.
    const QString detail = QString::number(
        sim.folder(kTel, SimFolder::Send).at(0).toObject().value(QLatin1String("send_detail_id")).toInteger());
    const QJsonObject report =
        client
            .post(QStringLiteral("data"),
                  session + "&receive_id=" + sent.toLatin1() +
                      "&file_path=&data_type=tif&data_section=send&send_detail_id=" + detail.toLatin1())
            .json();
    // A report comes back as text inside a JSON answer, although the request asks for the type
    // tif, so the answer is parsed instead of being checked for a file header.
    EXPECT_EQ(report.value(QLatin1String("body")).toString(), QStringLiteral("送信結果：正常"));

    // The flag is named from the unread side: unread=0 marks the fax as read, and unread=1 takes
    // the mark away again.
    const QJsonObject marked =
        client.post(QStringLiteral("read"), session + "&unread=0&type=fax&id_list[]=" + fax.toLatin1()).json();
    EXPECT_TRUE(marked.value(QLatin1String("result")).toBool());
    EXPECT_TRUE(sim.folder(kTel, SimFolder::Fax).at(0).toObject().value(QLatin1String("is_read")).toBool());
    client.post(QStringLiteral("read"), session + "&unread=1&type=fax&id_list[]=" + fax.toLatin1());
    EXPECT_FALSE(sim.folder(kTel, SimFolder::Fax).at(0).toObject().value(QLatin1String("is_read")).toBool());
    // The name with brackets may be repeated in a form, so it is read as a list. Entry 0 is the
    // first of the two mark requests.
    EXPECT_EQ(
        KestrelSim::fields(sim.received(QStringLiteral("/ts/read")).at(0).toObject(), QStringLiteral("id_list[]")),
        QStringList{fax});

    const QJsonObject removed =
        client
            .post(QStringLiteral("remove"), session + "&type=msg&receive_id[]=" + voice.toLatin1() + "&receive_id[]=42")
            .json();
    // An unknown id makes the result false but does not hold back the others: the voice message
    // named in the same request is gone, as the next check shows.
    EXPECT_FALSE(removed.value(QLatin1String("result")).toBool()) << "one id was unknown";
    EXPECT_TRUE(sim.folder(kTel, SimFolder::Msg).isEmpty());
}

// The caller owns the result and frees it after the transfer, as SimClient::request does. libcurl
// copies the names and the data, so the arrays passed in may change afterwards.
curl_mime* uploadParts(CURL* curl, const QList<std::pair<const char*, QByteArray>>& fields, const QByteArray& file)
{
    curl_mime* mime = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, "send_file");
    // The length is given explicitly because a TIFF contains zero bytes, at which a terminated
    // string would be cut off.
    curl_mime_data(part, file.constData(), static_cast<size_t>(file.size()));
    curl_mime_filename(part, "MLSF20261201100000_0455556666.tif");
    for (const auto& [name, value] : fields) {
        part = curl_mime_addpart(mime);
        curl_mime_name(part, name);
        curl_mime_data(part, value.constData(), static_cast<size_t>(value.size()));
    }
    return mime;
}

TEST_F(KestrelSimTest, SendReservationsBecomeResultsAndForwardedFaxesArrive)
{
    const QString fax =
        sim.addMessage(kTel, SimFolder::Fax, {{QStringLiteral("pages"), 3}, {QStringLiteral("notify"), false}});
    const QByteArray session = client.session(kTel, kPassword);
    // The simulator's own 3-page fax is downloaded and used as the file to upload, so the page
    // counts checked below are all 3.
    const QByteArray tiff =
        client
            .post(QStringLiteral("data"), session + "&receive_id=" + fax.toLatin1() +
                                              "&file_path=&data_type=tif&data_section=recv&Send_detail_id=0")
            .body;
    const QByteArray loginId = sim.loginId(kTel).toLatin1();
    const QByteArray sessionId = sim.sessionId(kTel).toLatin1();
    QList<std::pair<const char*, QByteArray>> fields;
    QByteArray file;
    // Fields and file are captured by reference and read when a request builds its parts. Changing
    // the two variables is therefore enough to change the next upload.
    const auto upload = [&](CURL* c) { return uploadParts(c, fields, file); };

    fields = {{"login_id", loginId},
              {"session_id", sessionId},
              {"ks_telnumber", kTel.toLatin1()},
              {"destination_number", "045-555-6666"},
              {"reserve_datetime", "2026-12-01 10:00:00"},
              {"expired", "60"}};
    file = tiff;
    // The scrambler's alphabet has no blanks or Japanese, so the page is opened for a plain password.
    ASSERT_TRUE(sim.modifyAccount(kTel, {{QStringLiteral("password"), QStringLiteral("password1")}}));
    // The page has no session and is opened with the scrambled number and password, so this is put
    // together from the new password and not from kPassword. The session from the start of the
    // test stays in use after the password change.
    const QByteArray pages =
        "/sendlist?C1=" + KestrelApp::Crypt_GetCode(kTel.toLatin1()) + "&C2=" + KestrelApp::Crypt_GetCode("password1");
    const QJsonObject accepted = client.request(QStringLiteral("/ts/send"), nullptr, true, upload).json();
    EXPECT_TRUE(accepted.value(QLatin1String("result")).toBool())
        << accepted.value(QLatin1String("msg")).toString().toStdString();
    const QJsonObject sent = sim.received(QStringLiteral("/ts/send")).at(0).toObject();
    // The simulator looks into the uploaded file and records its pages, which shows that the
    // binary data arrived whole.
    EXPECT_EQ(KestrelSim::part(sent, QStringLiteral("send_file")).value(QLatin1String("pages")).toInt(), 3);
    EXPECT_EQ(KestrelSim::part(sent, QStringLiteral("destination_number")).value(QLatin1String("value")).toString(),
              QStringLiteral("045-555-6666"));
    // The page shows send_on while a reservation is waiting and send_off once none is left, as the
    // same request after the completion shows.
    EXPECT_TRUE(client.request(QString::fromLatin1(pages), nullptr).body.contains("send_on"));
    EXPECT_FALSE(
        client.post(QStringLiteral("new"), session).json().value(QLatin1String("tsnotifysendresultflag")).toBool())
        << "nothing is sent before the reservation is done";

    // The result is the number of reservations completed. The reserved date plays no part here:
    // the reservation turns into a send result at once, and the flag that was down before goes up.
    EXPECT_EQ(sim.completeSends(kTel), 1);
    const QJsonArray results = sim.folder(kTel, SimFolder::Send);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.at(0).toObject().value(QLatin1String("destination_number")).toString(),
              QStringLiteral("045-555-6666"));
    EXPECT_EQ(results.at(0).toObject().value(QLatin1String("page_count")).toInt(), 3);
    EXPECT_TRUE(client.request(QString::fromLatin1(pages), nullptr).body.contains("send_off"));
    EXPECT_TRUE(
        client.post(QStringLiteral("new"), session).json().value(QLatin1String("tsnotifysendresultflag")).toBool());

    // "/receive" carries percent-encoded values and must state the page count right.
    for (const auto& [dataSize, expected] : {std::pair{"2", false}, std::pair{"3", true}}) {
        fields = {{"login_id", loginId},
                  {"session_id", sessionId},
                  {"ks_telnumber", kTel.toLatin1()},
                  {"sender_telnumber", "03%205555"},
                  {"expired", "60"},
                  {"data_size", dataSize}};
        const QJsonObject answer = client.request(QStringLiteral("/ts/receive"), nullptr, true, upload).json();
        EXPECT_EQ(answer.value(QLatin1String("result")).toBool(), expected) << dataSize;
    }
    const QJsonArray faxes = sim.folder(kTel, SimFolder::Fax);
    // The fax from the start and the one accepted forward. Two and not three shows that the upload
    // with the wrong page count left nothing behind.
    ASSERT_EQ(faxes.size(), 2);
    // The sender was sent as 03%205555 and is stored decoded, with a blank. The list is newest
    // first, so the forwarded fax is at 0.
    EXPECT_EQ(faxes.at(0).toObject().value(QLatin1String("sender_telnumber")).toString(), QStringLiteral("03 5555"));

    file = "not a tiff";
    // Index 3 is the sender. The other fields, with the right page count of 3, stay as the last
    // turn of the loop left them, so only the file can be the reason for the refusal.
    fields[3] = {"sender_telnumber", "0355555555"};
    const QJsonObject broken = client.request(QStringLiteral("/ts/receive"), nullptr, true, upload).json();
    EXPECT_EQ(broken.value(QLatin1String("msg")).toString(), QStringLiteral("ファイルが不正です。"));
}

TEST_F(KestrelSimTest, WebPagesCheckTheScrambledCredentials)
{
    // Both values are turned into code page 932 before they are scrambled. They are passed in one
    // arg call, which fills both places at once, so a percent sign in the first value cannot be
    // taken for a place marker.
    const auto page = [&](const QString& path, const QString& tel, const QString& password) {
        const QString query =
            QStringLiteral("?C1=%1&C2=%2")
                .arg(QString::fromLatin1(KestrelApp::Crypt_GetCode(KestrelApp::Platform::toCp932(tel))),
                     QString::fromLatin1(KestrelApp::Crypt_GetCode(KestrelApp::Platform::toCp932(password))));
        return client.request(path + query, nullptr);
    };
    const Answer start = page(QStringLiteral("/start"), kTel, QStringLiteral("password1"));
    // The account still has kPassword at this point. After the change below the same credentials
    // open the page, so the 403 came from the password and not from the form of the query.
    EXPECT_EQ(start.status, 403);
    ASSERT_TRUE(sim.modifyAccount(kTel, {{QStringLiteral("password"), QStringLiteral("password1")}}));
    for (const char* path : {"/start", "/filefax", "/sendlist"}) {
        const Answer answer = page(QLatin1String(path), kTel, QStringLiteral("password1"));
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_TRUE(answer.body.contains(kTel.toLatin1())) << path;
    }
    // No reservation was made in this test, so the page shows the idle state.
    EXPECT_TRUE(page(QStringLiteral("/sendlist"), kTel, QStringLiteral("password1")).body.contains("send_off"));
    // These two pages are open to anyone and take no credentials. An unknown path gives 404, not
    // the 403 of a refused page.
    EXPECT_EQ(client.request(QStringLiteral("/login"), nullptr).status, 200);
    EXPECT_EQ(client.request(QStringLiteral("/information/help/ts/"), nullptr).status, 200);
    EXPECT_EQ(client.request(QStringLiteral("/nothing"), nullptr).status, 404);
}

TEST_F(KestrelSimTest, ArmedFaultsAnswerTheNextRequestsOnly)
{
    const QByteArray session = client.session(kTel, kPassword);

    // A fault armed for a path waits for that path: the request to "user" passes, and the two
    // after it to "new" use the fault up. The third is answered normally again.
    ASSERT_TRUE(sim.busyNext(2, QStringLiteral("/ts/new")));
    EXPECT_TRUE(client.post(QStringLiteral("user"), session).json().value(QLatin1String("result")).toBool())
        << "another path is not touched";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(client.post(QStringLiteral("new"), session).json().value(QLatin1String("msg")).toString(),
                  QStringLiteral("System Busy"));
    EXPECT_TRUE(client.post(QStringLiteral("new"), session).json().value(QLatin1String("result")).toBool());

    // Armed without a path, so it hits whichever request comes next.
    ASSERT_TRUE(sim.failNext(1, SimFailMode::Http500));
    EXPECT_EQ(client.post(QStringLiteral("env"), session).status, 500);
    ASSERT_TRUE(sim.failNext(1, SimFailMode::Close, QStringLiteral("/ts/env")));
    const Answer closed = client.post(QStringLiteral("env"), session);
    // The connection ends before any answer, so this shows as a libcurl error and not as an HTTP
    // status.
    EXPECT_NE(closed.code, CURLE_OK);
    EXPECT_TRUE(closed.body.isEmpty());

    ASSERT_TRUE(sim.malformedNext(1));
    const Answer malformed = client.post(QStringLiteral("env"), session);
    EXPECT_TRUE(QJsonDocument::fromJson(malformed.body).isNull());
    ASSERT_TRUE(sim.nonObjectNext(1));
    EXPECT_TRUE(QJsonDocument::fromJson(client.post(QStringLiteral("env"), session).body).isArray());
    // The canned body replaces the whole answer, and no login takes place. The session from the
    // start stays valid, which the delayed request below relies on.
    ASSERT_TRUE(sim.respondNext(1, R"({"result":true})", QStringLiteral("/ts/login")));
    EXPECT_EQ(client.login(kTel, kPassword).body, QByteArray(R"({"result":true})"));

    // The 300 ms lie far below the client's limit of 30 seconds, so the request is late but still
    // gets its proper answer.
    ASSERT_TRUE(sim.delayNext(1, 300));
    const Answer late = client.post(QStringLiteral("env"), session);
    EXPECT_TRUE(late.json().value(QLatin1String("result")).toBool());

    QStringList faults;
    // Five requests went to this path. The malformed body and the array are both logged as
    // "respond", as answers put in from outside, and the delayed request has no fault name because
    // it was answered properly.
    for (const QJsonValue& r : sim.received(QStringLiteral("/ts/env")))
        faults.append(r.toObject().value(QLatin1String("fault")).toString());
    EXPECT_EQ(faults, (QStringList{QStringLiteral("http500"), QStringLiteral("close"), QStringLiteral("respond"),
                                   QStringLiteral("respond"), QString()}));

    // An unknown mode and an unknown command come back as ok false, so a misspelt fault in a test
    // cannot pass as armed.
    EXPECT_FALSE(sim.control(QStringLiteral("fail"), {{QStringLiteral("mode"), QStringLiteral("explode")}})
                     .value(QLatin1String("ok"))
                     .toBool());
    EXPECT_FALSE(sim.control(QStringLiteral("no_such_command")).value(QLatin1String("ok")).toBool());
    EXPECT_FALSE(sim.addAccount(kTel, QStringLiteral("again"))) << "the account exists";
}

TEST_F(KestrelSimTest, RandomFaultsFollowTheSeedAndAreCounted)
{
    const QByteArray session = client.session(kTel, kPassword);
    // The seed is sent with every change of the rates, so each call starts the sequence of random
    // faults afresh.
    const auto chaos = [&](const QJsonObject& rates) {
        return sim.control(QStringLiteral("chaos"), {{QStringLiteral("seed"), 7}, {QStringLiteral("rates"), rates}})
            .value(QLatin1String("ok"))
            .toBool();
    };
    // The faults twenty requests meet, drawn from the same seed twice over.
    const auto run = [&] {
        sim.clearReceived();
        EXPECT_TRUE(chaos({{QStringLiteral("http5xx"), 0.3}, {QStringLiteral("non_object"), 0.3}}));
        for (int i = 0; i < 20; ++i)
            client.post(QStringLiteral("env"), session);
        QStringList faults;
        for (const QJsonValue& r : sim.received())
            faults.append(r.toObject().value(QLatin1String("fault")).toString());
        return faults;
    };
    const QStringList first = run();
    EXPECT_EQ(run(), first);
    // The rates 0.3 and 0.3 leave about 0.4 for requests without a fault. All three outcomes must
    // turn up in the twenty, otherwise two equal runs would prove little.
    EXPECT_TRUE(first.contains(QStringLiteral("http5xx")) && first.contains(QStringLiteral("non_object")) &&
                first.contains(QString()));

    // Each kind at rate 1: what the request meets.
    ASSERT_TRUE(chaos({{QStringLiteral("huge_array"), 1.0}}));
    const QJsonObject array = client.post(QStringLiteral("update"), session + "&data_type=fax").json();
    // The list is well formed JSON with more than 100000 empty objects, and the answer still says
    // result true. Only its size and its empty records are out of the ordinary.
    EXPECT_GT(array.value(QLatin1String("faxes")).toArray().size(), 100000);
    EXPECT_EQ(array.value(QLatin1String("faxes")).toArray().first().toObject(), QJsonObject());
    EXPECT_TRUE(array.value(QLatin1String("result")).toBool());
    // Anything but a list is refused, never taken: the service did nothing with it.
    EXPECT_FALSE(client.post(QStringLiteral("read"), session + "&unread=0&type=fax&id_list[]=1")
                     .json()
                     .value(QLatin1String("result"))
                     .toBool(true));
    ASSERT_TRUE(chaos({{QStringLiteral("html"), 1.0}}));
    EXPECT_TRUE(client.post(QStringLiteral("env"), session).contentType.startsWith("text/html"));
    ASSERT_TRUE(chaos({{QStringLiteral("malformed_json"), 1.0}}));
    EXPECT_TRUE(QJsonDocument::fromJson(client.post(QStringLiteral("env"), session).body).isNull());
    // Unlike the other kinds this one has a lasting effect: the session is really ended, not just
    // reported as ended.
    ASSERT_TRUE(chaos({{QStringLiteral("session_end"), 1.0}}));
    EXPECT_FALSE(
        client.post(QStringLiteral("env"), session).json().value(QLatin1String("session_result")).toBool(true));
    EXPECT_TRUE(sim.loginId(kTel).isEmpty()) << "the session is over for good";
    // Needed before the login, which would otherwise meet the rate of 1 as well.
    ASSERT_TRUE(
        sim.control(QStringLiteral("chaos"), {{QStringLiteral("off"), true}}).value(QLatin1String("ok")).toBool());
    EXPECT_EQ(client.login(kTel, kPassword).status, 200);

    const QJsonObject counters = sim.control(QStringLiteral("counters"));
    const QJsonObject faults = counters.value(QLatin1String("faults")).toObject();
    // Two, because the refused mark request met the same fault as the list before it.
    EXPECT_EQ(faults.value(QLatin1String("huge_array")).toInteger(), 2);
    EXPECT_EQ(faults.value(QLatin1String("session_end")).toInteger(), 1);
    // One login for the session, two runs of twenty, and six single requests: the list, the mark,
    // three to "env" and the last login. Emptying the log between the runs does not reset this
    // counter.
    EXPECT_EQ(counters.value(QLatin1String("requests")).toInteger(), 1 + 40 + 6);
    // An empty entry is a request without a fault, and both runs are equal. If 8 of the 20 were
    // empty, the runs would give 40 - 16 = 24, and the five single faults would make it 29. The
    // last login came after the switch-off and adds nothing.
    EXPECT_EQ(counters.value(QLatin1String("faults_total")).toInteger(),
              first.size() * 2 - first.count(QString()) * 2 + 5);

    // Settings it cannot follow are refused.
    EXPECT_FALSE(chaos({{QStringLiteral("lightning"), 0.1}}));
    // Both kinds are known, but 0.6 and 0.6 add up to 1.2, more than one request can be divided
    // into.
    EXPECT_FALSE(chaos({{QStringLiteral("close"), 0.6}, {QStringLiteral("html"), 0.6}}));
}

TEST_F(KestrelSimTest, ClientsThatDoNotTrustTheTestCaAreRefused)
{
    // The handshake fails on the certificate, before any HTTP is sent, so the simulator's log
    // stays empty.
    const Answer untrusted = client.post(QStringLiteral("login"), "ks_telnumber=0312345678", false);
    EXPECT_EQ(untrusted.code, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(sim.received().isEmpty()) << "nothing reached the service";
    // The same body with the test CA completes. It lacks a password and a version, but only the
    // transport is checked here, not the login.
    EXPECT_EQ(client.post(QStringLiteral("login"), "ks_telnumber=0312345678").code, CURLE_OK);
}

TEST(KestrelSimDemo, DemoAccountHasMessagesInEveryFolder)
{
    // Stands outside the fixture because this simulator needs its own start options. The account
    // comes from the demo option and not from addAccount.
    KestrelSim sim({QStringLiteral("--demo"), QStringLiteral("--demo-password"), QStringLiteral("demo pw")});
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    SimClient client(sim);
    const QByteArray session = client.session(QStringLiteral("0312345678"), QStringLiteral("demo pw"));
    for (const char* type : {"fax", "send", "msg"}) {
        const QJsonObject list = client.post(QStringLiteral("update"), session + "&data_type=" + type).json();
        // The type is a plain char pointer, so it is wrapped to compare the text; a bare == would
        // compare addresses. Only "msg" has its list under "messages".
        const QJsonArray records =
            list.value(QLatin1String(std::string_view(type) == "msg" ? "messages" : "faxes")).toArray();
        EXPECT_GE(records.size(), 3) << type;
    }
}

} // namespace
