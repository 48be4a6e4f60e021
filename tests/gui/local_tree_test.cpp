// The local folder tree of the main window: the account's folders, the tree built from the disk, its events
// and the folder commands.

#include "LocalFoldersTestSupport.h"
#include "dialogs/ClickableLabel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace KestrelApp;
using Platform::MsgResult;
using TesselaTest::answerNameDialog;
using TesselaTest::LocalWorld;
using TesselaTest::readFile;
using TesselaTest::writeFile;

namespace {

// The account number is set by hand and logIn is not called, so CreateLocalFolder runs here on its
// own, outside the rest of a login.
TEST(LocalTreeTest, CreateLocalFolderMakesTheAccountsFolders)
{
    LocalWorld w;
    w.form->pstrMsgTelNo = w.tel;
    ASSERT_TRUE(w.form->CreateLocalFolder());
    EXPECT_TRUE(QFileInfo(w.send()).isDir());
    EXPECT_TRUE(QFileInfo(w.send() + QStringLiteral("/temp_adapter/0312345678")).isDir());
    EXPECT_TRUE(QFileInfo(w.recv()).isDir());
    EXPECT_TRUE(QFileInfo(w.account()).isDir());
    EXPECT_EQ(w.form->pstrCurLocalFolder, w.account());

    // A folder that cannot be made stops the login's folder work.
    LocalWorld blocked;
    // A second, separate world, as the folders made above would leave nothing to fail on.
    blocked.form->pstrMsgTelNo = blocked.tel;
    // A plain file under this name keeps a folder from being made there, whatever rights the user
    // running the tests has. Taking write rights away would not stop root.
    writeFile(blocked.base + QStringLiteral("/recv"), "a file, not a folder");
    // Kept to compare with afterwards: a failed call must leave the current folder as it was,
    // whatever that was.
    const QString before = blocked.form->pstrCurLocalFolder;
    EXPECT_FALSE(blocked.form->CreateLocalFolder());
    EXPECT_EQ(blocked.form->pstrCurLocalFolder, before);
    // The failure ends the work instead of skipping the one folder, so the account's folder is not
    // made either.
    EXPECT_FALSE(QFileInfo::exists(blocked.account()));
    EXPECT_TRUE(blocked.log().contains(QStringLiteral("CreateLocalFolder")));
}

// The tree is first built by logIn from folders already on the disk, then driven by selections,
// and at last reset with the login flag cleared.
TEST(LocalTreeTest, TheTreeShowsTheAccountFolderFromTheDisk)
{
    LocalWorld w;
    // Made in the order b, A, .kept and expected back as .kept, A, b. The names must come out
    // sorted, and a folder with a leading period is shown like the others.
    QDir().mkpath(w.account() + QStringLiteral("/b/inner"));
    QDir().mkpath(w.account() + QStringLiteral("/A"));
    QDir().mkpath(w.account() + QStringLiteral("/.kept"));
    // The desktop's trash, made there by a delete to the trash, is no folder of the user's.
    QDir().mkpath(w.account() + QStringLiteral("/.Trash-1000/files"));
    // The second form of a trash folder outside the home: a common .Trash with a subfolder for
    // each user id, beside the .Trash-id form above. Both must be missing from the tree, while
    // .kept stays.
    QDir().mkpath(w.account() + QStringLiteral("/.Trash/1000"));
    // Files never become nodes. This one may turn up in the list of the root only, and inside.pdf
    // only in the list of b.
    writeFile(w.account() + QStringLiteral("/top.tif"), "t");
    writeFile(w.account() + QStringLiteral("/b/inside.pdf"), "i");
    // Set before the login, so that the check below can tell the selection made by the build from
    // one made later.
    w.form->nSelFolder = SEL_FOLDER::MSMessage;
    w.logIn();

    // Stops here if the root is missing, as the checks below go through its node.
    ASSERT_EQ(w.form->LocalFolderTV->topLevelItemCount(), 1);
    EXPECT_EQ(w.root()->text(0), QStringLiteral("オリジナル保存フォルダ"));
    EXPECT_EQ(w.childTexts(w.root()), (QStringList{QStringLiteral(".kept"), QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_EQ(w.childTexts(w.node(QStringLiteral("b"))), QStringList{QStringLiteral("inner")});
    EXPECT_TRUE(w.root()->isExpanded());
    EXPECT_TRUE(w.node(QStringLiteral("b"))->isExpanded());
    // The root is selected and listed; the current folder is the one from before.
    EXPECT_EQ(w.form->LocalFolderTV->currentItem(), w.root());
    EXPECT_EQ(w.listedNames(), QStringList{QStringLiteral("top.tif")});
    EXPECT_EQ(w.form->nSelFolder, SEL_FOLDER::MSMessage);
    // The path follows the node selected in the tree, not nSelFolder: it is the account's folder
    // although nSelFolder still says MSMessage.
    EXPECT_EQ(w.form->GetSelectLocalTVFullPath(), w.account());

    // Selecting a node makes its folder current and lists it.
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("b")));
    // A selection made after the build does change nSelFolder, unlike the selection of the root by
    // the build itself.
    EXPECT_EQ(w.form->nSelFolder, SEL_FOLDER::Non);
    EXPECT_EQ(w.form->GetSelectLocalTVFullPath(), w.account() + QStringLiteral("/b"));
    EXPECT_EQ(w.listedNames(), QStringList{QStringLiteral("inside.pdf")});
    EXPECT_TRUE(w.form->mnuE_RenameFolder->isEnabled());
    EXPECT_TRUE(w.form->cmnuE_DelFolder->isEnabled());
    w.form->LocalFolderTV->setCurrentItem(w.root());
    // The root can be neither renamed nor deleted, but it can take a new folder. The commands
    // therefore have to be set again on each change of node.
    EXPECT_FALSE(w.form->mnuE_RenameFolder->isEnabled());
    EXPECT_FALSE(w.form->cmnuE_DelFolder->isEnabled());
    EXPECT_TRUE(w.form->mnuE_MakeFolder->isEnabled());

    // Logged out, the tree holds the root alone.
    w.form->blnIsLogIn = false;
    // The folders are still on the disk. Only the cleared login flag keeps them out of the tree.
    w.form->ResetFolderTV();
    EXPECT_EQ(w.form->LocalFolderTV->topLevelItemCount(), 1);
    EXPECT_EQ(w.root()->childCount(), 0);
}

// Going online rebuilds the tree and shows the voice folder: the files of the account's root are not listed on
// the way, however many there are.
TEST(LocalTreeTest, GoingOnlineShowsTheVoiceFolderWithoutListingTheRootFirst)
{
    LocalWorld w;
    QDir().mkpath(w.account() + QStringLiteral("/b"));
    w.logIn();
    // Written after the login, so that a listing of the root on the way online would have these
    // files to go through.
    for (int i = 0; i < 50; ++i)
        writeFile(w.account() + QStringLiteral("/top%1.tif").arg(i), "t");
    // The log is the probe: a listing is known by its name there, and the difference counts, so
    // entries from the login do no harm. If the listing stopped writing its name, the two counts
    // would be equal in any case and the test would prove nothing.
    const qsizetype listingsBefore = w.log().count(QStringLiteral("SetLocalMailLV"));

    w.form->UpdateLogIn(true, true);

    EXPECT_EQ(w.log().count(QStringLiteral("SetLocalMailLV")), listingsBefore);
    EXPECT_EQ(w.form->nSelFolder, SEL_FOLDER::MSMessage);
    EXPECT_EQ(w.childTexts(w.root()), QStringList{QStringLiteral("b")});
    EXPECT_TRUE(w.form->lblMessage->isChecked());
    // Empty in spite of the 50 files in the root, so nothing of the local folder is left in the
    // list.
    EXPECT_EQ(w.form->MailListLV->topLevelItemCount(), 0);
    // No node stays current while the voice folder is shown. Selecting the root now is thus a
    // change again and raises the tree's event.
    EXPECT_EQ(w.form->LocalFolderTV->currentItem(), nullptr);
}

TEST(LocalTreeTest, CreatingFolders)
{
    LocalWorld w;
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.root());

    bool opened = false;
    // The answer is arranged before the call, as the dialog is modal and the call returns only
    // once it is closed. The flag tells that a dialog really came up.
    answerNameDialog(QStringLiteral(" 受信 "), &opened);
    EXPECT_TRUE(w.form->ShowCreateFolderDlg());
    EXPECT_TRUE(opened);
    // The blanks around the typed name are cut off before the folder is made.
    EXPECT_TRUE(QFileInfo(w.account() + QStringLiteral("/受信")).isDir());
    EXPECT_EQ(w.childTexts(w.root()), QStringList{QStringLiteral("受信")});
    EXPECT_TRUE(w.root()->isExpanded());
    EXPECT_TRUE(w.boxes.shown().empty());

    // Inside a subfolder, through the menu command.
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("受信")));
    // The new folder goes into the current node, so the selection above decides where 2024 lands.
    answerNameDialog(QStringLiteral("2024"));
    w.form->mnuE_MakeFolder->trigger();
    EXPECT_TRUE(QFileInfo(w.account() + QStringLiteral("/受信/2024")).isDir());
    EXPECT_EQ(w.childTexts(w.node(QStringLiteral("受信"))), QStringList{QStringLiteral("2024")});

    // A leading period is refused as typed, and taken after a blank.
    w.form->LocalFolderTV->setCurrentItem(w.root());
    answerNameDialog(QStringLiteral(".abc"));
    w.form->ShowCreateFolderDlg();
    // The first box of this test, as none was shown up to here.
    ASSERT_EQ(w.boxes.shown().size(), 1u);
    EXPECT_EQ(w.boxes.last().text, QStringLiteral("ﾌｫﾙﾀﾞ名の先頭に\".\"(ﾋﾟﾘｵﾄﾞ)は使えません。"));
    EXPECT_FALSE(QFileInfo::exists(w.account() + QStringLiteral("/.abc")));
    // The period is looked for in the text as typed, and the blanks are cut off later. With the
    // two steps the other way round, this name would be refused like the one above.
    answerNameDialog(QStringLiteral(" .abc"));
    w.form->ShowCreateFolderDlg();
    EXPECT_TRUE(QFileInfo(w.account() + QStringLiteral("/.abc")).isDir());
    EXPECT_EQ(w.childTexts(w.root()), (QStringList{QStringLiteral(".abc"), QStringLiteral("受信")}));

    // A name with a separator is refused with the character list.
    answerNameDialog(QStringLiteral("a/b"));
    w.form->ShowCreateFolderDlg();
    EXPECT_EQ(w.boxes.last().text, QStringLiteral("ﾌｫﾙﾀﾞ名には次の文字は使えません。\n\\ / : * ? \" < > |"));
    // Taken as a path, the name would have made a folder a with b inside. Not even the first part
    // may be left behind.
    EXPECT_FALSE(QFileInfo::exists(w.account() + QStringLiteral("/a")));
}

TEST(LocalTreeTest, RenamingFolders)
{
    LocalWorld w;
    QDir().mkpath(w.account() + QStringLiteral("/Fax/inner"));
    QDir().mkpath(w.account() + QStringLiteral("/Voice"));
    writeFile(w.account() + QStringLiteral("/Fax/a.tif"), "a");
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Fax")));

    // The same name in other letters closes the dialog without a rename.
    QString shown;
    // The last argument receives the text the dialog opened with, which must be the present name
    // of the folder.
    answerNameDialog(QStringLiteral("fax"), nullptr, &shown);
    EXPECT_TRUE(w.form->ShowRenameFolderDlg());
    EXPECT_EQ(shown, QStringLiteral("Fax"));
    EXPECT_TRUE(QFileInfo(w.account() + QStringLiteral("/Fax")).isDir());
    // On a file system that tells capitals from small letters, Fax and fax are two folders. Both
    // are checked, to show that the disk was left alone although the call returned true.
    EXPECT_FALSE(QFileInfo::exists(w.account() + QStringLiteral("/fax")));
    EXPECT_TRUE(w.boxes.shown().empty());

    // An existing sibling.
    answerNameDialog(QStringLiteral("Voice"));
    EXPECT_FALSE(w.form->ShowRenameFolderDlg());
    ASSERT_EQ(w.boxes.shown().size(), 1u);
    EXPECT_EQ(w.boxes.last().text, QStringLiteral("同じ名前のフォルダが存在しています。"));
    EXPECT_EQ(w.boxes.last().caption, QStringLiteral("Error"));
    // A refused rename leaves the folder and its file in place and does not merge them into the
    // sibling.
    EXPECT_TRUE(QFileInfo(w.account() + QStringLiteral("/Fax/a.tif")).isFile());

    answerNameDialog(QStringLiteral("Faxes"));
    w.form->cmnuE_Rename->trigger();
    EXPECT_FALSE(QFileInfo::exists(w.account() + QStringLiteral("/Fax")));
    EXPECT_TRUE(QFileInfo(w.account() + QStringLiteral("/Faxes/a.tif")).isFile());
    EXPECT_EQ(w.form->LocalFolderTV->currentItem()->text(0), QStringLiteral("Faxes"));
    // Node text, path and list must all have moved to the new name. A path kept from before the
    // rename would point to a folder that is gone.
    EXPECT_EQ(w.form->GetSelectLocalTVFullPath(), w.account() + QStringLiteral("/Faxes"));
    EXPECT_EQ(w.listedNames(), QStringList{QStringLiteral("a.tif")});
    // The children's folders follow the renamed node.
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("inner")));
    EXPECT_EQ(w.form->GetSelectLocalTVFullPath(), w.account() + QStringLiteral("/Faxes/inner"));

    // The root is never renamed.
    w.form->LocalFolderTV->setCurrentItem(w.root());
    // Starts as true, so that the false expected at the end must have been written by the waiting
    // answer when it found no dialog.
    bool opened = true;
    answerNameDialog(QStringLiteral("x"), &opened);
    EXPECT_FALSE(w.form->ShowRenameFolderDlg());
    // No dialog has run an event loop here, so the waiting answer gets its turn by hand. Without
    // this, opened would still be true, and the answer would come due after this variable is gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST(LocalTreeTest, DeletingAFolderMovesItToTheTrash)
{
    LocalWorld w;
    QDir().mkpath(w.account() + QStringLiteral("/Fax"));
    QDir().mkpath(w.account() + QStringLiteral("/Keep"));
    writeFile(w.account() + QStringLiteral("/Fax/a.tif"), "a");
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Fax")));

    // Declined: nothing changes.
    w.boxes.answer(MsgResult::No);
    w.form->ShowDeleteFolderMsg();
    ASSERT_EQ(w.boxes.shown().size(), 1u);
    EXPECT_EQ(w.boxes.last().caption, QStringLiteral("メールの削除"));
    EXPECT_TRUE(QFileInfo(w.account() + QStringLiteral("/Fax/a.tif")).isFile());
    EXPECT_EQ(w.childTexts(w.root()), (QStringList{QStringLiteral("Fax"), QStringLiteral("Keep")}));
    EXPECT_EQ(w.form->LocalFolderTV->currentItem()->text(0), QStringLiteral("Fax"));

    w.boxes.answer(MsgResult::Yes);
    w.form->mnuE_EraseFolder->trigger();
    EXPECT_FALSE(QFileInfo::exists(w.account() + QStringLiteral("/Fax")));
    // The content is read back from the trash of the test's own data folder, which shows that the
    // folder was moved whole and not deleted.
    EXPECT_EQ(readFile(w.env.dataDir() + QStringLiteral("/Trash/files/Fax/a.tif")), QByteArray("a"));
    // The node that was current is gone with its folder, so the root takes its place.
    EXPECT_EQ(w.form->LocalFolderTV->currentItem(), w.root());
    EXPECT_EQ(w.childTexts(w.root()), QStringList{QStringLiteral("Keep")});
}

// Says Yes to the question and, while it is up, lets the tree be built anew (as a logout by the polling does).
struct RebuildingBox final : Platform::MessageBox
{
    // Only a reference: the form must outlive the box.
    Form1& form;
    // Installed for the life of the object, so the scope around it decides which questions it
    // answers. The destructor takes it out before the pointer would dangle.
    explicit RebuildingBox(Form1& f) : form(f) { install(this); }
    ~RebuildingBox() override { install(nullptr); }
    MsgResult show(const Platform::MsgRequest&) override
    {
        // The rebuild comes before the answer. A node the command held from before the question is
        // no longer one of the tree when show returns, so the command has to look it up again.
        form.ResetFolderTV();
        return MsgResult::Yes;
    }
};

// Answers the next name dialog, after the tree was built anew while it was open.
void answerAfterRebuild(LocalWorld& w, const QString& typed)
{
    // The timer fires in the event loop of the dialog opened next, so this must be called before
    // the command. The world is held by reference and must still be there then, while the typed
    // text is copied.
    QTimer::singleShot(0, [&w, typed] {
        auto* dialog = qobject_cast<NameDialogBase*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Done before OK is clicked, so that the command goes on with a tree whose nodes are all
        // new.
        w.form->ResetFolderTV();
        dialog->txtName->setText(typed);
        dialog->btnOK->click();
    });
}

// Create, rename and delete each have their tree replaced while they wait for the user. The login
// still stands, so the rebuilt tree holds the same folders and the node can be found again.
TEST(LocalTreeTest, FolderCommandsFindTheirNodeAgainWhenTheTreeWasBuiltAnewMeanwhile)
{
    LocalWorld w;
    QDir().mkpath(w.account() + QStringLiteral("/Fax"));
    QDir().mkpath(w.account() + QStringLiteral("/Voice"));
    w.logIn();

    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Fax")));
    answerAfterRebuild(w, QStringLiteral("2024"));
    EXPECT_TRUE(w.form->ShowCreateFolderDlg());
    EXPECT_TRUE(QFileInfo(w.account() + QStringLiteral("/Fax/2024")).isDir());
    // The new node must hang under the rebuilt Fax. Falling back to the root would show 2024
    // beside it.
    EXPECT_EQ(w.childTexts(w.node(QStringLiteral("Fax"))), QStringList{QStringLiteral("2024")});

    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Voice")));
    answerAfterRebuild(w, QStringLiteral("Voices"));
    EXPECT_TRUE(w.form->ShowRenameFolderDlg());
    EXPECT_TRUE(QFileInfo(w.account() + QStringLiteral("/Voices")).isDir());
    EXPECT_NE(w.node(QStringLiteral("Voices")), nullptr);
    // The old name must be gone from the tree as well, or the rename would have added a node and
    // not changed one.
    EXPECT_EQ(w.node(QStringLiteral("Voice")), nullptr);

    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Fax")));
    {
        // The inner block limits the rebuilding answer to this one deletion.
        const RebuildingBox box(*w.form);
        EXPECT_TRUE(w.form->ShowDeleteFolderMsg());
    }
    EXPECT_FALSE(QFileInfo::exists(w.account() + QStringLiteral("/Fax")));
    EXPECT_EQ(w.form->LocalFolderTV->currentItem(), w.root());
    EXPECT_EQ(w.childTexts(w.root()), QStringList{QStringLiteral("Voices")});
}

TEST(LocalTreeTest, RightClickOnEmptySpaceOffersNoFolderCommands)
{
    LocalWorld w;
    QDir().mkpath(w.account() + QStringLiteral("/Fax"));
    w.logIn();
    QTreeWidget* tree = w.form->LocalFolderTV;
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Fax")));

    // Three pixels above the lower edge, well below the two rows, root and Fax, in a tree of
    // normal height.
    const QPoint empty(5, tree->viewport()->height() - 3);
    // Should the tree be so low that a row reaches this point, the test stops here and does not go
    // on to check the wrong case.
    ASSERT_EQ(tree->itemAt(empty), nullptr);
    w.form->LocalFolderTV_MouseDown(empty);
    for (QAction* action : {w.form->mnuE_MakeFolder, w.form->cmnuE_OMake, w.form->mnuE_Paste, w.form->cmnuE_Paste,
                            w.form->mnuE_RenameFolder, w.form->cmnuE_DelFolder})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    // Fax stays selected, and with it selected alone its commands would be on. They go by the
    // place of the click, not by the selection.
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Fax"));

    // On a node: that node is selected, creating and pasting are offered.
    const QPoint onRoot = tree->visualItemRect(w.root()).center();
    w.form->LocalFolderTV_MouseDown(onRoot);
    EXPECT_EQ(tree->currentItem(), w.root());
    // Paste is offered on the node although this test has copied nothing.
    for (QAction* action : {w.form->mnuE_MakeFolder, w.form->cmnuE_OMake, w.form->mnuE_Paste, w.form->cmnuE_Paste})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_FALSE(w.form->cmnuE_Rename->isEnabled());
}

TEST(LocalTreeTest, TheTreesOwnPasteIsOfferedOnANodeWhateverTheListsSelectionLeftIt)
{
    LocalWorld w;
    // No mkpath is needed: the folders A and B come into being with their files.
    writeFile(w.account() + QStringLiteral("/A/a.tif"), "a");
    writeFile(w.account() + QStringLiteral("/B/b.tif"), "b");
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("A")));
    w.select({QStringLiteral("a.tif")});
    w.form->mnuE_Copy_Click();
    // In the folder to paste into, with a row selected: the list offers no paste.
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("B")));
    w.select({QStringLiteral("b.tif")});
    w.form->SetEditMenu();
    // List and tree share this action. It has to be off at this point, or finding it on after the
    // right click would prove nothing.
    ASSERT_FALSE(w.form->cmnuE_PasteOrg->isEnabled());

    // A right click on a node: the tree's menu, with its paste.
    QTreeWidget* tree = w.form->LocalFolderTV;
    const QPoint onB = tree->visualItemRect(w.node(QStringLiteral("B"))).center();
    // The signal is emitted instead of calling a handler, so the connection from the tree to its
    // menu is tested too.
    Q_EMIT tree->customContextMenuRequested(onB);
    // The menu is still open when the signal returns, so it must be shown without waiting for a
    // choice. A menu that blocked would hang the test on the line before.
    EXPECT_TRUE(w.form->OrgFolderCMenu->isVisible());
    EXPECT_TRUE(w.form->cmnuE_PasteOrg->isEnabled());
    w.form->OrgFolderCMenu->close();
    w.form->cmnuE_PasteOrg->trigger();
    // The copy lands in the folder of the clicked node, beside the b.tif that was selected in the
    // list.
    EXPECT_EQ(readFile(w.account() + QStringLiteral("/B/a.tif")), QByteArray("a"));
}

TEST(LocalTreeTest, LogoutDeletesTheWorkFilesButNotTheirFolders)
{
    LocalWorld w;
    // The path ends in a slash, so the names below are added to it directly.
    const QString work = w.form->GetWorkFolder();
    // Checked before anything is written or deleted: the clean-up must work inside the test's own
    // folder.
    ASSERT_EQ(work, w.workDir() + QLatin1Char('/'));
    writeFile(work + QStringLiteral("a.wav"), "a");
    writeFile(work + QStringLiteral(".hidden"), "h");
    writeFile(work + QStringLiteral("print/p.tif"), "p");
    EXPECT_TRUE(w.form->DeleteTempFile());
    // Hidden is asked for as well, as the listing would otherwise leave out .hidden and pass with
    // that file still there.
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden).size(), 0);
    // Only the files directly in the work folder go. What lies in a subfolder is kept together
    // with the subfolder.
    EXPECT_TRUE(QFileInfo(work + QStringLiteral("print/p.tif")).isFile());
}

} // namespace
