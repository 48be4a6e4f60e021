// Pictures of the options dialog's seven pages and of the version dialog, taken from the screen. Runs only when
// TESSELA_SCREENSHOT_DIR names the folder to write them to and the display is a real X server (Xvfb):
//   QT_QPA_PLATFORM=xcb DISPLAY=:N TESSELA_SCREENSHOT_DIR=docs/screenshots gui_dialogs_screenshots_test
#include "dialogs/SetOptionFrm.h"
#include "dialogs/VersionInfoFrm.h"
#include "foundation/RegCls.h"
#include "foundation/XmlCls.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace KestrelApp;

namespace {

QString outputDir()
{
    return qEnvironmentVariable("TESSELA_SCREENSHOT_DIR");
}

// The part of the screen the window covers, with a margin, as the X server shows it.
bool grabScreen(const QWidget& window, const QString& file)
{
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(25);
    }
    const QRect area = window.frameGeometry().adjusted(-8, -8, 8, 8);
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"), crop,
                              QDir(outputDir()).filePath(file)}) == 0;
}

class Screenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (outputDir().isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "set TESSELA_SCREENSHOT_DIR and run on an X server";
        QDir().mkpath(outputDir());
    }
};

TEST_F(Screenshots, OptionsPages)
{
    TesselaTest::ScopedTestEnv env;
    TesselaTest::ScriptedMessageBox boxes;
    XmlCls settings;
    settings.SetXmlFileName(env.root() + QStringLiteral("/0312345678.xml"));
    settings.pstrAdapterTempDir = QStringLiteral("temp_adapter/0312345678");
    // Folders as a user's would read, not the test's own temporary ones.
    const QString base = QStringLiteral("/home/user/Documents/My Tessela");
    settings.pstrFaxSendDataFolderName = base + QStringLiteral("/data");
    settings.pstrFaxSendSendWorkFolderName = base + QStringLiteral("/send");
    settings.pstrFaxSendRecvWorkFolderName = base + QStringLiteral("/recv");
    settings.pstrAutoDownloadFolderName = base + QStringLiteral("/AutoDownload");
    settings.pstrRecvPopupDisplayRingToneFilename = QStringLiteral("/home/user/Desktop/着信音_ピンポン1.WAV");
    settings.nUpdateAutomaticOperation = 1;
    settings.nAutoDownload = 1;
    RegCls registry;
    const SetOptionFrm::ScopedDriver driver([&](SetOptionFrm& dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.btnChange->click();
        for (int page = 0; page < dialog.tabControl1->count(); ++page) {
            dialog.tabControl1->setCurrentIndex(page);
            EXPECT_TRUE(grabScreen(dialog, QStringLiteral("options-%1.png").arg(page + 1)));
        }
        dialog.btnCancel->click();
    });
    SetOptionFrm dialog;
    dialog.bAdapterUse = true;
    dialog.ShowSetOptionFrm(settings, registry, true);
}

TEST_F(Screenshots, VersionDialog)
{
    TesselaTest::ScopedTestEnv env;
    VersionInfoFrm::SetDriver([](VersionInfoFrm& dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(grabScreen(dialog, QStringLiteral("version.png")));
        dialog.close();
    });
    VersionInfoFrm dialog;
    dialog.ShowVersionInfoFrm();
    VersionInfoFrm::SetDriver(nullptr);
}

} // namespace
