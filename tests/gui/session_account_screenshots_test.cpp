// Pictures of the whole screen with the main window's account information in the warning colour, with a light
// and a dark palette. Runs only when TESSELA_SCREENSHOT_DIR names the folder to write them to and the display is a
// real X server (Xvfb):
//   QT_QPA_PLATFORM=xcb DISPLAY=:N TESSELA_SCREENSHOT_DIR=docs/screenshots gui_session_account_screenshots_test
#include "Form1TestSupport.h"
#include "XSession.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace KestrelApp;

namespace {

QString outputDir()
{
    return qEnvironmentVariable("TESSELA_SCREENSHOT_DIR");
}

QPalette darkPalette()
{
    QPalette dark;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        dark.setColor(role, QColor(45, 45, 45));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(role, QColor(235, 235, 235));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    return dark;
}

TEST(AccountScreenshots, WarningColourInLightAndDarkPalettes)
{
    if (outputDir().isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "set TESSELA_SCREENSHOT_DIR and run on an X server";
    QDir().mkpath(outputDir());
    const QPalette light = QApplication::palette();
    const QFont font = QApplication::font();
    const struct
    {
        const char* file;
        bool dark;
        int pointSize;
    } shots[] = {
        {"account-warning-light.png", false, 0},
        {"account-warning-dark.png", true, 0},
        {"account-warning-dark-large.png", true, 16},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.file);
        QApplication::setPalette(shot.dark ? darkPalette() : light);
        QFont large = font;
        if (shot.pointSize > 0)
            large.setPointSize(shot.pointSize);
        QApplication::setFont(large);
        TesselaTest::Form1World world;
        Form1& form = *world.form;
        form.resize(900, 560);
        form.move(40, 40);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // After the first activation (its cancelled login clears the panel): a limit nine days away, 120 points.
        ASSERT_TRUE(TesselaTest::waitFor([&] {
            return world.log().contains(QStringLiteral("▲End(KestrelApp::Form1::LoginRepeat)"));
        })) << "no first activation";
        form.httpCov.szLimit = "2026/12/10";
        form.httpCov.szUpdTime = "2026/12/01 10:00:00";
        form.httpCov.nServicePoint = 120;
        form.setUserInfomatinDisp();
        EXPECT_TRUE(TesselaTest::XSession::stillScreenshot(QDir(outputDir()).filePath(QLatin1String(shot.file))));
        form.hide();
    }
    QApplication::setPalette(light);
    QApplication::setFont(font);
}

} // namespace
