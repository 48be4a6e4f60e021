// At the default and with a larger font nothing is cut: the windows, the list's columns, the option tabs and the
// captions size from the font. (The default 9-point sizes are the main window's and the dialogs' own tests.)

#include "Form1TestSupport.h"
#include "app/RecvNotificationFrm.h"
#include "dialogs/ClickableLabel.h"
#include "dialogs/SetOptionFrm.h"
#include "dialogs/VersionInfoFrm.h"
#include "support/ScriptedMessageBox.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace KestrelApp;
using TesselaTest::Form1World;

namespace {

class LargerFont : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_saved = QApplication::font();
        QFont font = m_saved;
        font.setPointSize(GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

// The label shows its whole text: its size holds the text's.
void expectWhole(const QLabel* label, const char* what)
{
    const QSize needed = QFontMetrics(label->font()).size(0, label->text());
    EXPECT_GE(label->contentsRect().width() + 1, needed.width()) << what << " cut: " << label->text().toStdString();
    EXPECT_GE(label->contentsRect().height() + 1, needed.height()) << what << " cut: " << label->text().toStdString();
}

TEST_P(LargerFont, MainWindowColumnsAndFolders)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    QFont bold = form.MailListLV->font();
    bold.setBold(true);
    EXPECT_GT(form.MailListLV->columnWidth(5),
              QFontMetrics(bold).horizontalAdvance(QStringLiteral("2026/12/31 23:59:59")))
        << "the date column cuts an unread message's date";
    for (const QLabel* label : {static_cast<QLabel*>(form.lblMessage), static_cast<QLabel*>(form.lblWaitSendFax),
                                form.lblServerFolder, form.lblLocalFolder})
        expectWhole(label, "folder label");
    // The panels keep their places one under the other.
    EXPECT_GE(form.pnlLocalFolder->geometry().top(), form.pnlServerFolder->geometry().bottom());
    EXPECT_GE(form.LocalFolderTV->geometry().top(), form.pnlLocalFolder->geometry().bottom());
}

TEST_P(LargerFont, OptionTabsAndVersionTexts)
{
    TesselaTest::ScriptedMessageBox boxes;
    SetOptionFrm options;
    options.show();
    QCoreApplication::processEvents();
    const QTabBar* tabs = options.tabControl1->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_LE(tabs->tabRect(i).right(), tabs->width()) << "tab " << tabs->tabText(i).toStdString() << " hidden";

    VersionInfoFrm::SetDriver([](VersionInfoFrm& dialog) {
        QCoreApplication::processEvents();
        for (const QLabel* label : {dialog.lblTitle, dialog.lblVersion, dialog.lblAdapterVersion, dialog.lblMaker})
            expectWhole(label, "version dialog");
    });
    VersionInfoFrm version;
    version.show();
    version.ShowVersionInfoFrm();
    VersionInfoFrm::SetDriver(nullptr);
}

TEST_P(LargerFont, NoticeCaptions)
{
    auto* notice = new RecvNotificationFrm;
    notice->show();
    QCoreApplication::processEvents();
    for (const QLabel* caption : {notice->lblVoice, notice->lblFax, notice->lblMail}) {
        expectWhole(caption, "notice caption");
        // As much smaller than the user's font as it is at the default (11 pixels to 12).
        EXPECT_GE(QFontInfo(caption->font()).pixelSize() * 12, QFontInfo(QApplication::font()).pixelSize() * 11 - 12)
            << "the caption does not follow the font";
    }
    EXPECT_LE(notice->lblMail->geometry().bottom(), notice->height());
    notice->close();
}

INSTANTIATE_TEST_SUITE_P(Points, LargerFont, ::testing::Values(9, 11, 14),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "pt"; });

} // namespace
