// Answers the service should never send but a broken or hostile peer can: how the analyses read them is fixed
// here, so a change of the JSON reader underneath cannot change what the client makes of them.

#include "platform/Cp932.h"
#include "service/httpCovCls.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace KestrelApp;

namespace {

// Expected texts are written as UTF-8 literals and turned into code page 932 bytes here, because
// szMsg is compared in that form.
QByteArray sjis(const char* utf8)
{
    return Platform::toCp932(QString::fromUtf8(utf8));
}

// The depth counts the repeated brackets and leaves out both the inner text and the object the
// caller puts around the result.
QByteArray nested(const QByteArray& open, const QByteArray& inner, const QByteArray& close, int depth)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

} // namespace

// Each row is one answer body with the return value and the three fields it must leave behind. In
// the refused rows the fields are expected at 0 and empty, so a refusal also means that nothing
// read before the fault was stored.
TEST(ServiceOddAnswers, UserAnalysisReadsEveryOddFormAsBefore)
{
    // Numbers outside the 32-bit range are expected to stop at these ends instead of wrapping
    // round.
    constexpr qint32 Max = std::numeric_limits<qint32>::max();
    constexpr qint32 Min = std::numeric_limits<qint32>::min();
    struct Case
    {
        const char* what;
        QByteArray body;
        bool analysed;
        qint32 points;
        QByteArray limit;
        QByteArray msg;
    };
    // Fractions are cut towards zero: -.95e1 is -9.5 and gives -9. Thirty digits end at Max and
    // -1e300 at Min, yet 1e400 fits no double and spoils the whole answer. The depth rows pin a
    // limit on arrays: a value may sit inside at most 100 of them if it is itself an array or
    // object, so the object inside 99 passes and the one inside 100 fails, while 500 objects
    // without arrays are still read.
    const Case cases[] = {
        {"the last of two equal keys counts", R"({"service_point":5,"service_point":"x"})", true, 0, {}, {}},
        {"the last of two equal keys counts", R"({"service_point":"x","service_point":7})", true, 7, {}, {}},
        {"a leading zero", R"({"service_point":012})", true, 12, {}, {}},
        {"a bare decimal point", R"({"service_point":2.})", true, 2, {}, {}},
        {"a fraction without its zero", R"({"service_point":-.95e1})", true, -9, {}, {}},
        {"more digits than 64 bits hold", R"({"service_point":123456789012345678901234567890})", true, Max, {}, {}},
        {"below the range", R"({"service_point":-1e300})", true, Min, {}, {}},
        {"a number too large for a double", R"({"service_point":1e400})", false, 0, {}, {}},
        {"a key spelt with escapes", R"({"service_\u0070oint":3})", true, 3, {}, {}},
        {"bytes that are no UTF-8 are kept as bytes", "{\"limit\":\"\xff\x82\xa0\"}", true, 0, "\xff\x82\xa0", {}},
        {"bytes that are no UTF-8 become the default character", "{\"msg\":\"a\xff\"}", true, 0, {}, "a?"},
        {"an escaped character", R"({"msg":"\u5c71\u7530"})", true, 0, {}, sjis("山田")},
        {"an escaped pair of surrogates", R"({"msg":"\ud83d\ude00"})", true, 0, {}, "?"},
        {"an escaped zero", R"({"limit":"a\u0000b"})", true, 0, QByteArray("a\0b", 3), {}},
        {"a lone surrogate", R"({"msg":"\udc00"})", false, 0, {}, {}},
        {"a control character inside a string", "{\"msg\":\"a\tb\"}", false, 0, {}, {}},
        {"a byte order mark", "\xef\xbb\xbf{\"service_point\":1}", false, 0, {}, {}},
        {"white space around the object", "\t\r\n {\"service_point\":1} \n\t", true, 1, {}, {}},
        {"a trailing comma", R"({"service_point":1,})", false, 0, {}, {}},
        {"a zero byte after the object", QByteArray("{}\0", 3), false, 0, {}, {}},
        {"100 nested arrays", "{\"service_point\":4,\"x\":" + nested("[", "", "]", 100) + "}", true, 4, {}, {}},
        {"101 nested arrays", "{\"service_point\":4,\"x\":" + nested("[", "", "]", 101) + "}", false, 0, {}, {}},
        {"an object inside 99 arrays",
         "{\"service_point\":4,\"x\":" + nested("[", "{}", "]", 99) + "}",
         true,
         4,
         {},
         {}},
        {"an object inside 100 arrays", "{\"x\":" + nested("[", "{}", "]", 100) + "}", false, 0, {}, {}},
        {"500 nested objects", "{\"service_point\":6,\"x\":" + nested("{\"a\":", "1", "}", 500) + "}", true, 6, {}, {}},
        // Deeper nesting than any answer needs is refused rather than read until the stack runs out.
        {"200000 nested objects", "{\"x\":" + nested("{\"a\":", "1", "}", 200000) + "}", false, 0, {}, {}},
    };
    for (const Case& c : cases) {
        // A new client for every row keeps the values of one answer from passing for the result of
        // the next.
        auto client = std::make_unique<httpCovCls>();
        EXPECT_EQ(client->UserInfoAnalysis(c.body), c.analysed) << c.what;
        EXPECT_EQ(client->nServicePoint, c.points) << c.what;
        EXPECT_EQ(client->szLimit, c.limit) << c.what;
        EXPECT_EQ(client->szMsg, c.msg) << c.what;
    }
}

// Three records show what happens when a field is missing or has the wrong type: a text field then
// keeps what the record before it had. The order of the records therefore matters to the expected
// values.
TEST(ServiceOddAnswers, ListRecordsReadEveryOddFormAsBefore)
{
    auto client = std::make_unique<httpCovCls>();
    // The raw byte stands in a literal of its own. A raw string would not translate the escape,
    // and the b that follows is a hex digit which would otherwise be read as part of it.
    const QByteArray body = "{\"result\":true,\"result\":true,\"faxes\":["
                            R"({"receive_id":"A","displayname":"a)"
                            "\xff"
                            R"(b","size":02,"size":3.9},)"
                            "{\"receive_id\":7,\"send_id\":\"\x82\xa0\",\"displayname\":5},"
                            R"({"receive_id":"C","receive_id":8,"size":-1e20,"is_read":true,"is_read":null}])"
                            "}";
    ASSERT_TRUE(client->MailListAnalysis(body, nullptr, 1));
    // The count must be right before the records are indexed below.
    ASSERT_EQ(client->nFaxListCnt, 3);
    EXPECT_EQ(fieldText(client->stFaxList[0].szDisplayName), QByteArray("a?b"));
    // The second size wins and 3.9 is cut to 3.
    EXPECT_EQ(client->stFaxList[0].nSize, 3);
    // The receive_id of this record is the number 7, so the text of send_id is used in its place.
    EXPECT_EQ(fieldText(client->stFaxList[1].szReceive_id), QByteArray("\x82\xa0")) << "send_id, kept as bytes";
    EXPECT_EQ(fieldText(client->stFaxList[1].szDisplayName), QByteArray("a?b")) << "a number keeps the name";
    // The later receive_id, 8, hides the earlier "C", and there is no send_id to fall back on, so
    // the id of the second record remains.
    EXPECT_EQ(fieldText(client->stFaxList[2].szReceive_id), QByteArray("\x82\xa0")) << "the last receive_id is no text";
    EXPECT_EQ(client->stFaxList[2].nSize, std::numeric_limits<qint32>::min());
    EXPECT_TRUE(client->stFaxList[2].bUnread) << "the last is_read is no boolean";

    // One broken record anywhere makes the whole answer unreadable: not even the records before it are taken.
    const QByteArray broken = R"({"result":true,"faxes":[{"receive_id":"A"},{"receive_id":"B",}]})";
    // The list analysis returns true even for an unreadable body, unlike the user analysis, so a
    // caller has to look at the count. The client is the one that held three records, which shows
    // that the count is reset.
    EXPECT_TRUE(client->MailListAnalysis(broken, nullptr, 1));
    EXPECT_EQ(client->nFaxListCnt, 0);
}
