// The account information panel: the time limit and its colour, the points, the expiry test, the status bar
// texts. The values are what the service client holds after an account check.

#include "Form1TestSupport.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace KestrelApp;
using TesselaTest::Form1World;

namespace {

const QColor kRed(255, 128, 128);

// The label as it is painted: the colour most of its pixels have.
QColor background(QLabel* label)
{
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(most))
            most = it.key();
    return QColor(most);
}

double luminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the label's text with its background: the painted pixel that stands out most is the text's
// colour, anti-aliased edges only coming closer to the background.
double textContrast(QLabel* label)
{
    const QColor back = background(label);
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Only the inside, away from the sunken frame's light and dark edges.
    const int margin = label->frameWidth() + 1;
    double best = 1.0;
    for (int y = margin; y < image.height() - margin; ++y)
        for (int x = margin; x < image.width() - margin; ++x)
            best = std::max(best, contrast(QColor(image.pixel(x, y)), back));
    return best;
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

// The warning colour as the tool bar shows it, with a light and a dark desktop palette, also while an operation
// has the tool bar disabled; the text stays readable on it.
TEST(SessionAccountInfo, WarningColourIsPaintedReadablyInLightAndDarkPalettes)
{
    const QPalette original = QApplication::palette();
    QPalette dark;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        dark.setColor(role, QColor(45, 45, 45));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(role, QColor(235, 235, 235));
    for (const bool useDark : {false, true}) {
        SCOPED_TRACE(useDark ? "dark" : "light");
        QApplication::setPalette(useDark ? dark : original);
        Form1World world;
        Form1& form = *world.form;
        const QColor normal = background(form.lblPoint);
        EXPECT_NE(normal, kRed);
        form.httpCov.szLimit = "2026/12/10";
        form.httpCov.szUpdTime = "2026/12/01 10:00:00";
        form.httpCov.nServicePoint = 120;
        form.setUserInfomatinDisp();
        for (const bool enabled : {true, false}) {
            SCOPED_TRACE(enabled ? "enabled" : "disabled");
            form.toolBarMenu->setEnabled(enabled);
            for (QLabel* label : {form.lblTimeLimit, form.lblPoint}) {
                EXPECT_EQ(background(label), kRed) << label->objectName().toStdString();
                EXPECT_GE(textContrast(label), 4.5) << label->objectName().toStdString();
            }
        }
        form.setUserInfomationClear();
        EXPECT_EQ(background(form.lblPoint), normal);
        EXPECT_EQ(background(form.lblTimeLimit), normal);
    }
    QApplication::setPalette(original);
}
