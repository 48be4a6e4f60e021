// What a confirmed options dialog changes in the main window and on disk, against a local Kestrel service.
#include "server_window_fixture.h"

#include "dialogs/FolderMove.h"
#include "dialogs/SetOptionFrm.h"
#include "fax/FaxSendProgressFrm.h"
#include "foundation/RegCls.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <QScopeGuard>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp;
using namespace ServerTest;
using Platform::MsgResult;
using TesselaTest::readFile;
using TesselaTest::SimFolder;
using TesselaTest::writeFile;

namespace {

class OptionsReactions : public LoggedInServerWindow
{
protected:
    void SetUp() override
    {
        LoggedInServerWindow::SetUp();
        if (HasFatalFailure())
            return;
        XmlCls& s = form->xmlData;
        ASSERT_TRUE(QDir().mkpath(path("settings")));
        s.SetXmlFileName(path("settings/") + Tel + QStringLiteral(".xml"));
        s.pstrAdapterTempDir = QStringLiteral("temp_adapter/") + Tel;
        s.pstrFaxSendDataFolderName = path("data");
        s.pstrFaxSendSendWorkFolderName = path("send");
        s.pstrFaxSendRecvWorkFolderName = path("recv");
        s.pstrAutoDownloadFolderName = path("AD");
        ASSERT_TRUE(form->CreateLocalFolder());
        form->ResetFolderTV();
    }

    QString path(const QString& rest) const { return env.root() + QLatin1Char('/') + rest; }

    // Opens the dialog from the menu, lets edit act on it, presses OK and leaves the dialog open only when a check
    // refused (then cancels it).
    void confirm(const std::function<void(SetOptionFrm&)>& edit)
    {
        const SetOptionFrm::ScopedDriver driver([&](SetOptionFrm& dialog) {
            dialog.show();
            edit(dialog);
            dialog.btnOK->click();
            refused = dialog.isVisible();
            if (refused)
                dialog.btnCancel->click();
        });
        form->mnuS_Env_Click();
    }

    static void downloadTo(SetOptionFrm& d, const QString& base)
    {
        d.btnChange->click();
        d.AutoDownloadChk->setChecked(true);
        d.AutoDownloadFolderNameTxt->setText(base);
    }

    QString mirror(const QString& base) const { return base + QLatin1Char('/') + Tel; }

    bool refused = false;
};

TEST_F(OptionsReactions, NewDataFolderGetsTheAccountFolderAndTheTreeShowsIt)
{
    const QString data2 = path("data2");
    ASSERT_TRUE(QDir().mkpath(data2));
    confirm([&](SetOptionFrm& d) { d.FaxSendDataFolderNameTxt->setText(data2); });
    ASSERT_FALSE(refused);
    EXPECT_TRUE(QFileInfo(data2 + QLatin1Char('/') + Tel).isDir());
    EXPECT_EQ(form->LocalTreeNodeFolder(form->LocalFolderTV->topLevelItem(0)), data2 + QLatin1Char('/') + Tel);
    // The file holds the change; the status bar shows the automatic settings of the logged-in account.
    XmlCls stored;
    stored.SetXmlFileName(form->xmlData.GetXmlFileName());
    ASSERT_TRUE(stored.Kestrel_XmlRead(AdapterPathStore([](const QString&, const QString&) {})));
    EXPECT_EQ(stored.pstrFaxSendDataFolderName, data2);
    EXPECT_EQ(form->statusBarPanels[1]->text(), QStringLiteral(" 自動更新: OFF"));
}

TEST_F(OptionsReactions, SwitchingAutomaticDownloadOnRefreshesAndDownloads)
{
    add(SimFolder::Fax, {{"pages", 1}, {"number", "0311112222"}, {"datetime", "2012-03-15 12:34:56"}});
    boxes.answer(MsgResult::Yes); // make the missing download folder
    confirm([&](SetOptionFrm& d) {
        d.UpdateAutomaticOperationChk->setChecked(true);
        downloadTo(d, path("AD"));
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(QDir(mirror(path("AD")) + QStringLiteral("/rfax")).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(sim().received(QStringLiteral("/ts/update")).isEmpty());
    EXPECT_EQ(form->statusBarPanels[1]->text(), QStringLiteral(" 自動更新: ON"));
    EXPECT_TRUE(KestrelApp::g_bCMenuClickEnabled);
}

TEST_F(OptionsReactions, ChangedBaseMovesTheMirrorWithItsFiles)
{
    form->xmlData.nAutoDownload = 1;
    ASSERT_TRUE(writeFile(mirror(path("AD")) + QStringLiteral("/rfax/kept.tif"), "II*"));
    ASSERT_TRUE(writeFile(mirror(path("AD2")) + QStringLiteral("/rfax/stale.tif"), "old"));
    confirm([&](SetOptionFrm& d) { downloadTo(d, path("AD2")); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(readFile(mirror(path("AD2")) + QStringLiteral("/rfax/kept.tif")), QByteArray("II*"));
    EXPECT_FALSE(QFileInfo::exists(mirror(path("AD2")) + QStringLiteral("/rfax/stale.tif")));
    EXPECT_FALSE(QFileInfo::exists(mirror(path("AD"))));
    EXPECT_TRUE(boxes.shown().empty());
}

// A move to another file system whose old folder cannot be removed entirely: the downloads are in the new folder,
// and the message says so and names what stayed, instead of calling the old folder untouched.
TEST_F(OptionsReactions, AMoveWhoseOldFolderCannotBeRemovedEntirelySaysWhatStayed)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/tessela-move-XXXXXX"));
    struct stat a
    {
    }, b{};
    if (!shm.isValid() || ::stat(QFile::encodeName(env.root()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(shm.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    form->xmlData.nAutoDownload = 1;
    ASSERT_TRUE(writeFile(mirror(path("AD")) + QStringLiteral("/rfax/a.tif"), "II*"));
    const QString stuck = mirror(path("AD")) + QStringLiteral("/sfax/stuck.txt");
    ASSERT_TRUE(writeFile(stuck, "report"));
    // A file nobody may remove, not even the superuser the tests may run as.
    const int fd = ::open(QFile::encodeName(stuck).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    const auto release = qScopeGuard([&] {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    });
    if (!immutable)
        GTEST_SKIP() << "cannot make a file immutable here";

    confirm([&](SetOptionFrm& d) { downloadTo(d, shm.path()); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(readFile(mirror(shm.path()) + QStringLiteral("/rfax/a.tif")), QByteArray("II*"));
    EXPECT_EQ(readFile(mirror(shm.path()) + QStringLiteral("/sfax/stuck.txt")), QByteArray("report"));
    EXPECT_FALSE(QFileInfo::exists(mirror(path("AD")) + QStringLiteral("/rfax/a.tif")));
    ASSERT_EQ(boxes.shown().size(), 1u);
    const QString text = boxes.last().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("自動ダウンロードフォルダを移動しました。"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("そのまま残っています"))) << text.toStdString();
    EXPECT_TRUE(text.contains(stuck)) << text.toStdString();
}

TEST_F(OptionsReactions, SwitchedOffRemovesTheMirror)
{
    form->xmlData.nAutoDownload = 1;
    ASSERT_TRUE(writeFile(mirror(path("AD")) + QStringLiteral("/sfax/r.txt"), "ok"));
    confirm([&](SetOptionFrm& d) {
        d.btnChange->click();
        d.AutoDownloadChk->setChecked(false);
    });
    ASSERT_FALSE(refused);
    EXPECT_FALSE(QFileInfo::exists(mirror(path("AD"))));
    EXPECT_TRUE(QFileInfo::exists(path("AD")));
}

TEST_F(OptionsReactions, BaseInsideTheDataFolderIsRefusedAndNothingIsDeleted)
{
    form->xmlData.nAutoDownload = 1;
    const QString own = path("data/") + Tel + QStringLiteral("/letters/a.txt");
    ASSERT_TRUE(writeFile(own, "mine"));
    ASSERT_TRUE(writeFile(mirror(path("AD")) + QStringLiteral("/rfax/x.tif"), "II*"));
    confirm([&](SetOptionFrm& d) { downloadTo(d, path("data")); });
    EXPECT_TRUE(refused);
    EXPECT_EQ(readFile(own), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo::exists(mirror(path("AD")) + QStringLiteral("/rfax/x.tif")));
    EXPECT_EQ(form->xmlData.pstrAutoDownloadFolderName, path("AD"));
}

TEST_F(OptionsReactions, AStoredMirrorOverlappingTheUsersFolderIsNotRemoved)
{
    // An older settings file put the download base on the data folder: its mirror is the account folder.
    form->xmlData.nAutoDownload = 1;
    form->xmlData.pstrAutoDownloadFolderName = path("data");
    const QString own = path("data/") + Tel + QStringLiteral("/a.txt");
    ASSERT_TRUE(writeFile(own, "mine"));
    confirm([&](SetOptionFrm& d) {
        d.btnChange->click();
        d.AutoDownloadChk->setChecked(false);
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(readFile(own), QByteArray("mine"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(
        boxes.last().text.startsWith(QStringLiteral("自動ダウンロードフォルダがデータフォルダなどと重なっているため")));
    EXPECT_EQ(form->xmlData.nAutoDownload, 0);
}

TEST_F(OptionsReactions, ProgressWindowOpensIdleWhenTheAdapterExists)
{
    form->pstrFaxAdapterPrg = path("ferrox");
    ASSERT_TRUE(writeFile(form->pstrFaxAdapterPrg, "#!/bin/sh\n"));
    confirm([](SetOptionFrm& d) { d.FaxSendProgressChk->setChecked(true); });
    ASSERT_FALSE(refused);
    EXPECT_TRUE(form->IsShowFaxSendProgressFrm());
    form->CloseFaxSendProgressFrm();
}

TEST_F(OptionsReactions, LoggedOutOkStoresOnlyTheSslChoiceInTheFile)
{
    form->xmlData.nIncomingIntervalTime = 9;
    ASSERT_TRUE(form->xmlData.Kestrel_XmlWrite());
    // Values in memory that are not the file's must not reach it.
    form->xmlData.nIncomingIntervalTime = 3;
    form->blnIsLogIn = false;
    confirm([](SetOptionFrm&) {});
    ASSERT_FALSE(refused);
    XmlCls stored;
    stored.SetXmlFileName(form->xmlData.GetXmlFileName());
    ASSERT_TRUE(stored.Kestrel_XmlRead(AdapterPathStore([](const QString&, const QString&) {})));
    EXPECT_EQ(stored.nIncomingIntervalTime, 9);
    EXPECT_TRUE(stored.bAccountSSL);
    EXPECT_EQ(form->statusBarPanels[1]->text(), QStringLiteral(" 自動更新: OFF"));
}

TEST_F(OptionsReactions, ALogoutWhileTheDialogIsOpenStoresNothing)
{
    confirm([&](SetOptionFrm& d) {
        d.IncomingIntervalChk->setChecked(true);
        d.IncomingIntervalTxt->setText(QStringLiteral("5"));
        form->blnIsLogIn = false; // the polling pass logged the user out meanwhile
    });
    EXPECT_EQ(form->xmlData.nIncomingInterval, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("設定は保存されませんでした")));
}

TEST_F(OptionsReactions, NotOfferedWhileAnOperationHoldsTheGateAndOkLeavesTheGateAsItWas)
{
    int opened = 0;
    const SetOptionFrm::ScopedDriver driver([&](SetOptionFrm& d) {
        ++opened;
        d.show();
        d.IncomingIntervalChk->setChecked(true);
        d.IncomingIntervalTxt->setText(QStringLiteral("5"));
        d.btnOK->click();
    });
    // An operation (a print waiting for the scheduler) holds the gate; a change of the connection state in the
    // middle of it applies the login controls again.
    form->ClickingEnabled(false, false);
    form->SetLoginControl(true, true, 0);
    EXPECT_FALSE(form->mnuS_Env->isEnabled());
    form->mnuS_Env->trigger();
    form->mnuS_Env_Click();
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(KestrelApp::g_bCMenuClickEnabled);
    EXPECT_FALSE(form->toolBarMenu->isEnabled());
    EXPECT_EQ(form->xmlData.nIncomingInterval, 0);

    // The operation ended: offered again, and its OK leaves the gate open.
    form->ClickingEnabled(true, true);
    ASSERT_TRUE(form->mnuS_Env->isEnabled());
    form->mnuS_Env->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(form->xmlData.nIncomingInterval, 1);
    EXPECT_TRUE(KestrelApp::g_bCMenuClickEnabled);
    EXPECT_TRUE(form->toolBarMenu->isEnabled());
}

// Moving a mirror to another file system copies, compares and only then removes the source.
TEST(FolderMoveTest, AcrossFileSystemsAndOnFailure)
{
    TesselaTest::ScopedTestEnv env;
    const QString from = env.root() + QStringLiteral("/from");
    ASSERT_TRUE(writeFile(from + QStringLiteral("/rfax/a.tif"), "II*fax"));
    ASSERT_TRUE(writeFile(from + QStringLiteral("/message/b.wav"), QByteArray(200000, 'w')));
    QString error;

    // A target whose parent is a file: nothing is copied, the source stays, nothing partial remains.
    ASSERT_TRUE(writeFile(env.root() + QStringLiteral("/plain"), "x"));
    EXPECT_EQ(FolderMove::CopyVerifyRemove(from, env.root() + QStringLiteral("/plain/to"), error),
              FolderMove::Result::NotMoved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(from + QStringLiteral("/rfax/a.tif")));

    // The copy path on one file system, then a real second file system where the machine has one.
    EXPECT_EQ(FolderMove::CopyVerifyRemove(from, env.root() + QStringLiteral("/copied"), error),
              FolderMove::Result::Moved)
        << error.toStdString();
    EXPECT_EQ(readFile(env.root() + QStringLiteral("/copied/rfax/a.tif")), QByteArray("II*fax"));
    EXPECT_FALSE(QFileInfo::exists(from));
    // No staging copy is left behind, from the failure or the success.
    EXPECT_TRUE(QDir(env.root()).entryList({QStringLiteral("*.part")}, QDir::AllEntries | QDir::Hidden).isEmpty());

    QTemporaryDir other(QStringLiteral("/dev/shm/tessela-move-XXXXXX"));
    struct stat a
    {
    }, b{};
    if (!other.isValid() || ::stat(QFile::encodeName(env.root()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    const QString to = other.path() + QStringLiteral("/AD/") + QStringLiteral("0312345678");
    ASSERT_EQ(FolderMove::MoveFolder(env.root() + QStringLiteral("/copied"), to, error), FolderMove::Result::Moved)
        << error.toStdString();
    EXPECT_EQ(readFile(to + QStringLiteral("/message/b.wav")).size(), 200000);
    EXPECT_FALSE(QFileInfo::exists(env.root() + QStringLiteral("/copied")));
    EXPECT_EQ(
        QDir(other.path() + QStringLiteral("/AD")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("0312345678")});
}

} // namespace
