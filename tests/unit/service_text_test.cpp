/*
 * Checks the helpers that shape text on its way to the service and names on their way to the disk.
 * Text is first converted to code page 932 and then percent-encoded byte by byte, so the encoder
 * sees bytes and knows nothing of characters. The version text has a fixed width, and file names
 * lose whatever could lead out of their folder. Tables of input and expected output carry the
 * larger groups of cases.
 */
#include "platform/Cp932.h"
#include "service/SafeFileName.h"
#include "service/httpCovCls.h"

#include <gtest/gtest.h>

using namespace KestrelApp;

namespace {

QByteArray sjis(const char* utf8)
{
    return Platform::toCp932(QString::fromUtf8(utf8));
}

} // namespace

TEST(ServiceUrlEncode, ByteWiseLowerCaseHexWithOnlyTheUnreservedKept)
{
    struct Case
    {
        QByteArray input;
        QByteArray expected;
    };
    // The first テ is the bytes 83 65; 65 is the letter e and stays as it is, which gives %83e. A
    // space becomes %20 and a plus sign %2b, so the two cannot be confused. The row with a zero
    // byte passes its length, since a plain C string would end there.
    const Case cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"p&q", "p%26q"},
        {"1+1=2", "1%2b1%3d2"},
        {"/:?#[]@!$'()*,;%", "%2f%3a%3f%23%5b%5d%40%21%24%27%28%29%2a%2c%3b%25"},
        {"2012-03-04 12:34:56.000000+09", "2012-03-04%2012%3a34%3a56.000000%2b09"},
        // "テスト" in code page 932: every byte of a double-byte character is encoded, lower-case.
        {sjis("テスト"), "%83e%83X%83g"},
        // "表" has a trail byte that is a backslash in ASCII; it is encoded like any other byte.
        {sjis("表"), "%95%5c"},
        {QByteArray("\x00\x7f\xff", 3), "%00%7f%ff"},
        {"", ""},
    };
    // The input is reported in hex because some rows hold bytes that cannot be printed.
    for (const Case& c : cases)
        EXPECT_EQ(httpCovCls::UrlEncode(c.input), c.expected) << c.input.toHex().constData();
}

TEST(ServiceUtf8toSjis, ConvertsAndReplacesWhatCodePage932CannotHold)
{
    EXPECT_EQ(httpCovCls::UTF8toSjis(QByteArray("正常")), sjis("正常"));
    EXPECT_EQ(httpCovCls::UTF8toSjis(std::string("abc")), QByteArray("abc"));
    // An emoji has no code page 932 form: the default character takes its place.
    EXPECT_EQ(httpCovCls::UTF8toSjis(QByteArray("A\xF0\x9F\x98\x80Z")), QByteArray("A?Z"));
}

TEST(ServiceVersionText, FourNumbersPaddedToFourDigits)
{
    // Padding keeps the parts apart without separators: 30 becomes 0030 in the third group of
    // four.
    EXPECT_EQ(httpCovCls::VersionText(1, 2, 30, 4), QByteArray("0001000200300004"));
    EXPECT_EQ(httpCovCls::VersionText(9999, 0, 0, 12), QByteArray("9999000000000012"));
    EXPECT_EQ(httpCovCls::VersionText().size(), 16);
    // Called without arguments, the function uses the version numbers of the build.
    EXPECT_EQ(httpCovCls::VersionText(), httpCovCls::VersionText(TESSELA_VERSION_MAJOR, TESSELA_VERSION_MINOR,
                                                                 TESSELA_VERSION_PATCH, TESSELA_VERSION_TWEAK));
}

TEST(ServiceSafeFileName, NamesFromServiceDataCannotLeaveTheirFolder)
{
    struct Case
    {
        QString input;
        QString expected;
    };
    // In "../../.bashrc" the four dots of the two parent steps and both slashes become six
    // underscores, while the dot of .bashrc stays. The row with control characters gives its
    // length of 6 because it contains a zero.
    const Case cases[] = {
        {QStringLiteral("MCRF_20120304123456_0312345678_A1.tif"),
         QStringLiteral("MCRF_20120304123456_0312345678_A1.tif")},
        {QStringLiteral("../../.bashrc"), QStringLiteral("______.bashrc")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral("a\\b/c"), QStringLiteral("a_b_c")},
        {QString::fromUtf8("x\0y\ny\x7f", 6), QStringLiteral("x_y_y_")},
        {QStringLiteral("受信 FAX.pdf"), QStringLiteral("受信 FAX.pdf")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName(c.input), c.expected) << c.input.toStdString();
    // Only the name is cleaned: "../x" turns into "___x" and is then joined to the folder with a
    // slash.
    EXPECT_EQ(SafeFilePath(QStringLiteral("work"), QStringLiteral("../x")), QStringLiteral("work/___x"));
}
