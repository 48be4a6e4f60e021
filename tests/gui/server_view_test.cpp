// The server folder view of the main window against a local Kestrel service: filling, labels, sorting.
#include "server_window_fixture.h"

#include "dialogs/ClickableLabel.h"
#include "foundation/RegCls.h"
#include "local_folders/LocalFolderLayout.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

using namespace KestrelApp;
using namespace ServerTest;
using TesselaTest::SimFolder;

namespace {

using ServerView = LoggedInServerWindow;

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

TEST_F(ServerView, NewOnlyRefreshJoinsTheDifferenceAndKeepsTheListWhenItFails)
{
    add(SimFolder::Fax, {{"pages", 1}, {"datetime", "2026-12-01 09:00:00.000001+09"}});
    add(SimFolder::Fax, {{"pages", 2}, {"datetime", "2026-12-01 10:00:00.000001+09"}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    form->lblMSRecvFax_Click();
    ASSERT_EQ(list().topLevelItemCount(), 2);

    const QString fresh = add(SimFolder::Fax, {{"pages", 3}, {"datetime", "2026-12-01 11:00:00.000001+09"}});
    ASSERT_TRUE(sim().clearReceived());
    ASSERT_TRUE(form->UpdateServerFolderInfo(2));
    // The fax folder asks only for what is newer than its newest message.
    const QJsonArray diffs = sim().received(QStringLiteral("/ts/diff"));
    ASSERT_EQ(diffs.size(), 1);
    EXPECT_EQ(TesselaTest::KestrelSim::field(diffs[0].toObject(), QStringLiteral("data_type")), QStringLiteral("fax"));
    ASSERT_EQ(list().topLevelItemCount(), 3);
    EXPECT_EQ(form->httpCov.nFaxListCnt, 3);
    EXPECT_EQ(column(2).first(), fresh); // the newest on top, by date descending
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(3)"));

    // Lists that do not arrive: the previous fax list stays in place and on the screen.
    ASSERT_TRUE(sim().failNext(3, TesselaTest::SimFailMode::Close));
    ASSERT_TRUE(form->UpdateServerFolderInfo(2));
    EXPECT_FALSE(form->blnIsOnline);
    EXPECT_EQ(form->nSelFolder, SEL_FOLDER::MSRecvFax);
    EXPECT_EQ(list().topLevelItemCount(), 3);
    EXPECT_EQ(form->httpCov.nFaxListCnt, 3);
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(3)"));
}

TEST_F(ServerView, LocalFolderSortsBySizeInBytes)
{
    const QString send = env.root() + QStringLiteral("/send");
    form->xmlData.pstrFaxSendSendWorkFolderName = send;
    const struct
    {
        const char* name;
        int bytes;
    } files[] = {
        {"MLSF20261201090000_0311110001.tif", 1024},
        {"MLSF20261201090100_0311110002.tif", 999},
        {"MLSF20261201090200_0311110003.tif", 1023},
        {"MLSF20261201090300_0311110004.tif", 1000},
    };
    for (const auto& f : files)
        ASSERT_TRUE(TesselaTest::writeFile(send + QLatin1Char('/') + QLatin1String(f.name), QByteArray(f.bytes, 'x')));

    form->lblSendFax_Click();
    ASSERT_EQ(list().topLevelItemCount(), 4);
    EXPECT_EQ(header(8), QStringLiteral("サイズ"));
    form->MailListLV_ColumnClick(8);
    EXPECT_EQ(column(8), (QStringList{QStringLiteral("999B"), QStringLiteral("1,000B"), QStringLiteral("1,023B"),
                                      QStringLiteral("1KB")}));
    EXPECT_EQ(header(8), QStringLiteral("サイズ△"));
}

TEST_F(ServerView, LocalLabelsCountWaitingFaxesAndUnreadAdapterFaxes)
{
    // The adapter's folders as a login leaves them, its send folder also in the shared registry values.
    form->xmlData.pstrFaxSendSendWorkFolderName = env.root() + QStringLiteral("/send");
    form->xmlData.pstrFaxSendRecvWorkFolderName = env.root() + QStringLiteral("/recv");
    form->xmlData.pstrAdapterTempDir = form->GetAdapterTempDir();
    form->xmlData.UpdateRegDataFaxPath(*form->regData);
    const QString waiting = LocalFolderLayout::WaitingFaxFolder(form->xmlData, Tel);
    ASSERT_EQ(QDir::cleanPath(form->GetWaitSendFaxFolder()), QDir::cleanPath(waiting));

    for (const char* name : {"MLSF20261201090000_0311110001.tif", "MLSF20261201091000_0311110002.tif",
                             "MLSF20261201092000_0311110003.tif"})
        ASSERT_TRUE(TesselaTest::writeFile(waiting + QLatin1Char('/') + QLatin1String(name), "II*"));
    ASSERT_TRUE(TesselaTest::writeFile(waiting + QStringLiteral("/notes.txt"), "not a fax"));
    form->lblWaitSendFax_Click();
    EXPECT_EQ(form->lblWaitSendFax->text(), QStringLiteral("送信待ちFAX[3]"));
    EXPECT_TRUE(isBold(form->lblWaitSendFax));
    EXPECT_EQ(list().topLevelItemCount(), 3);
    ASSERT_TRUE(QDir(waiting).removeRecursively());
    form->UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
    EXPECT_EQ(form->lblWaitSendFax->text(), QStringLiteral("送信待ちFAX"));
    EXPECT_FALSE(isBold(form->lblWaitSendFax));

    const QString recv = form->xmlData.pstrFaxSendRecvWorkFolderName;
    ASSERT_TRUE(TesselaTest::writeFile(recv + QStringLiteral("/20261201090000_0311112222_N.tif"), "II*"));
    ASSERT_TRUE(TesselaTest::writeFile(recv + QStringLiteral("/20261201091000_0322223333_N.tif"), "II*"));
    ASSERT_TRUE(TesselaTest::writeFile(recv + QStringLiteral("/20261201092000_0333334444.tif"), "II*"));
    form->lblRecvFax_Click();
    EXPECT_EQ(form->lblRecvFax->text(), QStringLiteral("受信FAX(2)"));
    EXPECT_TRUE(isBold(form->lblRecvFax));

    // The adapter's line number is the base text only while logged in, with the adapter installed and a number set.
    const QString program = env.root() + QStringLiteral("/ferrox");
    const struct
    {
        bool loggedIn;
        bool installed;
        const char* pstn;
        const char* label;
    } cases[] = {
        {true, true, "0299990000", "0299990000(2)"},
        {false, true, "0299990000", "受信FAX(2)"},
        {true, false, "0299990000", "受信FAX(2)"},
        {true, true, "", "受信FAX(2)"},
    };
    for (const auto& c : cases) {
        form->blnIsLogIn = c.loggedIn;
        form->pstrFaxAdapterPrg = c.installed ? program : env.root() + QStringLiteral("/missing");
        if (c.installed) {
            ASSERT_TRUE(TesselaTest::writeFile(program, "#!/bin/sh\n"));
        }
        ASSERT_TRUE(form->regData->WriteValue(QLatin1String(RegValue::PstnNo), QString::fromUtf8(c.pstn)));
        form->UpdateUnReadCount(SEL_FOLDER::RecvFax);
        EXPECT_EQ(form->lblRecvFax->text(), QString::fromUtf8(c.label)) << c.loggedIn << c.installed << c.pstn;
        EXPECT_TRUE(isBold(form->lblRecvFax));
    }

    // Nothing unread: the number alone, in the regular font.
    form->blnIsLogIn = true;
    form->pstrFaxAdapterPrg = program;
    ASSERT_TRUE(form->regData->WriteValue(QLatin1String(RegValue::PstnNo), QStringLiteral("0299990000")));
    for (const char* name : {"20261201090000_0311112222", "20261201091000_0322223333"})
        ASSERT_TRUE(QFile::rename(recv + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("_N.tif"),
                                  recv + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".tif")));
    form->UpdateUnReadCount(SEL_FOLDER::RecvFax);
    EXPECT_EQ(form->lblRecvFax->text(), QStringLiteral("0299990000"));
    EXPECT_FALSE(isBold(form->lblRecvFax));
}
