// Copy, paste, select all, delete and the edit commands offered in the main window's list.

#include "LocalFoldersTestSupport.h"
#include "dialogs/ClickableLabel.h"
#include "service/ServiceHost.h"
#include "support/KestrelSim.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace KestrelApp;
using Platform::MsgResult;
using TesselaTest::KestrelSim;
using TesselaTest::LocalWorld;
using TesselaTest::readFile;
using TesselaTest::SimFolder;
using TesselaTest::writeFile;

namespace {

// Empty when the clipboard holds no file addresses, for example after plain text was put there.
// Paths come in clipboard order, so a caller that compares several has to sort them.
QStringList clipboardFiles()
{
    QStringList paths;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        paths << url.toLocalFile();
    return paths;
}

// sendEvent() delivers the key straight to the list and returns when it has been handled, so the
// list needs no focus. A message box opened by the key is answered within this call, and its
// answer must be scripted beforehand.
void pressInList(Form1& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(form.MailListLV, &press);
}

// Gives 0 when the file cannot be read by stat(). A file replaced by a renamed copy gets another
// inode, even when its content is the same.
ino_t inodeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST(LocalClipboardTest, CopyPutsTheSelectedFilesOnTheClipboard)
{
    LocalWorld w;
    const QString a = w.account() + QStringLiteral("/A/a.tif");
    const QString b = w.account() + QStringLiteral("/A/b.pdf");
    writeFile(a, "a");
    writeFile(b, "b");
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("A")));

    // Nothing selected: an empty text and nothing else.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    // The clipboard was just given data without any text, so the text found below can only come
    // from this call. The false return says that no file was copied.
    EXPECT_FALSE(w.form->CopyClipboard());
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasText());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    EXPECT_TRUE(clipboardFiles().isEmpty());

    w.select({QStringLiteral("a.tif"), QStringLiteral("b.pdf")});
    // SetEditMenu() sets the commands from the current selection, folder and clipboard, so the
    // tests call it after a change and before they read isEnabled().
    w.form->SetEditMenu();
    ASSERT_TRUE(w.form->cmnuE_Copy->isEnabled());
    pressInList(*w.form, Qt::Key_C, Qt::ControlModifier);
    QStringList copied = clipboardFiles();
    // Sorted because the order of the files on the clipboard is not what this test fixes.
    copied.sort();
    EXPECT_EQ(copied, (QStringList{a, b}));
    // GNOME file managers read this format to tell a copy from a cut; the plain file addresses do
    // not say which it was.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
    // The window is back as it was.
    EXPECT_TRUE(KestrelApp::g_bCMenuClickEnabled);
    EXPECT_FALSE(w.form->pnlProcessing->isVisible());
    EXPECT_TRUE(w.form->LocalFolderTV->isEnabled());
    EXPECT_TRUE(w.form->mnuF_AnotherLogin->isEnabled());
    EXPECT_TRUE(w.form->statusBarPanels[0]->text().isEmpty());
}

TEST(LocalClipboardTest, CopyingAnUnreadAdapterFaxCopiesItsReadName)
{
    LocalWorld w;
    w.logIn();
    const QString unread = w.recv() + QStringLiteral("/20120315123456_0312345678_N.tif");
    writeFile(unread, "fax");
    w.form->lblRecvFax_Click();
    w.select({QStringLiteral("20120315123456_0312345678_N.tif")});
    w.form->mnuE_Copy_Click();
    const QString read = w.recv() + QStringLiteral("/20120315123456_0312345678.tif");
    // Copying marks the fax as read, which renames the file by dropping "_N". The clipboard must
    // carry the new name, or a paste would look for a file that is gone.
    EXPECT_EQ(clipboardFiles(), QStringList{read});
    EXPECT_TRUE(QFile::exists(read));
    EXPECT_FALSE(QFile::exists(unread));
    // No number in brackets follows the text, because no unread fax is left in the folder.
    EXPECT_EQ(w.form->lblRecvFax->text(), QStringLiteral("受信FAX"));
}

TEST(LocalClipboardTest, PasteCopiesIntoTheSelectedFolderAndNotOntoItself)
{
    LocalWorld w;
    const QString a = w.account() + QStringLiteral("/A/a.tif");
    writeFile(a, "original");
    QDir().mkpath(w.account() + QStringLiteral("/B"));
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("A")));
    w.select({QStringLiteral("a.tif")});
    w.form->mnuE_Copy_Click();

    // Into the folder it came from: nothing happens to it (not even a copy of equal content put in its place).
    const QDateTime changed(QDate(2020, 1, 2), QTime(3, 4, 5));
    {
        // setFileTime() needs an open file, and ReadWrite opens it without emptying it. With a
        // date in 2020, any later write to the file shows as a changed time.
        QFile file(a);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(changed, QFileDevice::FileModificationTime);
    }
    // Content, inode and time are needed together: a copy put in its place has equal content but
    // another inode, and a rewrite in place keeps the inode but moves the time.
    const ino_t inode = inodeOf(a);
    // Paste depends on the clipboard and the current folder, not on the selection, so it has to be
    // offered with nothing selected.
    w.form->MailListLV->clearSelection();
    w.form->SetEditMenu();
    EXPECT_TRUE(w.form->mnuE_Paste->isEnabled());
    EXPECT_TRUE(w.form->cmnuE_PasteOrg->isEnabled());
    pressInList(*w.form, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(readFile(a), QByteArray("original"));
    EXPECT_EQ(inodeOf(a), inode);
    EXPECT_EQ(QFileInfo(a).lastModified(), changed);
    // Hidden files are included, so a temporary copy left in the folder would raise the count
    // above 1.
    EXPECT_EQ(QDir(w.account() + QStringLiteral("/A")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_TRUE(w.boxes.shown().empty());

    // Into another folder, through the tree's menu.
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("B")));
    // A file of the same name is already in the target folder, and the paste replaces its content.
    // The clipboard still holds the file from the first copy, as the paste onto itself did not
    // empty it.
    writeFile(w.account() + QStringLiteral("/B/a.tif"), "older copy");
    w.form->cmnuE_PasteOrg->trigger();
    EXPECT_EQ(readFile(w.account() + QStringLiteral("/B/a.tif")), QByteArray("original"));
    EXPECT_EQ(w.listedNames(), QStringList{QStringLiteral("a.tif")});

    // With a folder label current, paste is not offered.
    w.form->lblSendFax_Click();
    w.form->MailListLV->clearSelection();
    w.form->SetEditMenu();
    // The file is still on the clipboard, so it is the current folder label that turns paste off
    // here.
    EXPECT_FALSE(w.form->mnuE_Paste->isEnabled());
}

TEST(LocalClipboardTest, SelectAllReplacesCopiedFiles)
{
    LocalWorld w;
    writeFile(w.account() + QStringLiteral("/a.tif"), "a");
    writeFile(w.account() + QStringLiteral("/b.tif"), "b");
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.root());
    w.select({QStringLiteral("a.tif")});
    w.form->mnuE_Copy_Click();
    // Makes sure there is a file on the clipboard that select all can replace.
    ASSERT_EQ(clipboardFiles().size(), 1);

    w.form->mnuE_SelAll->trigger();
    EXPECT_EQ(w.form->MailListLV->selectedItems().size(), 2);
    // Select all puts this text on the clipboard in place of the files. That is why paste is off
    // afterwards, although a file had been copied.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ALLSEL"));
    w.form->MailListLV->clearSelection();
    w.form->SetEditMenu();
    EXPECT_FALSE(w.form->mnuE_Paste->isEnabled());
    EXPECT_FALSE(w.form->cmnuE_Paste->isEnabled());

    // While an operation runs, the command does nothing.
    KestrelApp::g_bCMenuClickEnabled = false;
    // The selection was cleared above, so an empty selection afterwards shows that the call did
    // nothing.
    w.form->mnuE_SelAll_Click();
    // The flag is global and shared by the tests of this process, so it is set back before
    // anything is checked.
    KestrelApp::g_bCMenuClickEnabled = true;
    EXPECT_TRUE(w.form->MailListLV->selectedItems().isEmpty());
}

TEST(LocalClipboardTest, PrintIsOfferedForATiffInATreeFolder)
{
    LocalWorld w;
    writeFile(w.account() + QStringLiteral("/a.pdf"), "a");
    // The ending is in capitals on purpose: a TIFF is recognised whatever the case of its ending.
    writeFile(w.account() + QStringLiteral("/b.TIF"), "b");
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.root());

    // One TIFF among the selected files is enough for print to be offered; with the PDF alone it
    // is not.
    w.select({QStringLiteral("a.pdf"), QStringLiteral("b.TIF")});
    w.form->SetEditMenu();
    EXPECT_TRUE(w.form->mnuF_Print->isEnabled());
    EXPECT_TRUE(w.form->cmnuF_Print->isEnabled());

    w.select({QStringLiteral("a.pdf")});
    w.form->SetEditMenu();
    EXPECT_FALSE(w.form->mnuF_Print->isEnabled());
    EXPECT_FALSE(w.form->cmnuF_Print->isEnabled());
    EXPECT_TRUE(w.form->mnuE_Copy->isEnabled());
    EXPECT_TRUE(w.form->mnuE_Delete->isEnabled());
    // Open stays off for a PDF, while copy and delete are offered for it.
    EXPECT_FALSE(w.form->mnuE_Open->isEnabled());
}

TEST(LocalClipboardTest, DeletingFilesMovesThemToTheTrash)
{
    LocalWorld w;
    const QString a = w.account() + QStringLiteral("/a.tif");
    writeFile(a, "a");
    writeFile(w.account() + QStringLiteral("/b.tif"), "b");
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.root());
    w.select({QStringLiteral("a.tif")});

    // While an operation runs, the key does nothing.
    KestrelApp::g_bCMenuClickEnabled = false;
    pressInList(*w.form, Qt::Key_Delete);
    KestrelApp::g_bCMenuClickEnabled = true;
    // Not even the question appears: the key is turned away before anything is asked.
    EXPECT_TRUE(w.boxes.shown().empty());
    EXPECT_TRUE(QFile::exists(a));

    // Declined: the file stays and is listed again.
    w.boxes.answer(MsgResult::No);
    // The answer was queued before the key, because the question opens and closes inside this
    // call.
    pressInList(*w.form, Qt::Key_Delete);
    ASSERT_EQ(w.boxes.shown().size(), 1u);
    EXPECT_EQ(w.boxes.last().caption, QStringLiteral("メールの削除"));
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_EQ(w.listedNames(), (QStringList{QStringLiteral("a.tif"), QStringLiteral("b.tif")}));

    // The list was filled anew after the No, so the file has to be selected again.
    w.select({QStringLiteral("a.tif")});
    w.boxes.answer(MsgResult::Yes);
    pressInList(*w.form, Qt::Key_Delete);
    EXPECT_FALSE(QFile::exists(a));
    // The desktop's trash keeps its files under Trash/files in the user's data folder. Finding the
    // content there shows that the file was moved and not erased.
    EXPECT_EQ(readFile(w.env.dataDir() + QStringLiteral("/Trash/files/a.tif")), QByteArray("a"));
    EXPECT_EQ(w.listedNames(), QStringList{QStringLiteral("b.tif")});
}

TEST(LocalClipboardTest, DeletingAnUnreadReceivedFaxCountsWhatIsLeft)
{
    LocalWorld w;
    w.logIn();
    writeFile(w.recv() + QStringLiteral("/20120315123456_0312345678_N.tif"), "a");
    writeFile(w.recv() + QStringLiteral("/20120316123456_0312345678_N.tif"), "b");
    writeFile(w.recv() + QStringLiteral("/20120317123456_0312345678.tif"), "c");
    w.form->lblRecvFax_Click();
    // The number counts the names ending in "_N": two of the three faxes are unread. Deleting one
    // of those leaves (1), while the read fax never counts.
    ASSERT_EQ(w.form->lblRecvFax->text(), QStringLiteral("受信FAX(2)"));
    w.select({QStringLiteral("20120315123456_0312345678_N.tif")});
    w.boxes.answer(MsgResult::Yes);
    pressInList(*w.form, Qt::Key_Delete);
    EXPECT_EQ(w.listedNames(), (QStringList{QStringLiteral("20120316123456_0312345678_N.tif"),
                                            QStringLiteral("20120317123456_0312345678.tif")}));
    EXPECT_EQ(w.form->lblRecvFax->text(), QStringLiteral("受信FAX(1)"));
}

// A thousand files take a good while to go into the trash: the window's 20 ms timer is answered while they go,
// a second delete pressed meanwhile is kept out, and the list then shows what is left.
TEST(LocalClipboardTest, TheWindowAnswersItsTimerWhileAThousandFilesGoToTheTrash)
{
    LocalWorld w;
    const int files = 1000;
    const QString kept = w.account() + QStringLiteral("/kept.pdf");
    for (int i = 0; i < files; ++i)
        writeFile(w.account() + QStringLiteral("/f%1.tif").arg(i, 4, 10, QLatin1Char('0')), "f");
    writeFile(kept, "k");
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.root());
    // Waits for 1001 rows, the thousand faxes and the PDF, since selectAll() takes only rows that
    // are already in the list.
    ASSERT_TRUE(TesselaTest::waitFor([&] { return w.form->MailListLV->topLevelItemCount() == files + 1; }, 60000));
    w.form->MailListLV->selectAll();
    // The PDF stays out of the deletion, so the list must end with exactly this one row.
    w.row(QStringLiteral("kept.pdf"))->setSelected(false);

    // From the answer on, a tick that still finds faxes in the folder came while the moves were under way.
    bool deleting = false;
    int ticksUnderWay = 0;
    bool gateOpenUnderWay = false;
    w.boxes.answer(MsgResult::Yes);
    // Called while the question is open, so ticks from before the question are not counted as
    // ticks during the deletion.
    w.boxes.whileOpen = [&](const Platform::MsgRequest&) { deleting = true; };
    QTimer ping;
    ping.setInterval(20);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        // Once no TIFF is left in the folder, the moves are over and a tick proves nothing more.
        if (!deleting || QDir(w.account()).entryList({QStringLiteral("*.tif")}, QDir::Files).isEmpty())
            return;
        ++ticksUnderWay;
        // Collected over all counted ticks: a single one that finds the flag true is enough to
        // fail the test.
        gateOpenUnderWay = gateOpenUnderWay || g_bCMenuClickEnabled;
        // A second delete from inside the first. If it were let in, it would ask its own question,
        // and the count of boxes below would be 2.
        pressInList(*w.form, Qt::Key_Delete);
    });
    ping.start();
    // Returns when the deletion is over; the ticks counted above come from events handled inside
    // this call.
    pressInList(*w.form, Qt::Key_Delete);
    deleting = false;
    ping.stop();

    EXPECT_GE(ticksUnderWay, 1);
    EXPECT_FALSE(gateOpenUnderWay);
    EXPECT_EQ(w.boxes.shown().size(), 1u);
    EXPECT_EQ(QDir(w.env.dataDir() + QStringLiteral("/Trash/files")).entryList(QDir::Files).size(), files);
    EXPECT_TRUE(QFile::exists(kept));
    // The list is given time to be filled again, so the row count is waited for and not read at
    // once.
    ASSERT_TRUE(TesselaTest::waitFor([&] { return w.form->MailListLV->topLevelItemCount() == 1; }));
    EXPECT_EQ(w.listedNames(), QStringList{QStringLiteral("kept.pdf")});
    EXPECT_TRUE(g_bCMenuClickEnabled);
}

TEST(LocalClipboardTest, CopyingTwoUnreadVoiceMessagesDownloadsThem)
{
    // Declared before the window's world, so the simulator is still running when that is
    // destroyed.
    KestrelSim sim;
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    LocalWorld w;
    sim.applyTo(w.env);
    const QString password = QStringLiteral("pw");
    ASSERT_TRUE(sim.addAccount(w.tel, password));
    const QString first = sim.addMessage(w.tel, SimFolder::Msg, {{"is_read", false}, {"seconds", 12}});
    const QString second = sim.addMessage(w.tel, SimFolder::Msg, {{"is_read", false}, {"seconds", 30}});
    sim.addMessage(w.tel, SimFolder::Msg, {{"is_read", false}, {"seconds", 5}});
    ASSERT_FALSE(first.isEmpty());

    w.logIn();
    // The form's own client gets a session with the simulator here, in addition to w.logIn(). The
    // folder update and the downloads below go to that service.
    w.form->httpCov.SetHttpDomainName(ServiceBase());
    bool accepted = false;
    ASSERT_TRUE(w.form->httpCov.Login(w.tel.toLatin1(), password.toLatin1(), {}, nullptr, accepted));
    ASSERT_TRUE(accepted);
    // The folder's contents are fetched first and listed by the click after it; the three rows and
    // the (3) come from the three unread messages added above.
    w.form->UpdateServerFolderInfo(1);
    w.form->lblMessage_Click();
    ASSERT_EQ(w.form->MailListLV->topLevelItemCount(), 3);
    EXPECT_EQ(w.form->lblMessage->text(), QStringLiteral("メッセージ(3)"));

    w.form->MailListLV->clearSelection();
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* row = w.form->MailListLV->topLevelItem(i);
        // Column 2 holds the message id that addMessage() returned. Choosing by id keeps the test
        // independent of the order of the rows.
        if (row->text(2) == first || row->text(2) == second)
            row->setSelected(true);
    }
    w.form->SetEditMenu();
    ASSERT_TRUE(w.form->mnuE_Copy->isEnabled());
    // The downloads finish within this call, as the clipboard is read right after it.
    w.form->mnuE_Copy->trigger();

    const QStringList paths = clipboardFiles();
    ASSERT_EQ(paths.size(), 2);
    for (const QString& path : paths) {
        // The clipboard names downloaded sound files in the work folder, so each must exist there
        // with content before it can be pasted.
        EXPECT_TRUE(path.startsWith(w.form->GetWorkFolder())) << path.toStdString();
        EXPECT_TRUE(path.endsWith(QStringLiteral(".wav"))) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
    }
    // Three unread messages less the two copied leave one.
    EXPECT_EQ(w.form->lblMessage->text(), QStringLiteral("メッセージ(1)"));
    for (const QTreeWidgetItem* row : w.form->MailListLV->selectedItems()) {
        // The copied rows are updated in the list itself, both the text in column 4 and the font
        // in column 7.
        EXPECT_EQ(row->text(4), QStringLiteral("False"));
        EXPECT_FALSE(row->font(7).bold());
    }
    // The service was told both are opened.
    int read = 0;
    // Counted in the simulator's own records, not in the window: exactly two of three are read, so
    // the message that was not selected stays unread.
    for (const QJsonValue& record : sim.folder(w.tel, SimFolder::Msg)) {
        if (record.toObject()[QStringLiteral("is_read")].toBool())
            ++read;
    }
    EXPECT_EQ(read, 2);
}

} // namespace
