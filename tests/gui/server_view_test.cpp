// The server folder view of the main window against a local Kestrel service: filling, labels, sorting.
#include "server_window_fixture.h"

#include "dialogs/ClickableLabel.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace KestrelApp;
using namespace ServerTest;
using TesselaTest::SimFolder;

namespace {

class ServerView : public ServerWindow
{
protected:
    void SetUp() override
    {
        ServerWindow::SetUp();
        if (HasFatalFailure())
            return;
        logIn();
    }
};

} // namespace

TEST_F(ServerView, RefreshFillsTheThreeFoldersWithTheirCells)
{
    add(SimFolder::Fax, {{"pages", 3}, {"datetime", "2012-03-15 12:34:56.123456+09"}, {"displayname", "山田商店"}});
    add(SimFolder::Fax, {{"pages", 1}, {"is_read", true}});
    add(SimFolder::Send, {{"pages", 2}, {"error_code", 1}, {"datetime", "2012-03-16 08:00:00"}});
    add(SimFolder::Msg, {{"seconds", 0}});
    add(SimFolder::Msg, {{"seconds", 12}});

    ASSERT_TRUE(form->UpdateServerFolderInfo(1));

    // The voice-message folder is current after a login.
    EXPECT_EQ(form->nSelFolder, SEL_FOLDER::MSMessage);
    EXPECT_EQ(list().topLevelItemCount(), 2);
    EXPECT_TRUE(column(8).contains(QStringLiteral("未録音")));
    EXPECT_TRUE(column(8).contains(QStringLiteral("約12秒")));
    EXPECT_EQ(header(8).left(2), QStringLiteral("秒数"));
    EXPECT_EQ(form->statusBarPanels[3]->text(), QStringLiteral(" 件数: 2"));
    EXPECT_EQ(form->lblMessage->text(), QStringLiteral("メッセージ(2)"));
    EXPECT_TRUE(isBold(form->lblMessage));

    form->lblMSRecvFax_Click();
    ASSERT_EQ(list().topLevelItemCount(), 2);
    const int first = column(8).indexOf(QStringLiteral("3枚"));
    ASSERT_GE(first, 0);
    QTreeWidgetItem* row = list().topLevelItem(first);
    EXPECT_EQ(row->text(5), QStringLiteral("2012/03/15 12:34:56"));
    EXPECT_EQ(row->text(6), QStringLiteral("山田商店"));
    EXPECT_EQ(row->text(7), QStringLiteral("正常"));
    EXPECT_EQ(row->text(4), QStringLiteral("True"));
    EXPECT_TRUE(row->font(5).bold());
    EXPECT_TRUE(row->text(1).endsWith(QStringLiteral(".tif")));
    EXPECT_EQ(list().topLevelItem(1 - first)->text(4), QStringLiteral("False"));
    EXPECT_FALSE(list().topLevelItem(1 - first)->font(5).bold());
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(1)"));

    form->lblMSSendFax_Click();
    ASSERT_EQ(list().topLevelItemCount(), 1);
    EXPECT_EQ(list().topLevelItem(0)->text(7), QStringLiteral("エラー"));
    EXPECT_EQ(list().topLevelItem(0)->text(8), QStringLiteral("2枚"));
    EXPECT_EQ(list().topLevelItem(0)->text(5), QStringLiteral("2012/03/16 08:00:00"));
    EXPECT_EQ(header(7), QStringLiteral("送信結果"));
    // The send-result label is not recounted by a refresh.
    EXPECT_EQ(form->lblMSSendFax->text(), QStringLiteral("FAX送信履歴"));

    // The processing panel and the busy gate are gone again.
    EXPECT_FALSE(form->pnlProcessing->isVisible());
    EXPECT_TRUE(g_bCMenuClickEnabled);
}

TEST_F(ServerView, SizeColumnSortsBySecondsWithUnrecordedFirst)
{
    add(SimFolder::Msg, {{"seconds", 30}});
    add(SimFolder::Msg, {{"seconds", 0}});
    add(SimFolder::Msg, {{"seconds", 5}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    ASSERT_FALSE(form->bSortAscending);
    // Descending by date from construction on.
    EXPECT_EQ(header(5), QStringLiteral("日時▽"));

    form->MailListLV_ColumnClick(8);
    EXPECT_TRUE(form->bSortAscending);
    EXPECT_EQ(column(8), (QStringList{QStringLiteral("未録音"), QStringLiteral("約5秒"), QStringLiteral("約30秒")}));
    EXPECT_EQ(header(8), QStringLiteral("秒数△"));
    EXPECT_EQ(header(5), QStringLiteral("日時"));
    EXPECT_EQ(form->nSortColNo, 5);
}

TEST_F(ServerView, ClickOnTheResultColumnChangesNothing)
{
    add(SimFolder::Fax, {{"pages", 2}});
    add(SimFolder::Fax, {{"pages", 1}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    form->lblMSRecvFax_Click();
    const QStringList order = column(2);
    QStringList headers;
    for (int col = 5; col <= 8; ++col)
        headers << header(col);

    form->MailListLV_ColumnClick(7);
    EXPECT_FALSE(form->bSortAscending);
    EXPECT_EQ(column(2), order);
    for (int col = 5; col <= 8; ++col)
        EXPECT_EQ(header(col), headers[col - 5]);
}

TEST_F(ServerView, RefreshAfterAColumnClickSortsByDateAgain)
{
    add(SimFolder::Msg, {{"displayname", "B"}, {"datetime", "2026-12-01 09:00:00.000001+09"}});
    add(SimFolder::Msg, {{"displayname", "A"}, {"datetime", "2026-12-01 10:00:00.000001+09"}});
    add(SimFolder::Msg, {{"displayname", "C"}, {"datetime", "2026-12-01 11:00:00.000001+09"}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));

    form->MailListLV_ColumnClick(6);
    EXPECT_EQ(column(6), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(header(6), QStringLiteral("電話番号△"));

    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    // By date, in the direction the click chose.
    EXPECT_EQ(column(6), (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(header(5), QStringLiteral("日時△"));
    EXPECT_EQ(header(6), QStringLiteral("電話番号"));
}

TEST_F(ServerView, CurrentLabelIsHighlightedAndTheFolderCommandsAreOff)
{
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    form->lblMSSendFax_Click();
    EXPECT_EQ(form->lblMSSendFax->backgroundRole(), QPalette::Highlight);
    EXPECT_EQ(form->lblMessage->backgroundRole(), QPalette::Light);
    EXPECT_FALSE(form->mnuE_MakeFolder->isEnabled());
    EXPECT_FALSE(form->cmnuE_DelFolder->isEnabled());
}

TEST_F(ServerView, OfflineServerListIsGreyedUnlessAutomaticDownloadIsOn)
{
    form->lblMessage_Click();
    EXPECT_TRUE(list().isEnabled());
    form->blnIsOnline = false;
    form->SetMailListLVEnable();
    EXPECT_FALSE(list().isEnabled());
    form->xmlData.nAutoDownload = 1;
    form->SetMailListLVEnable();
    EXPECT_TRUE(list().isEnabled());
}
