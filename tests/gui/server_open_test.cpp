// Opening server messages, marking them opened or unopened, and deleting them, against a local Kestrel service.
#include "DesktopOpenerStandIn.h"
#include "server_window_fixture.h"
#include "support/CoWorker.h"

#include "WaitFor.h"

#include "dialogs/ClickableLabel.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/RegCls.h"
#include "local_folders/FileListClipboard.h"
#include "server_folders/FaxViewerChoice.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>

#include <sys/resource.h>

using namespace KestrelApp;
using namespace ServerTest;
using KestrelApp::Platform::MsgButtons;
using KestrelApp::Platform::MsgIcon;
using KestrelApp::Platform::MsgResult;
using TesselaTest::KestrelSim;
using TesselaTest::SimFolder;

namespace {

class ServerOpen : public LoggedInServerWindow
{
protected:
    // These follow the files to the desktop's open action; the viewer's own opening is tested with the viewer.
    void SetUp() override
    {
        LoggedInServerWindow::SetUp();
        RegCls registry;
        FaxViewerChoice::SetEnabled(registry, false);
    }

    void refreshAndShow(void (Form1::*label)())
    {
        ASSERT_TRUE(form->UpdateServerFolderInfo(1));
        (form.get()->*label)();
        ASSERT_TRUE(sim().clearReceived());
    }

    // A key pressed in the message list, as the window's event filter receives it.
    void press(int key) const
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(form->MailListLV, &event);
    }

    TesselaTest::OpenedFiles opened;

    QString todaysLog() const
    {
        return QString::fromUtf8(TesselaTest::readFile(CommonFuncCls::LogFolder() + QStringLiteral("/TsLog_") +
                                                       QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                                       QStringLiteral(".txt")));
    }
};

} // namespace

TEST_F(ServerOpen, OpeningAnUnreadVoiceMessageLowersTheCountAndTellsTheService)
{
    const QString id =
        add(SimFolder::Msg, {{"seconds", 12}, {"number", "anonymous"}, {"datetime", "2012-03-15 12:34:56.000001+09"}});
    add(SimFolder::Msg, {{"seconds", 3}});
    refreshAndShow(&Form1::lblMessage_Click);
    EXPECT_EQ(form->lblMessage->text(), QStringLiteral("メッセージ(2)"));

    select({rowOf(id)});
    form->MailListLV_DoubleClick();

    ASSERT_EQ(opened.paths().size(), 1);
    EXPECT_EQ(QFileInfo(opened.paths()[0]).fileName(),
              QStringLiteral("MCRV20120315123456_0000000000.") + id + QStringLiteral(".wav"));
    EXPECT_EQ(QFileInfo(opened.paths()[0]).absolutePath() + QLatin1Char('/'), form->GetWorkFolder());
    EXPECT_EQ(form->lblMessage->text(), QStringLiteral("メッセージ(1)"));
    QTreeWidgetItem* row = list().topLevelItem(rowOf(id));
    EXPECT_FALSE(row->font(5).bold());
    EXPECT_EQ(row->text(4), QStringLiteral("False"));

    const QJsonArray downloads = sim().received(QStringLiteral("/ts/data"));
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(KestrelSim::field(downloads[0].toObject(), QStringLiteral("data_type")), QStringLiteral("wav"));
    const QJsonArray reads = sim().received(QStringLiteral("/ts/read"));
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(KestrelSim::fields(reads[0].toObject(), QStringLiteral("id_list[]")), QStringList{id});
    EXPECT_EQ(KestrelSim::field(reads[0].toObject(), QStringLiteral("type")), QStringLiteral("msg"));
}

TEST_F(ServerOpen, LabelCountReturnsToPlainAfterBothFaxesAreOpened)
{
    const QString a = add(SimFolder::Fax, {{"pages", 1}});
    const QString b = add(SimFolder::Fax, {{"pages", 2}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(2)"));
    EXPECT_TRUE(isBold(form->lblMSRecvFax));

    form->lblMSRecvFax_Click();
    for (const QString& id : {a, b}) {
        select({rowOf(id)});
        form->MailListLV_DoubleClick();
    }
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX"));
    EXPECT_FALSE(isBold(form->lblMSRecvFax));
    EXPECT_EQ(opened.paths().size(), 2);
    EXPECT_EQ(column(4), (QStringList{QStringLiteral("False"), QStringLiteral("False")}));
    // The service was told both are opened.
    for (const QJsonValue& record : sim().folder(Tel, SimFolder::Fax))
        EXPECT_TRUE(record.toObject()[QStringLiteral("is_read")].toBool());
}

TEST_F(ServerOpen, AClickDuringTheDownloadLeavesTheReadMarkWithTheOpenedFax)
{
    const QString a = add(SimFolder::Fax, {{"pages", 1}, {"datetime", "2012-03-15 12:34:56"}});
    const QString b = add(SimFolder::Fax, {{"pages", 2}, {"datetime", "2012-03-16 12:34:56"}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    select({rowOf(a)});
    // The download lets events through: the other fax is clicked meanwhile.
    QTimer::singleShot(0, form.get(), [&] { select({rowOf(b)}); });

    form->MailListLV_DoubleClick();

    ASSERT_EQ(opened.paths().size(), 1);
    EXPECT_TRUE(opened.paths()[0].contains(a));
    EXPECT_EQ(list().topLevelItem(rowOf(a))->text(4), QStringLiteral("False"));
    EXPECT_FALSE(list().topLevelItem(rowOf(a))->font(5).bold());
    EXPECT_EQ(list().topLevelItem(rowOf(b))->text(4), QStringLiteral("True"));
    EXPECT_TRUE(list().topLevelItem(rowOf(b))->font(5).bold());
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(1)"));
}

TEST_F(ServerOpen, FaxInPdfFormatIsRequestedAndSavedAsPdf)
{
    form->xmlData.nFaxFormat = 1;
    const QString id =
        add(SimFolder::Fax, {{"pages", 2}, {"number", "0312345678"}, {"datetime", "2012-03-15 12:34:56.123456+09"}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    select({0});
    form->MailListLV_DoubleClick();
    ASSERT_EQ(opened.paths().size(), 1);
    EXPECT_EQ(QFileInfo(opened.paths()[0]).fileName(),
              QStringLiteral("MCRF20120315123456_0312345678.") + id + QStringLiteral(".pdf"));
    EXPECT_TRUE(TesselaTest::readFile(opened.paths()[0]).startsWith("%PDF"));
    const QJsonArray downloads = sim().received(QStringLiteral("/ts/data"));
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(KestrelSim::field(downloads[0].toObject(), QStringLiteral("data_type")), QStringLiteral("pdf"));
}

TEST_F(ServerOpen, BackupCopyOfReceivedFaxesWhenSwitchedOn)
{
    form->xmlData.nAutoDeleteRcvFax = 1;
    add(SimFolder::Fax, {{"pages", 1}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    select({0});
    form->MailListLV_DoubleClick();
    ASSERT_EQ(opened.paths().size(), 1);
    const QString backup = form->xmlData.pstrFaxSendDataFolderName + QLatin1Char('/') + Tel +
                           QStringLiteral("/【自動削除バックアップ】/受信FAX/") +
                           QFileInfo(opened.paths()[0]).fileName();
    EXPECT_TRUE(QFileInfo::exists(backup)) << backup.toStdString();
}

// A co-worker who can write the shared data folder made the backup folders first, open to all: the backup does not
// go where they can read or delete it.
TEST_F(ServerOpen, NoBackupCopyGoesIntoBackupFoldersOfAnotherUser)
{
    TesselaTest::CoWorker coworker;
    if (!coworker.available())
        GTEST_SKIP() << coworker.skipReason().toStdString();
    const QString data = form->xmlData.pstrFaxSendDataFolderName;
    const QString planted = data + QLatin1Char('/') + Tel + QStringLiteral("/【自動削除バックアップ】/受信FAX");
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_TRUE(coworker.share(data));
    ASSERT_TRUE(coworker.share(data + QLatin1Char('/') + Tel));
    for (const QString& folder : {QFileInfo(planted).path(), planted}) {
        ASSERT_TRUE(coworker.own(folder));
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    }
    form->xmlData.nAutoDeleteRcvFax = 1;
    add(SimFolder::Fax, {{"pages", 1}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    select({0});
    form->MailListLV_DoubleClick();
    ASSERT_EQ(opened.paths().size(), 1);
    EXPECT_TRUE(QDir(planted).isEmpty());
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("belongs to another user")));
}

TEST_F(ServerOpen, SystemBusyShowsTheBusyBoxAndGoesOfflineWithCode003)
{
    add(SimFolder::Fax, {{"pages", 1}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    ASSERT_TRUE(sim().busyNext(1, QStringLiteral("/ts/data")));
    boxes.clear();
    select({0});
    form->MailListLV_DoubleClick();

    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().front().text, QStringLiteral("ただいまセンターが大変混みあっております。\nしばらくたってか"
                                                         "ら確認したいFAXをダブルクリックしてください。"));
    EXPECT_TRUE(opened.paths().isEmpty());
    EXPECT_FALSE(form->blnIsOnline);
    EXPECT_TRUE(form->blnIsLogIn);
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("Kestrelメールサーバーに接続できませんでした。[003]")));
    // Still unread: nothing was opened.
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(1)"));
}

TEST_F(ServerOpen, TwoSelectedRowsAreNotOpened)
{
    add(SimFolder::Fax, {{"pages", 1}});
    add(SimFolder::Fax, {{"pages", 2}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    boxes.clear();
    select({0, 1});
    form->MailListLV_DoubleClick();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("複数のファイルを同時に開くことは出来ません。"));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Tessela"));
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/data")).isEmpty());
    EXPECT_TRUE(opened.paths().isEmpty());
}

TEST_F(ServerOpen, SendResultIsShownInABox)
{
    add(SimFolder::Send, {{"pages", 1}, {"report", "送信結果：正常\n枚数：1"}});
    refreshAndShow(&Form1::lblMSSendFax_Click);
    boxes.clear();
    select({0});
    form->MailListLV_DoubleClick();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("送信結果：正常\n枚数：1"));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Tessela"));

    // The Enter key in the list opens the row as well.
    press(Qt::Key_Return);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("送信結果：正常\n枚数：1"));
    EXPECT_EQ(sim().received(QStringLiteral("/ts/data")).size(), 2);
}

// Right after the list gets the keyboard its first row has the focus but is not selected: Enter and the menu key act
// on that row, and the menu opens under it with the commands that row allows.
TEST_F(ServerOpen, TheKeyboardActsOnTheRowWithTheFocus)
{
    add(SimFolder::Send, {{"pages", 1}, {"report", "送信結果：正常"}});
    add(SimFolder::Fax, {{"pages", 1}});
    const auto focusOnly = [&] {
        list().clearSelection();
        list().selectionModel()->setCurrentIndex(list().model()->index(0, 5), QItemSelectionModel::NoUpdate);
        ASSERT_TRUE(list().selectedItems().isEmpty());
    };

    refreshAndShow(&Form1::lblMSSendFax_Click);
    boxes.clear();
    focusOnly();
    press(Qt::Key_Return);
    ASSERT_EQ(boxes.shown().size(), 1u) << "Enter did nothing";
    EXPECT_EQ(boxes.last().text, QStringLiteral("送信結果：正常"));

    form->lblMSRecvFax_Click();
    // Shown for the list's geometry; this test's window is logged in already and must not start again.
    KestrelApp::g_bFirstLoad = false;
    form->show();
    QCoreApplication::processEvents();
    focusOnly();
    form->cmnuE_Del->setEnabled(false);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), list().mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(form->MailListLV, &menuKey);
    ASSERT_TRUE(form->EditCMenu->isVisible());
    EXPECT_EQ(list().selectedItems().size(), 1);
    EXPECT_TRUE(form->cmnuE_Del->isEnabled() && form->cmnuE_Open->isEnabled())
        << "the menu offered the commands of no selection";
    // At the row, not at the pointer (the screen may move it up to fit).
    const QRect row = list().visualItemRect(list().topLevelItem(0));
    EXPECT_EQ(form->EditCMenu->pos().x(), list().viewport()->mapToGlobal(row.bottomLeft()).x() + row.height() / 2);
    form->EditCMenu->close();
}

TEST_F(ServerOpen, MissingFileShowsItsExtensionInFrontOfTheMessage)
{
    boxes.clear();
    EXPECT_FALSE(form->OpenFile(env.root() + QStringLiteral("/gone.tif")));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("tifファイルに対してこの操作を行うプログラムが")));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));
    EXPECT_FALSE(form->OpenFile(env.root() + QStringLiteral("/gone")));
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("選択されたファイルに対して")));
}

// The desktop's own opener, in a desktop of the test's own where no program takes sound files.
class ServerOpenWithTheDesktop : public LoggedInServerWindow
{
};

TEST_F(ServerOpenWithTheDesktop, AVoiceMessageNoProgramIsAssociatedWithSaysSo)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open (xdg-utils) is not installed";
    // xdg-open in its generic mode: no desktop entries or defaults, no mailcap entry, no browser to fall back to.
    env.set("XDG_CURRENT_DESKTOP", QStringLiteral("X-Generic"));
    env.set("XDG_CONFIG_DIRS", env.root() + QStringLiteral("/etc-xdg"));
    env.set("XDG_DATA_DIRS", env.root() + QStringLiteral("/share"));
    env.set("MAILCAPS", env.root() + QStringLiteral("/mailcap"));
    env.set("BROWSER", QStringLiteral("tessela-test-no-such-browser"));
    const QString id = add(SimFolder::Msg, {{"seconds", 5}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    form->lblMessage_Click();
    select({rowOf(id)});
    boxes.clear();

    form->MailListLV_DoubleClick();

    // Downloaded, then the opener found nothing to open it with.
    EXPECT_EQ(sim().received(QStringLiteral("/ts/data")).size(), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("wavファイルに対してこの操作を行うプログラムが関連付けられていません。"
                             "「フォルダーオプション」コントロールパネルでプログラムを関連付けてください"));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));
    EXPECT_TRUE(g_bCMenuClickEnabled);
}

TEST_F(ServerOpen, AFullWorkFolderIsALocalMessageAndLeavesTheConnectionAlone)
{
    const QString id = add(SimFolder::Msg, {{"seconds", 60}});
    refreshAndShow(&Form1::lblMessage_Click);
    select({rowOf(id)});
    boxes.clear();
    // The disk is full: no file of this process grows beyond 16 KiB while the message downloads.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    full.rlim_cur = 16 * 1024;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    form->MailListLV_DoubleClick();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(form->blnIsOnline);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("一時フォルダを利用できません。\n")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(opened.paths().isEmpty());
    // Room again: the same message opens.
    boxes.clear();
    select({rowOf(id)});
    form->MailListLV_DoubleClick();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(opened.paths().size(), 1);
}

TEST_F(ServerOpen, MarkingUnopenedAndOpenedSendsOneReadPerCommand)
{
    const QString a = add(SimFolder::Fax, {{"pages", 1}, {"is_read", true}});
    const QString b = add(SimFolder::Fax, {{"pages", 1}, {"is_read", true}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX"));
    select({rowOf(a), rowOf(b)});
    form->mnuE_UnOpened_Click();

    const QJsonArray reads = sim().received(QStringLiteral("/ts/read"));
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(KestrelSim::field(reads[0].toObject(), QStringLiteral("unread")), QStringLiteral("1"));
    EXPECT_EQ(KestrelSim::fields(reads[0].toObject(), QStringLiteral("id_list[]")).size(), 2);
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(2)"));
    EXPECT_TRUE(list().topLevelItem(0)->font(5).bold());
    EXPECT_EQ(column(4), (QStringList{QStringLiteral("True"), QStringLiteral("True")}));

    select({rowOf(a)});
    form->mnuE_Open_Click();
    EXPECT_EQ(sim().received(QStringLiteral("/ts/read")).size(), 2);
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(1)"));
    EXPECT_FALSE(list().topLevelItem(rowOf(a))->font(5).bold());
}

TEST_F(ServerOpen, DeletingRowsTwoAndFourOfTenSelectsTheNewRowFour)
{
    for (int i = 0; i < 10; ++i)
        add(SimFolder::Fax, {{"pages", i + 1}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    ASSERT_EQ(list().topLevelItemCount(), 10);
    const QStringList before = column(2);
    select({2, 4});
    boxes.answer(MsgResult::Yes);
    form->mnuE_Delete_Click();

    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().front().text, QStringLiteral("メッセージを完全に削除します。\nよろしいですか？"));
    EXPECT_EQ(boxes.shown().front().buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown().front().icon, MsgIcon::Question);
    const QJsonArray removes = sim().received(QStringLiteral("/ts/remove"));
    ASSERT_EQ(removes.size(), 1);
    EXPECT_EQ(KestrelSim::fields(removes[0].toObject(), QStringLiteral("receive_id[]")),
              (QStringList{before[2], before[4]}));
    EXPECT_EQ(KestrelSim::field(removes[0].toObject(), QStringLiteral("type")), QStringLiteral("fax"));

    ASSERT_EQ(list().topLevelItemCount(), 8);
    EXPECT_EQ(form->httpCov.nFaxListCnt, 8);
    EXPECT_FALSE(column(2).contains(before[2]));
    EXPECT_FALSE(column(2).contains(before[4]));
    ASSERT_EQ(list().selectedItems().size(), 1);
    EXPECT_EQ(list().indexOfTopLevelItem(list().selectedItems().first()), 4);
    EXPECT_EQ(list().selectedItems().first()->text(2), before[6]);
    EXPECT_EQ(sim().folder(Tel, SimFolder::Fax).size(), 8);
}

TEST_F(ServerOpen, DeletingTheLastRowsAndEverything)
{
    for (int i = 0; i < 5; ++i)
        add(SimFolder::Msg, {{"seconds", i}});
    refreshAndShow(&Form1::lblMessage_Click);
    select({4});
    boxes.answer(MsgResult::Yes);
    form->mnuE_Delete_Click();
    ASSERT_EQ(list().topLevelItemCount(), 4);
    ASSERT_EQ(list().selectedItems().size(), 1);
    EXPECT_EQ(list().indexOfTopLevelItem(list().selectedItems().first()), 3);

    select({0, 1, 2, 3});
    boxes.answer(MsgResult::Yes);
    form->mnuE_Delete_Click();
    EXPECT_EQ(list().topLevelItemCount(), 0);
    EXPECT_TRUE(list().selectedItems().isEmpty());
    EXPECT_EQ(form->lblMessage->text(), QStringLiteral("メッセージ"));
    EXPECT_FALSE(isBold(form->lblMessage));
}

TEST_F(ServerOpen, AnArrivalWhileTheDeleteQuestionIsOpenDeletesWhatTheUserConfirmed)
{
    for (int i = 0; i < 3; ++i)
        add(SimFolder::Fax, {{"pages", i + 1}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    const QString confirmed = column(2).at(1);
    select({1});
    // Automatic update on and polling running: an arrival refreshes the folders at the next tick.
    form->xmlData.nUpdateAutomaticOperation = 1;
    ASSERT_FALSE(sim().addArrival(Tel, SimFolder::Fax).isEmpty());
    form->httpCov.nInterval = 0;
    form->httpCov.nInfoInterval = form->httpCov.nFaxInterval = form->httpCov.nLoginInterval = 24 * 3600;
    form->dtLastUserInfo = form->dtLastFaxSend = form->dtLastLogin = QDateTime::currentDateTime();
    form->CheckArrivedMailTmr->start(0);
    const QString question = QStringLiteral("メッセージを完全に削除します。\nよろしいですか？");
    boxes.whileOpen = [&](const Platform::MsgRequest& box) {
        if (box.text != question)
            return;
        // The user reads the question while the desktop delivers the timer's ticks.
        EXPECT_TRUE(TesselaTest::waitFor([&] {
            return !form->CheckArrivedMailTmr->isActive() || !sim().received(QStringLiteral("/ts/new")).isEmpty();
        }));
    };
    boxes.answer(MsgResult::Yes);
    form->mnuE_Delete_Click();
    boxes.whileOpen = nullptr;

    const QJsonArray removes = sim().received(QStringLiteral("/ts/remove"));
    ASSERT_EQ(removes.size(), 1);
    EXPECT_EQ(KestrelSim::fields(removes[0].toObject(), QStringLiteral("receive_id[]")), QStringList{confirmed});
    EXPECT_FALSE(column(2).contains(confirmed));
    // Polling goes on afterwards.
    EXPECT_TRUE(form->CheckArrivedMailTmr->isActive());
    form->CheckArrivedMailTmr->stop();
}

TEST_F(ServerOpen, CopyingSeveralMessagesWhileOfflineKeepsItsFolderWhenTheConnectionComesBack)
{
    for (int i = 0; i < 3; ++i)
        add(SimFolder::Fax, {{"pages", i + 1}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    const QStringList ids = column(2);
    // Offline with automatic download, so the list stays usable; the first download brings the client back.
    form->xmlData.nAutoDownload = 1;
    form->SetConnectionStatus(false, QStringLiteral("test"), QStringLiteral("offline"));
    ASSERT_FALSE(form->blnIsOnline);
    select({0, 1, 2});

    form->mnuE_Copy_Click();

    EXPECT_TRUE(form->blnIsOnline);
    EXPECT_EQ(form->nSelFolder, SEL_FOLDER::MSRecvFax);
    const QJsonArray downloads = sim().received(QStringLiteral("/ts/data"));
    ASSERT_EQ(downloads.size(), 3);
    QStringList asked;
    for (const auto& request : downloads)
        asked << KestrelSim::field(request.toObject(), QStringLiteral("receive_id"));
    EXPECT_EQ(asked, ids);
    EXPECT_EQ(FileListClipboard::ClipboardFileList().size(), 3);
    // The copy's folder stayed in view throughout; the way back online shows its folders once the gate opens.
    EXPECT_TRUE(TesselaTest::waitFor([&] { return form->nSelFolder == SEL_FOLDER::MSMessage; }));
}

TEST_F(ServerOpen, DecliningOrTheSendResultFolderDeletesNothing)
{
    add(SimFolder::Fax, {{"pages", 1}});
    add(SimFolder::Fax, {{"pages", 2}});
    refreshAndShow(&Form1::lblMSRecvFax_Click);
    select({1});
    boxes.answer(MsgResult::No);
    form->mnuE_Delete_Click();
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/remove")).isEmpty());
    EXPECT_EQ(list().topLevelItemCount(), 2);
    ASSERT_EQ(list().selectedItems().size(), 1);
    EXPECT_EQ(list().indexOfTopLevelItem(list().selectedItems().first()), 1);
    // The Delete key asks the same question.
    boxes.clear();
    boxes.answer(MsgResult::No);
    press(Qt::Key_Delete);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("メッセージを完全に削除します。\nよろしいですか？"));
    EXPECT_EQ(list().topLevelItemCount(), 2);

    add(SimFolder::Send, {{"pages", 1}});
    refreshAndShow(&Form1::lblMSSendFax_Click);
    select({0});
    boxes.clear();
    form->mnuE_Delete_Click();
    press(Qt::Key_Delete);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/remove")).isEmpty());
    EXPECT_EQ(list().topLevelItemCount(), 1);
    EXPECT_EQ(form->httpCov.nSendListCnt, 1);
}
