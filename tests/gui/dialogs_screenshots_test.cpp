// Pictures of the options dialog's seven pages and of the version dialog, taken from the screen. Runs only when
// TESSELA_SCREENSHOT_DIR names the folder to write them to and the display is a real X server (Xvfb):
//   QT_QPA_PLATFORM=xcb DISPLAY=:N TESSELA_SCREENSHOT_DIR=docs/screenshots gui_dialogs_screenshots_test
#include "LocalFoldersTestSupport.h"
#include "WaitFor.h"
#include "XSession.h"
#include "dialogs/OptionChooser.h"
#include "dialogs/SetOptionFrm.h"
#include "dialogs/VersionInfoFrm.h"
#include "foundation/RegCls.h"
#include "foundation/XmlCls.h"
#include "platform/gui/QtMessageBox.h"
#include "platform/gui/QtTranslations.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace KestrelApp;

namespace {

QString outputDir()
{
    return qEnvironmentVariable("TESSELA_SCREENSHOT_DIR");
}

// The part of the screen the window covers, with a margin, as the X server shows it once the window has painted.
bool grabScreen(const QWidget& window, const QString& file)
{
    const QRect area = window.frameGeometry().adjusted(-8, -8, 8, 8);
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    return TesselaTest::XSession::stillScreenshot(QDir(outputDir()).filePath(file), crop);
}

// The whole screen, as the X server shows it once the windows have painted.
bool grabWholeScreen(const QString& file)
{
    return TesselaTest::XSession::stillScreenshot(QDir(outputDir()).filePath(file));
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

TEST_F(Screenshots, QtsOwnTextsInJapanese)
{
    // As the program starts: Qt's own texts in Japanese whatever the locale.
    ASSERT_TRUE(Platform::InstallQtTranslations(*QCoreApplication::instance()));
    // The question about waiting faxes, with its three buttons.
    Platform::QtMessageBox boxes;
    QTimer::singleShot(0, [] {
        EXPECT_TRUE(TesselaTest::waitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
        EXPECT_TRUE(grabWholeScreen(QStringLiteral("japanese-question.png")));
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Cancel)->click();
    });
    boxes.show({QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"), QStringLiteral("Tessela"),
                Platform::MsgIcon::Question, Platform::MsgButtons::YesNoCancel, Platform::MsgResult::None});

    // The ring tone's file chooser of the options dialog.
    QTimer::singleShot(0, [] {
        EXPECT_TRUE(TesselaTest::waitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
        EXPECT_TRUE(grabWholeScreen(QStringLiteral("japanese-file-chooser.png")));
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            chooser->reject();
    });
    OptionChooser::Request request;
    request.kind = OptionChooser::Request::Kind::File;
    request.title = QStringLiteral("着信音選択");
    request.filters = {QStringLiteral("wave ファイル (*.wav *.WAV)"), QStringLiteral("すべてのファイル (*)")};
    // A folder every system has, so the picture shows no path of the machine it was taken on.
    request.startFolder = QStringLiteral("/usr");
    OptionChooser::Choose(nullptr, request);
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

TEST_F(Screenshots, SettingsMenuWhileAnOperationRuns)
{
    // The options dialog is not offered while a print or a refresh holds the busy gate; the menu opened as the
    // keyboard opens it, in the default look and in a dark one with a larger font.
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    for (const bool dark : {false, true}) {
        if (dark) {
            QPalette night(QColor(60, 60, 60), QColor(40, 40, 40));
            for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                night.setColor(role, QColor(230, 230, 230));
            night.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
            night.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
            night.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
            QApplication::setPalette(night);
            QFont large = font;
            large.setPointSizeF(font.pointSizeF() * 1.5);
            QApplication::setFont(large);
        }
        TesselaTest::LocalWorld w;
        w.logIn();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
        w.form->ShowProcessingMsg(QStringLiteral("印刷中です。しばらくお待ちください．．．"), false);
        w.form->ClickingEnabled(false, false);
        w.form->mainMenu->setActiveAction(w.form->mnuSet->menuAction());
        EXPECT_TRUE(grabWholeScreen(dark ? QStringLiteral("settings-menu-busy-dark.png")
                                         : QStringLiteral("settings-menu-busy.png")));
        w.form->mnuSet->hide();
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    }
}

} // namespace
