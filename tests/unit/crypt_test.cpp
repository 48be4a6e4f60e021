/*
 * Tests a text scrambler whose output depends on the current second, from its lookup tables and
 * check digit up to whole round trips and the refusal of malformed input. A ManualClock holds the
 * time still, so a test chooses the code table by choosing the second. Crypt_GetCode makes the
 * code texts, parse() takes them apart for checks on single parts, and Crypt_Decode has to bring
 * the text back. Failing calls are given outputs that already hold a value, which shows that they
 * leave them alone.
 */
#include "foundation/Crypt.h"
#include "platform/Cp932.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>

using namespace KestrelApp;
using TesselaTest::ManualClock;

namespace {

// The characters a URL may carry without percent-encoding: letters, digits and four marks.
const QByteArray kUrlSafe("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");

// The parts of a code text in the order they stand: two length digits, one table digit, one kind
// digit per character of the text, the codes, one check digit. "0110!5" splits into length 1,
// table 1, kind "0", code "!" and check "5".
struct Parsed
{
    int length = -1;
    int table = -1;
    QByteArray kinds;
    QByteArray codes;
    char check = 0;
};

// Splits without checking anything, so it is meant for what Crypt_GetCode returned for a text it
// accepts. An empty code would already be read out of bounds at code[2].
Parsed parse(const QByteArray& code)
{
    Parsed p;
    p.length = code.left(2).toInt();
    p.table = code[2] - '0';
    p.kinds = code.mid(3, p.length);
    // The 4 stands for the two length digits, the table digit and the check digit. Ten digits give
    // 24 characters in all, which leaves 24 - 4 - 10 = 10 for the codes.
    p.codes = code.mid(3 + p.length, code.size() - 4 - p.length);
    p.check = code.back();
    return p;
}

// Seconds at which the scrambler draws each table number, found by scrambling at successive seconds.
QList<QDateTime> secondsCoveringAllTables(ManualClock& clock)
{
    // Entry table - 1 belongs to that table; an entry stays an invalid QDateTime until its table
    // is drawn.
    QList<QDateTime> found(kCryptTableCount);
    QSet<int> seen;
    QDateTime t = clock.now();
    // Stops as soon as each table has turned up, or after 1000 seconds if one never does. The
    // clock is left at the last second tried, so callers have to set it again before they rely on
    // a table.
    for (int i = 0; i < 1000 && seen.size() < kCryptTableCount; ++i, t = t.addSecs(1)) {
        clock.setNow(t);
        const int table = Crypt_GetCode("1")[2] - '0';
        if (!seen.contains(table)) {
            seen.insert(table);
            found[table - 1] = t;
        }
    }
    // An ASSERT would not compile here, since it returns without a value and this function has one
    // to return.
    EXPECT_EQ(seen.size(), kCryptTableCount);
    return found;
}

} // namespace

TEST(CryptTables, RowsArePrintableNonBlankAndUniquePerRow)
{
    // Row 0 is the plain alphabet, one character per column. The rows from 1 on hold the codes,
    // two characters per column, so column n starts at offset 2 * n.
    const QByteArray alphabet(Crypt_CharTableRow(0));
    ASSERT_EQ(alphabet.size(), kCryptCharColumns);
    QSet<char> plain;
    for (const char c : alphabet) {
        EXPECT_TRUE(c > ' ' && c < 0x7f) << int(c);
        EXPECT_FALSE(c >= '0' && c <= '9') << "digits go through the digit table: " << c;
        plain.insert(c);
    }
    // A set drops duplicates, so the full count proves that no character stands in the alphabet
    // twice.
    EXPECT_EQ(plain.size(), kCryptCharColumns);
    EXPECT_EQ(QByteArray(Crypt_NumTableRow(0)), QByteArray("0123456789"));

    for (int row = 1; row <= kCryptTableCount; ++row) {
        const QByteArray chars(Crypt_CharTableRow(row));
        ASSERT_EQ(chars.size(), 2 * kCryptCharColumns) << row;
        QSet<QByteArray> codes;
        for (int col = 0; col < kCryptCharColumns; ++col)
            codes.insert(chars.mid(2 * col, 2));
        // Two columns with the same code could not be told apart when decoding.
        EXPECT_EQ(codes.size(), kCryptCharColumns) << "duplicate code in character row " << row;

        const QByteArray nums(Crypt_NumTableRow(row));
        ASSERT_EQ(nums.size(), kCryptNumColumns) << row;
        EXPECT_EQ(QSet<char>(nums.begin(), nums.end()).size(), kCryptNumColumns) << "digit row " << row;

        // Codes go into query strings unencoded.
        for (const char c : chars + nums)
            EXPECT_TRUE(kUrlSafe.contains(c)) << "row " << row << " holds " << c;
    }
    // A row number past either end gives a null pointer instead of a neighbouring row.
    EXPECT_EQ(Crypt_CharTableRow(6), nullptr);
    EXPECT_EQ(Crypt_NumTableRow(-1), nullptr);
}

TEST(CryptLookups, EncodeAndDecodeAgreeForEveryEntry)
{
    for (int table = 1; table <= kCryptTableCount; ++table) {
        for (const char c : QByteArray(Crypt_CharTableRow(0))) {
            QByteArray code;
            ASSERT_TRUE(Crypt_GetCodeChar(table, c, code));
            char back = 0;
            ASSERT_TRUE(Crypt_GetDeCodeChar(table, code, back));
            EXPECT_EQ(back, c);
        }
        for (char d = '0'; d <= '9'; ++d) {
            char code = 0;
            ASSERT_TRUE(Crypt_GetCodeNum(table, d, code));
            char back = 0;
            ASSERT_TRUE(Crypt_GetDeCodeNum(table, code, back));
            EXPECT_EQ(back, d);
        }
    }
    // Both outputs start with a known value, and the checks at the end show that none of the
    // refused lookups touched them.
    QByteArray code("keep");
    char c = 'k';
    EXPECT_FALSE(Crypt_GetCodeChar(1, ' ', code));
    EXPECT_FALSE(Crypt_GetCodeChar(1, '5', code));
    // Table 0 is the plain row and not one to encode with; 6 lies past the last table.
    EXPECT_FALSE(Crypt_GetCodeChar(0, 'A', code));
    EXPECT_FALSE(Crypt_GetCodeChar(6, 'A', code));
    EXPECT_EQ(code, QByteArray("keep"));
    EXPECT_FALSE(Crypt_GetCodeNum(1, 'a', c));
    // "00" is the pair written for a byte that has no code and none before it to repeat, so it
    // must not decode to anything.
    EXPECT_FALSE(Crypt_GetDeCodeChar(1, "00", c));
    EXPECT_FALSE(Crypt_GetDeCodeChar(1, "A", c));
    EXPECT_FALSE(Crypt_GetDeCodeNum(1, ' ', c));
    EXPECT_FALSE(Crypt_GetDeCodeNum(9, 'g', c));
    EXPECT_EQ(c, 'k');
}

TEST(CryptCheckDigit, FollowsGs1Mod10)
{
    // EAN-13 numbers with their published check digits, and code characters below and above "0".
    const std::pair<QByteArray, char> cases[] = {
        {"400638133393", '1'},
        {"629104150021", '3'},
        {"978030640615", '7'},
        {"", '0'},
        {"A", '9'},
        {"-", '9'},
        {"~", '6'},
        {"0000000", '0'},
    };
    // The weights run 3, 1, 3, 1 from the right, and each character counts as its distance from
    // "0". "400638133393" sums to 89, so 1 completes the ten. "A" is 17, times 3 is 51, which
    // leaves 9. "-" is -3, times 3 is -9, and the digit must still come out as 9 and not as a
    // negative remainder. A sum of zero gives "0", not 10.
    for (const auto& [codes, digit] : cases)
        EXPECT_EQ(Crypt_GetPart5(codes), digit) << codes.constData();
}

TEST(CryptScramble, RoundTripsInEveryTableWithLengthAndParityRules)
{
    ManualClock clock;
    const QList<QDateTime> seconds = secondsCoveringAllTables(clock);
    // The fourth text has 41 letters and reaches the longest code there is: 2 + 1 + 41 + 82 + 1 =
    // 127 characters.
    const QByteArray texts[] = {
        "09012345678",
        "abcXYZ",
        "pass-Word_1!",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno",
        "pqrstuvwxyz!#$%()*+,-./:;=?@[]^_{|}~0123",
        "0123456789012345678901234567890123456789012345678901234567890",
    };
    for (int table = 1; table <= kCryptTableCount; ++table) {
        // The second decides the table, so going back to a second found earlier brings its table
        // back.
        clock.setNow(seconds[table - 1]);
        for (const QByteArray& text : texts) {
            SCOPED_TRACE(text.constData());
            const QByteArray code = Crypt_GetCode(text);
            ASSERT_FALSE(code.isEmpty());
            const Parsed p = parse(code);
            EXPECT_EQ(code.left(2), QByteArray::number(text.size()).rightJustified(2, '0'));
            EXPECT_EQ(p.table, table);

            qsizetype digits = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const bool isDigit = text[i] >= '0' && text[i] <= '9';
                digits += isDigit;
                ASSERT_TRUE(p.kinds[i] >= '0' && p.kinds[i] <= '9');
                // The parity of the kind digit tells the decoder how far to step: even means a
                // digit with one code character, odd means another character with two.
                EXPECT_EQ((p.kinds[i] - '0') % 2 == 0, isDigit) << "kind digit " << i;
            }
            // "pass-Word_1!" has one digit among 12 characters, so its codes take 1 + 2 * 11 = 23
            // and the whole text 2 + 1 + 12 + 23 + 1 = 39.
            EXPECT_EQ(p.codes.size(), digits + 2 * (text.size() - digits));
            EXPECT_EQ(code.size(), 2 + 1 + text.size() + p.codes.size() + 1);
            EXPECT_LE(code.size(), kCryptMaxCodeLength);
            // The check digit covers the codes alone, not the length, table or kind digits.
            EXPECT_EQ(p.check, Crypt_GetPart5(p.codes));

            QByteArray plain;
            EXPECT_EQ(Crypt_Decode(code, plain), CryptDecodeResult::Decoded);
            EXPECT_EQ(plain, text);
        }
    }
}

TEST(CryptScramble, DigitsOnlyAndLettersOnlyCodeWidths)
{
    ManualClock clock;
    EXPECT_EQ(parse(Crypt_GetCode("0312345678")).codes.size(), 10);
    EXPECT_EQ(parse(Crypt_GetCode("abcdefghij")).codes.size(), 20);
}

TEST(CryptScramble, SameSecondSameCodeOtherSecondsStillDecode)
{
    ManualClock clock;
    const QByteArray text("Secret-42");
    const QByteArray first = Crypt_GetCode(text);
    // The clock stands still between the two calls, so nothing but the time and the text can go
    // into the code.
    EXPECT_EQ(Crypt_GetCode(text), first);

    QSet<QByteArray> codes;
    for (int i = 0; i < 20; ++i) {
        clock.advance(1000);
        const QByteArray code = Crypt_GetCode(text);
        codes.insert(code);
        QByteArray plain;
        ASSERT_EQ(Crypt_Decode(code, plain), CryptDecodeResult::Decoded);
        EXPECT_EQ(plain, text);
    }
    // Some seconds may share a code, so twenty different ones are not asked for.
    EXPECT_GT(codes.size(), 1);
}

TEST(CryptScramble, EmptyAndTooLongGiveNothing)
{
    ManualClock clock;
    EXPECT_EQ(Crypt_GetCode(""), QByteArray());
    // 41 letters fill the 127 characters exactly; one more would not fit.
    EXPECT_EQ(Crypt_GetCode(QByteArray(41, 'a')).size(), 127);
    EXPECT_EQ(Crypt_GetCode(QByteArray(42, 'a')), QByteArray());
    // 61 digits need 2 + 1 + 61 + 61 + 1 = 126 characters. Another digit adds two, a kind and a
    // code, and 128 is over the limit of 127.
    EXPECT_EQ(Crypt_GetCode(QByteArray(61, '7')).size(), 126);
    EXPECT_EQ(Crypt_GetCode(QByteArray(62, '7')), QByteArray());
    // A length of 100 would not fit into the two length digits either.
    EXPECT_EQ(Crypt_GetCode(QByteArray(100, '7')), QByteArray());
}

TEST(CryptScramble, BytesOutsideTheAlphabetRepeatThePreviousCode)
{
    ManualClock clock;
    // The blank repeats the code of "b" (codes are written last byte first), so it comes back as "b".
    QByteArray plain;
    // "b" is coded first, the blank then repeats that code, and "a" follows with its own.
    ASSERT_EQ(Crypt_Decode(Crypt_GetCode("a b"), plain), CryptDecodeResult::Decoded);
    EXPECT_EQ(plain, QByteArray("abb"));

    // A double-byte character: both bytes are outside the alphabet, even a trail byte that looks like "A".
    const QByteArray katakana = Platform::toCp932(QStringLiteral("ア"));
    ASSERT_EQ(katakana, QByteArray("\x83\x41"));
    const QByteArray code = Crypt_GetCode("x" + katakana);
    const Parsed p = parse(code);
    // The two bytes of the katakana come last in the text and so are coded first. No earlier code
    // exists to repeat, and each of them is written as "00".
    EXPECT_EQ(p.codes.left(4), QByteArray("0000"));
    EXPECT_EQ(Crypt_Decode(code, plain), CryptDecodeResult::UnknownCode);
    // Still the result of the decoding before, because a failed one does not write to plain.
    EXPECT_EQ(plain, QByteArray("abb"));
}

TEST(CryptDecode, ChangedTableNumberDoesNotGiveTheText)
{
    ManualClock clock;
    const QByteArray text("user-Pass99");
    const QByteArray code = Crypt_GetCode(text);
    const int table = code[2] - '0';
    for (int other = 1; other <= kCryptTableCount; ++other) {
        if (other == table)
            continue;
        QByteArray changed = code;
        changed[2] = static_cast<char>('0' + other);
        QByteArray plain("unchanged");
        const CryptDecodeResult result = Crypt_Decode(changed, plain);
        // Another table may know none of the codes, or may read them as different characters. Both
        // outcomes are accepted; the original text is not.
        if (result == CryptDecodeResult::Decoded)
            EXPECT_NE(plain, text) << other;
        else
            EXPECT_EQ(plain, QByteArray("unchanged"));
    }
}

TEST(CryptDecode, CheckDigitIsNotVerified)
{
    ManualClock clock;
    QByteArray code = Crypt_GetCode("0312345678");
    // Nine of these ten digits differ from the computed one, and the outcome is the same for all
    // ten.
    for (char d = '0'; d <= '9'; ++d) {
        code.back() = d;
        QByteArray plain;
        EXPECT_EQ(Crypt_Decode(code, plain), CryptDecodeResult::Decoded);
        EXPECT_EQ(plain, QByteArray("0312345678"));
    }
}

TEST(CryptDecode, GarbageFailsAndLeavesTheOutput)
{
    ManualClock clock;
    const QByteArray good = Crypt_GetCode("ab1");
    const struct
    {
        QByteArray code;
        // Malformed means the layout does not add up: bad header digits, a table out of range, or
        // too few characters for the kinds. UnknownCode means the layout fits but the table has no
        // such code, as in "0110!5".
        CryptDecodeResult expected;
    } cases[] = {
        {"", CryptDecodeResult::Empty},
        {"1", CryptDecodeResult::Malformed},
        {"01", CryptDecodeResult::Malformed},
        {"x11", CryptDecodeResult::Malformed},
        {"0x1", CryptDecodeResult::Malformed},
        {"01x0g5", CryptDecodeResult::Malformed},
        {"0100g5", CryptDecodeResult::Malformed},   // table 0
        {"0160g5", CryptDecodeResult::Malformed},   // table 6
        {"9915", CryptDecodeResult::Malformed},     // length beyond the text
        {"011x", CryptDecodeResult::Malformed},     // kind digit not a digit
        {"0110", CryptDecodeResult::Malformed},     // no room for the code
        {"0111g5", CryptDecodeResult::Malformed},   // odd kind needs two code characters
        {"0110!5", CryptDecodeResult::UnknownCode}, // "!" is no digit code of table 1
        {"0111!!5", CryptDecodeResult::UnknownCode},
    };
    for (const auto& c : cases) {
        QByteArray plain("before");
        EXPECT_EQ(Crypt_Decode(c.code, plain), c.expected) << c.code.constData();
        EXPECT_EQ(plain, QByteArray("before")) << c.code.constData();
    }
    // A cut-off code text never decodes.
    QByteArray plain("before");
    // "ab1" gives 12 characters, five of them codes. Without the last three, 9 - 4 - 3 = 2 are
    // left for the codes, fewer than the kinds ask for.
    EXPECT_NE(Crypt_Decode(good.left(good.size() - 3), plain), CryptDecodeResult::Decoded);
    EXPECT_EQ(plain, QByteArray("before"));
    // Length 00, table 1, no kinds, no codes, check digit 0: a valid text of no characters. It
    // differs from an empty input, which is answered with Empty.
    EXPECT_EQ(Crypt_Decode("0010", plain), CryptDecodeResult::Decoded);
    EXPECT_EQ(plain, QByteArray());
}

TEST(CryptDecode, RandomBytesNeverCrash)
{
    // The fixed seed gives the same inputs in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // Goes past the 127 characters of the longest real code, and down to nothing at all.
    std::uniform_int_distribution<int> len(0, 140);
    for (int i = 0; i < 5000; ++i) {
        QByteArray code(len(rng), '\0');
        for (char& c : code)
            c = static_cast<char>(byte(rng));
        // A plausible header makes the walk through the codes reachable.
        if (code.size() >= 3 && i % 2 == 0) {
            // This runs for even i only, so the length is 00, 02, 04, 06 or 08 while the table
            // goes through 1 to 5. For i = 6 the header is "062".
            code[0] = '0';
            code[1] = static_cast<char>('0' + i % 10);
            code[2] = static_cast<char>('1' + i % 5);
        }
        QByteArray plain("x");
        // A random text may happen to decode, and then plain can hold anything; the output is
        // checked after a failure only.
        if (Crypt_Decode(code, plain) != CryptDecodeResult::Decoded) {
            ASSERT_EQ(plain, QByteArray("x"));
        }
    }
}
