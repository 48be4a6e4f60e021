/*
 * Pins down the text forms of XML values by running the formatters and parsers of
 * KestrelApp::XmlValueForms. The tables pair a text with an optional value, and an empty optional
 * means the parser must return false. The date tests set TZ first, because the expected and the
 * parsed values are local times. The last test covers which characters isXmlText lets through.
 */
#include "foundation/XmlValueForms.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace KestrelApp::XmlValueForms;
using TesselaTest::ScopedTestEnv;

TEST(XmlValueForms, NumbersAndFlagsInTheSchemaForms)
{
    EXPECT_EQ(formatDouble(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(formatDouble(1.0 / 3.0), QStringLiteral("0.3333333333333333"));
    EXPECT_EQ(formatDouble(-2), QStringLiteral("-2"));
    EXPECT_EQ(formatDouble(std::numeric_limits<double>::infinity()), QStringLiteral("INF"));
    EXPECT_EQ(formatDouble(std::nan("")), QStringLiteral("NaN"));
    EXPECT_EQ(formatBool(true), QStringLiteral("true"));
    // Written as a subtraction because the literal 2147483648 does not fit a 32-bit int, and a
    // minus sign applies only after the literal.
    EXPECT_EQ(formatInt32(-2147483647 - 1), QStringLiteral("-2147483648"));

    // Surrounding white space and a plus sign pass; a value one above the 32-bit maximum, hex,
    // inner spaces and digits outside ASCII do not.
    const struct
    {
        const char* text;
        std::optional<qint32> value;
    } ints[] = {{"0", 0},           {" -12\r\n", -12}, {"+7", 7}, {"2147483647", 2147483647},
                {"2147483648", {}}, {"1.0", {}},       {"", {}},  {"0x10", {}},
                {"1 2", {}},        {"-", {}},         {"٣", {}}};
    for (const auto& c : ints) {
        // 99 is in no row, so finding it again after a refused text shows that the parser left the
        // output alone.
        qint32 value = 99;
        EXPECT_EQ(parseInt32(QString::fromUtf8(c.text), &value), c.value.has_value()) << c.text;
        EXPECT_EQ(value, c.value.value_or(99)) << c.text;
    }

    // Digits may be missing on one side of the point, but a decimal comma, an overflow such as
    // 1e999, lower-case inf and hex are refused.
    const struct
    {
        const char* text;
        std::optional<double> value;
    } doubles[] = {{"0.1", 0.1}, {" 1.5 ", 1.5}, {"1.", 1.0}, {".5", 0.5},   {"-1E3", -1000.0},
                   {"0,1", {}},  {"1e999", {}},  {"inf", {}}, {"0x1p3", {}}, {"", {}}};
    for (const auto& c : doubles) {
        double value = 99;
        EXPECT_EQ(parseDouble(QString::fromUtf8(c.text), &value), c.value.has_value()) << c.text;
        EXPECT_EQ(value, c.value.value_or(99)) << c.text;
    }
    double special = 0;
    EXPECT_TRUE(parseDouble(QStringLiteral("-INF"), &special));
    EXPECT_TRUE(std::isinf(special) && special < 0);
    EXPECT_TRUE(parseDouble(QStringLiteral("NaN"), &special));
    EXPECT_TRUE(std::isnan(special));

    const struct
    {
        const char* text;
        std::optional<bool> value;
    } bools[] = {{"true", true}, {" false ", false}, {"1", true}, {"0", false}, {"True", {}}, {"yes", {}}};
    for (const auto& c : bools) {
        bool value = false;
        EXPECT_EQ(parseBool(QString::fromUtf8(c.text), &value), c.value.has_value()) << c.text;
        // A bool has no spare value to mark an untouched output, so it is compared only when the
        // text is accepted.
        if (c.value) {
            EXPECT_EQ(value, *c.value) << c.text;
        }
    }
}

TEST(XmlValueForms, DateTimesInLocalTimeWithTheirOffset)
{
    ScopedTestEnv env;
    // POSIX counts offsets west of Greenwich, so JST-9 is nine hours ahead of UTC.
    env.set("TZ", QStringLiteral("JST-9"));
    const QDateTime minimum(QDate(1, 1, 1), QTime(0, 0));

    EXPECT_EQ(formatDateTime(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9, 123))),
              QStringLiteral("2026-03-05T07:08:09.1230000+09:00"));
    EXPECT_EQ(formatDateTime(minimum), QStringLiteral("0001-01-01T00:00:00.0000000+09:00"));
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2026, 3, 4), QTime(22, 8, 9), Qt::UTC)),
              QStringLiteral("2026-03-05T07:08:09.0000000+09:00"));

    // Several rows write this one instant: 00:08:09 at +02:00 is 22:08:09 UTC the day before,
    // which is 07:08:09 at +09:00. Digits past the millisecond are cut, not rounded, so .1239999
    // reads as .123.
    const QDateTime expected(QDate(2026, 3, 5), QTime(7, 8, 9, 123));
    const struct
    {
        const char* text;
        std::optional<QDateTime> value;
    } cases[] = {
        {"2026-03-05T07:08:09.1230000+09:00", expected},
        {"2026-03-04T22:08:09.123Z", expected},
        {"2026-03-05T00:08:09.1239999+02:00", expected},
        {"2026-03-05T07:08:09.123", expected},
        {" 2026-03-05T07:08:09.123+09:00\n", expected},
        {"0001-01-01T00:00:00.0000000+09:00", minimum},
        // Written where the day had not begun here yet: the earliest date stays the earliest date.
        {"0001-01-01T00:00:00+10:00", minimum},
        {"2026-3-5T07:08:09", {}},
        {"2026-03-05 07:08:09", {}},
        {"2026-03-05T07:08:09+15:00", {}},
        {"2026-03-05T24:00:00", {}},
        {"0000-01-01T00:00:00", {}},
        {"2026-03-05", {}},
    };
    for (const auto& c : cases) {
        QDateTime value;
        EXPECT_EQ(parseDateTime(QString::fromUtf8(c.text), &value), c.value.has_value()) << c.text;
        if (c.value) {
            EXPECT_EQ(value, *c.value) << c.text << " read as " << value.toString(Qt::ISODateWithMs).toStdString();
        }
    }
}

TEST(XmlValueForms, ZoneWithSecondsInItsOffsetReadsItsOwnValuesBack)
{
    ScopedTestEnv env;
    // Berlin's offset in year 1 is its local mean time, 53 minutes 28 seconds, which an offset of
    // hours and minutes cannot express; the round trip must still return the same time.
    env.set("TZ", QStringLiteral("Europe/Berlin"));
    const QDateTime minimum(QDate(1, 1, 1), QTime(0, 0));
    const QDateTime summer(QDate(2026, 7, 1), QTime(12, 0));
    for (const QDateTime& value : {minimum, summer}) {
        QDateTime back;
        ASSERT_TRUE(parseDateTime(formatDateTime(value), &back)) << formatDateTime(value).toStdString();
        EXPECT_EQ(back, value) << formatDateTime(value).toStdString();
    }
    EXPECT_TRUE(formatDateTime(summer).endsWith(QStringLiteral("+02:00")));
}

TEST(XmlValueForms, TextsThatAnXmlDocumentCanCarry)
{
    EXPECT_TRUE(isXmlText(QStringLiteral("tab\t lf\n cr\r カナ")));
    // Held as two UTF-16 units, D83D DCE0: a proper pair passes, while the lone D800 below fails.
    EXPECT_TRUE(isXmlText(QString::fromUcs4(U"\U0001F4E0")));
    EXPECT_FALSE(isXmlText(QStringLiteral("a\x01")));
    EXPECT_FALSE(isXmlText(QString(QChar(0xD800))));
    EXPECT_FALSE(isXmlText(QString(QChar(0xFFFE))));
}
