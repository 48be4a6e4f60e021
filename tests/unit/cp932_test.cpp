#include "platform/Cp932.h"

#include <gtest/gtest.h>

using namespace KestrelApp::Platform;

TEST(Cp932, JapaneseTextSurvivesTheRoundTripWithTheCodePagesBytes)
{
    struct Case
    {
        const char* text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ABC 123", QByteArray("ABC 123")},
        {"あ", QByteArray("\x82\xA0")},
        {"テスト", QByteArray("\x83\x65\x83\x58\x83\x67")},
        {"ｱｲ", QByteArray("\xB1\xB2")}, // half-width katakana: one byte each
        {"～", QByteArray("\x81\x60")}, // FULLWIDTH TILDE, where code page 932 differs from plain Shift-JIS
        {"①", QByteArray("\x87\x40")},  // an extension character of code page 932
        {"表", QByteArray("\x95\x5C")}, // a trail byte that is "\" in ASCII
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(toCp932(text), c.bytes) << c.text;
        EXPECT_EQ(fromCp932(c.bytes), text) << c.text;
    }
    const QString mixed = QStringLiteral("受信FAX一覧 ｶﾀｶﾅ 2026年12月1日 電話03-1234-5678");
    EXPECT_EQ(fromCp932(toCp932(mixed)), mixed);
    EXPECT_TRUE(toCp932(QString()).isEmpty());
    EXPECT_TRUE(fromCp932(QByteArray()).isEmpty());
}

TEST(Cp932, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(toCp932(QStringLiteral("A😀B")), QByteArray("A?B"));
    EXPECT_EQ(toCp932(QStringLiteral("한")), QByteArray("?"));
    EXPECT_EQ(toCp932(QStringLiteral("あ한い")), QByteArray("\x82\xA0?\x82\xA2"));
    // Broken input the other way: a lone lead byte at the end, a byte the code page leaves undefined.
    EXPECT_EQ(fromCp932(QByteArray("a\x82")), QStringLiteral("a?"));
    EXPECT_EQ(fromCp932(QByteArray("a\xA0z")), QStringLiteral("a?z"));
}

TEST(Cp932, CuttingNeverSplitsADoubleByteCharacter)
{
    const QByteArray bytes = toCp932(QStringLiteral("aあｱい")); // 61 | 82 A0 | B1 | 82 A2
    ASSERT_EQ(bytes.size(), 6);
    const struct
    {
        int max;
        QByteArray expected;
    } cases[] = {
        {0, QByteArray()},
        {1, QByteArray("a")},
        {2, QByteArray("a")},
        {3, QByteArray("a\x82\xA0")},
        {4, QByteArray("a\x82\xA0\xB1")},
        {5, QByteArray("a\x82\xA0\xB1")},
        {6, bytes},
        {100, bytes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutCp932(bytes, c.max), c.expected) << c.max;
    // A trail byte in the lead-byte range is still read as the second half of its character.
    const QByteArray twoKanji = toCp932(QStringLiteral("亜亜")); // 88 9F 88 9F
    EXPECT_EQ(cutCp932(twoKanji, 3), twoKanji.left(2));
}

TEST(Cp932, UtfEightBytesConvertAsTheirQStringWould)
{
    // Each text twice: the second conversion of a character is taken from what the first one learnt.
    const QByteArray texts[] = {
        "plain ASCII \\ ~",
        "山田商店 ｱｲｳ ①Ⅱ ～－",
        "\xEF\xBB\xBF"
        "a byte order mark first",
        "a\xEF\xBB\xBF"
        "b",
        "emoji \xF0\x9F\x98\x80 and \xE2\x82\xAC",
        "broken \xE3\x81 sequence \xFF \xC0\x80 \xED\xA0\x80",
        QByteArray("zero \0 inside", 13),
    };
    for (int round = 0; round < 2; ++round) {
        for (const QByteArray& text : texts) {
            EXPECT_EQ(utf8ToCp932(std::string_view(text.constData(), static_cast<size_t>(text.size()))),
                      toCp932(QString::fromUtf8(text)))
                << text.toHex().constData();
        }
    }
}
