// The texts the program colours itself, measured on their images under a light and a dark palette: each reads at
// 4.5:1 or better (the web's accessibility guidelines' level for text). The pictures of the tool bar and of the
// options' buttons stand out at 3:1 or better (their level for the parts of a picture that say what it is).

#include "Form1TestSupport.h"
#include "TextContrast.h"
#include "app/RecvNotificationFrm.h"
#include "dialogs/MainWindowImages.h"
#include "dialogs/SetOptionFrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace KestrelApp;
using TesselaTest::Form1World;
using TesselaTest::textContrast;

namespace {

// The text's own rectangle, without the frame a sunken panel draws around it.
double labelContrast(QLabel* label)
{
    return textContrast(label->grab(label->contentsRect()).toImage());
}

// Starts from a default palette and names each role it needs. A setColor call without a group
// writes the active, inactive and disabled groups alike.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(75, 75, 80));
    p.setColor(QPalette::Midlight, QColor(60, 60, 64));
    p.setColor(QPalette::Mid, QColor(40, 40, 42));
    p.setColor(QPalette::Dark, QColor(22, 22, 24));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(38, 110, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // These come after the calls without a group, which would otherwise overwrite the disabled
    // greys with the normal text colour.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
    return p;
}

// Runs each case once per palette; the parameter is true for the dark one. The palette belongs to
// the whole application, so it is changed before a case builds its windows and put back after they
// are used.
class Contrast : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_saved = QApplication::palette();
        // The light run sets nothing: it measures under the palette the application already has.
        if (GetParam())
            QApplication::setPalette(darkPalette());
    }
    void TearDown() override { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

constexpr double kMinimum = TesselaTest::kReadableContrast;
constexpr double kPictureMinimum = 3.0;

// How a button's picture stands out from the button's background (the commonest colour of the picture's square):
// the contrast of its strongest colour that covers a few pixels, so that a stray pixel does not count.
double pictureContrast(QAbstractButton* button)
{
    const QSize icon = button->iconSize();
    const QRect square(QPoint((button->width() - icon.width()) / 2, (button->height() - icon.height()) / 2), icon);
    return textContrast(button->grab(square).toImage(), 4);
}

void expectStandsOut(QWidget* widget, const char* what)
{
    auto* button = qobject_cast<QAbstractButton*>(widget);
    ASSERT_NE(button, nullptr) << what;
    ASSERT_TRUE(button->isVisible()) << what;
    EXPECT_GE(pictureContrast(button), kPictureMinimum) << what;
}

TEST_P(Contrast, TheMainWindowsOwnColoursRead)
{
    Form1World world;
    Form1& form = *world.form;
    form.show();
    QCoreApplication::processEvents();
    form.pstrMsgTelNo = QStringLiteral("0312345678");

    const auto expectReadable = [](QLabel* label, const char* what) {
        // An expectation, not an assertion: one label that fails does not keep the others from
        // being measured.
        EXPECT_GE(labelContrast(label), kMinimum) << what << ": " << label->text().toStdString();
    };
    form.UpdateLogIn(false, false);
    expectReadable(form.lblLoginTelNo, "status line, logged out");
    expectReadable(form.FolderNameLbl, "status line, logged out");
    expectReadable(form.lblServerFolder, "folder heading");
    expectReadable(form.lblLocalFolder, "folder heading");
    expectReadable(form.lblTimeLimit, "account panel");

    // No login is run here. The flags are set by hand to logged in but offline, and UpdateLogIn
    // then puts that state on the labels.
    form.blnIsLogIn = true;
    form.blnIsOnline = false;
    form.UpdateLogIn(true, false);
    expectReadable(form.lblLoginTelNo, "status line, offline");
    expectReadable(form.FolderNameLbl, "status line, offline");

    // The offline list of a service folder, greyed.
    form.nSelFolder = SEL_FOLDER::MSRecvFax;
    form.xmlData.nAutoDownload = 0;
    auto* row = new QTreeWidgetItem(form.MailListLV);
    row->setText(5, QStringLiteral("2026/12/31 23:59:59"));
    form.ClickingEnabled(true, false);
    QCoreApplication::processEvents();
    const QRect cell = form.MailListLV->visualItemRect(row);
    // An empty rectangle would leave no text to measure. The rectangle is in the viewport's
    // coordinates, so the viewport is grabbed and not the list with its header.
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_GE(textContrast(form.MailListLV->viewport()->grab(cell).toImage()), kMinimum) << "offline message list";
}

TEST_P(Contrast, TheNoticeCaptionsRead)
{
    auto* notice = new RecvNotificationFrm;
    // Only the first flag is set, which announces the fax. One notice thus shows both colours:
    // lblFax as announced, lblVoice as not arrived.
    notice->RecvKindSet(true, false, false, false);
    notice->show();
    QCoreApplication::processEvents();
    EXPECT_GE(labelContrast(notice->lblFax), kMinimum) << "an announced kind";
    EXPECT_GE(labelContrast(notice->lblVoice), kMinimum) << "a kind that did not arrive";
    notice->close();
}

TEST_P(Contrast, TheToolBarAndOptionPicturesStandOut)
{
    Form1World world;
    Form1& form = *world.form;
    form.show();
    QCoreApplication::processEvents();
    const auto button = [&](QAction* action) { return form.toolBarMenu->widgetForAction(action); };
    const struct
    {
        QAction* action;
        const char* what;
    } tools[] = {{form.toolLogin, "ログイン"},           {form.toolUpdate, "更新"},
                 {form.toolWaitFax, "手動FAX送信"},      {form.toolSendFax, "ファイルFAX送信"},
                 {form.toolMsgOpen, "WebKestrelを開く"}, {form.toolHelp, "ヘルプ"},
                 {form.toolMakeFax, "FAX作成"}};
    // Measured enabled, as the user mostly sees them: logged out, some are greyed.
    for (const auto& tool : tools)
        tool.action->setEnabled(true);
    QCoreApplication::processEvents();
    for (const auto& tool : tools)
        expectStandsOut(button(tool.action), tool.what);
    // The first button while logged in.
    form.toolLogin->setIcon(MainWindowImages::toolLogout());
    QCoreApplication::processEvents();
    expectStandsOut(button(form.toolLogin), "ログアウト");

    TesselaTest::ScriptedMessageBox boxes;
    SetOptionFrm options;
    options.RecvPopupDisplayRingToneIsSoundedChk->setChecked(true);
    options.show();
    for (QWidget* page = options.btnRingTonePlay; page; page = page->parentWidget())
        if (options.tabControl1->indexOf(page) >= 0)
            options.tabControl1->setCurrentWidget(page);
    QCoreApplication::processEvents();
    expectStandsOut(options.btnRingTonePlay, "着信音の再生");
}

INSTANTIATE_TEST_SUITE_P(Palettes, Contrast, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

} // namespace
