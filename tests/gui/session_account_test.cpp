// The account information panel: the time limit and its colour, the points, the expiry test, the status bar
// texts. The values are what the service client holds after an account check.

#include "Form1TestSupport.h"
#include "platform/Cp932.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace KestrelApp;
using TesselaTest::Form1World;

namespace {

const QColor kRed(255, 128, 128);

QColor background(const QLabel* label)
{
    return label->palette().color(QPalette::Window);
}

} // namespace

TEST(SessionAccountInfo, TimeLimitTextColourAndExpiry)
{
    Form1World world;
    Form1& form = *world.form;
    const QColor normal = background(form.lblTimeLimit);
    const struct
    {
        const char* limit;
        const char* updTime;
        const char* text;
        bool red;
        bool expired;
    } cases[] = {
        {"2026/12/31", "2026/12/01 10:00:00", "2026/12/31", false, false}, // 30 days before the limit
        {"2026/12/30", "2026/12/01 10:00:00", "2026/12/30", true, false},  // 29 days
        {"無期限", "2026/12/01 10:00:00", "----/--/--", false, false},     // no date: the red goes as well
        {"2026/12/01", "2026/12/01 23:59:59", "2026/12/01", true, false},  // the limit's day itself
        {"2026/11/30", "2026/12/01 00:00:00", "2026/11/30", true, true},   // the day after the limit
        {"", "2026/12/01 10:00:00", "----/--/--", false, false},
        {"2026-12-31", "2026/12/01 10:00:00", "2026/12/31", false, false}, // another date form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        form.httpCov.szLimit = Platform::toCp932(QString::fromUtf8(c.limit));
        form.httpCov.szUpdTime = c.updTime;
        form.setUserInfomatinDisp();
        EXPECT_EQ(form.lblTimeLimit->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(background(form.lblTimeLimit), c.red ? kRed : normal);
        EXPECT_EQ(form.checkTimeLimit(), c.expired);
    }

    // Without the service's day the colour stays as it was and nothing expires.
    form.httpCov.szLimit = "2026/12/30";
    form.httpCov.szUpdTime = "2026/12/01 10:00:00";
    form.setTimeLimit();
    ASSERT_EQ(background(form.lblTimeLimit), kRed);
    form.httpCov.szLimit = "2000/01/01";
    form.httpCov.szUpdTime = "";
    form.setTimeLimit();
    EXPECT_EQ(form.lblTimeLimit->text(), QStringLiteral("2000/01/01"));
    EXPECT_EQ(background(form.lblTimeLimit), kRed);
    EXPECT_FALSE(form.checkTimeLimit());
}

TEST(SessionAccountInfo, PointsTextAndColour)
{
    Form1World world;
    Form1& form = *world.form;
    const QColor normal = background(form.lblPoint);
    const struct
    {
        qint32 points;
        const char* limit;
        const char* text;
        bool red;
    } cases[] = {
        {300, "2099/12/31", "300", true},  {301, "2099/12/31", "301", false},     {300, "", "300", false},
        {301, "", "301", false},           {0, "2099/12/31", "0", true},          {1234, "2099/12/31", "1,234", false},
        {1234567, "", "1,234,567", false}, {-1500, "2099/12/31", "-1,500", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        form.httpCov.nServicePoint = c.points;
        form.httpCov.szLimit = c.limit;
        form.setPoint();
        EXPECT_EQ(form.lblPoint->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(background(form.lblPoint), c.red ? kRed : normal);
    }

    form.setUserInfomationClear();
    EXPECT_EQ(form.lblPoint->text(), QStringLiteral("0"));
    EXPECT_EQ(form.lblTimeLimit->text(), QStringLiteral("----/--/--"));
    EXPECT_EQ(background(form.lblPoint), normal);
    EXPECT_EQ(background(form.lblTimeLimit), normal);
}

TEST(SessionAccountInfo, StatusBarAutomaticOperationTexts)
{
    Form1World world;
    Form1& form = *world.form;
    form.xmlData.nUpdateAutomaticOperation = 1;
    form.xmlData.nFaxPrintAutomaticOperation = 0;
    form.setStatusAutoInfo(true);
    EXPECT_EQ(form.statusBarPanels[1]->text(), QStringLiteral(" 自動更新: ON"));
    EXPECT_EQ(form.statusBarPanels[2]->text(), QStringLiteral(" 自動FAX印刷: OFF"));
    form.xmlData.nFaxPrintAutomaticOperation = 1;
    form.setStatusAutoInfo(true);
    EXPECT_EQ(form.statusBarPanels[2]->text(), QStringLiteral(" 自動FAX印刷: ON"));
    form.setStatusAutoInfo(false);
    EXPECT_EQ(form.statusBarPanels[1]->text(), QStringLiteral(" 自動更新: OFF"));
    EXPECT_EQ(form.statusBarPanels[2]->text(), QStringLiteral(" 自動FAX印刷: OFF"));
    EXPECT_TRUE(world.log().contains(QStringLiteral("▲End(KestrelApp::Form1::setStatusAutoInfo)")));
}
