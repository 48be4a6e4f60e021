// The file commands' parts that stand without the main window: the clipboard's file list, the paste, the trash
// and the rule of which edit commands are offered.

#include "local_folders/CommonShell.h"
#include "local_folders/EditMenuRule.h"
#include "local_folders/FileListClipboard.h"
#include "local_folders/LocalPaste.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace KestrelApp;
using TesselaTest::readFile;
using TesselaTest::ScopedTestEnv;
using TesselaTest::ScriptedMessageBox;
using TesselaTest::writeFile;

namespace {

// The one MakeFileList result has to serve two kinds of reader: programs that take the URL list
// and file managers that take the GNOME format. FileList must then give back the same paths in the
// same order, so a space and Japanese characters go in to show that the encoding is undone on the
// way out.
TEST(FileListClipboardTest, CarriesTheFilesForProgramsAndFileManagers)
{
    const QStringList paths{QStringLiteral("/a/b c.tif"), QStringLiteral("/a/受信.wav")};
    std::unique_ptr<QMimeData> data(FileListClipboard::MakeFileList(paths));
    EXPECT_TRUE(data->hasUrls());
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])}));
    // The format is the word copy, then one file URL to a line, with no newline after the last.
    // Names are percent-encoded UTF-8: the space in "b c.tif" becomes %20, and each of the two
    // characters of 受信 becomes three bytes, %E5%8F%97 and %E4%BF%A1.
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///a/b%20c.tif\nfile:///a/%E5%8F%97%E4%BF%A1.wav"));
    EXPECT_EQ(FileListClipboard::FileList(data.get()), paths);

    // A file manager's own list is read too; remote addresses are not files here.
    QMimeData gnome;
    // The leading word is not a path and must not come back as one. A list marked cut reads just
    // like a copied one, since FileList returns nothing but paths. The newline at the end must not
    // add an empty entry either.
    gnome.setData(QStringLiteral("x-special/gnome-copied-files"), "cut\nfile:///x/y.tif\nsftp://h/z.tif\n");
    EXPECT_EQ(FileListClipboard::FileList(&gnome), QStringList{QStringLiteral("/x/y.tif")});

    // Text that happens to look like a path is still text; taking it for a file list would offer a
    // paste nobody asked for.
    QMimeData text;
    text.setText(QStringLiteral("/a/b.tif"));
    EXPECT_FALSE(FileListClipboard::HoldsFileList(&text));
    EXPECT_TRUE(FileListClipboard::FileList(&text).isEmpty());
}

// Text put on the clipboard has to push out the file list that was there. Were the list left
// beside the text, ClipboardHoldsFileList would stay true and a later paste would still bring in
// the old files.
TEST(FileListClipboardTest, SelectAllTextReplacesAFileList)
{
    FileListClipboard::SetFileList({QStringLiteral("/a/b.tif")});
    EXPECT_TRUE(FileListClipboard::ClipboardHoldsFileList());
    EXPECT_EQ(FileListClipboard::ClipboardFileList(), QStringList{QStringLiteral("/a/b.tif")});
    FileListClipboard::SetText(FileListClipboard::AllSelectedText);
    EXPECT_FALSE(FileListClipboard::ClipboardHoldsFileList());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ALLSEL"));
}

// Six sources go in, and each takes a different path through PasteFiles: replace, missing, folder,
// already in place, already in place through a link, and plain copy. A skipped source is neither a
// failure nor counted as copied.
TEST(LocalPasteTest, CopiesReplacingAndSkipsWhatCannotBePasted)
{
    ScopedTestEnv env;
    const QString from = env.root() + QStringLiteral("/from");
    const QString to = env.root() + QStringLiteral("/to");
    QDir().mkpath(to);
    writeFile(from + QStringLiteral("/a.tif"), "new a");
    writeFile(from + QStringLiteral("/b.wav"), "b");
    QDir().mkpath(from + QStringLiteral("/folder"));
    writeFile(to + QStringLiteral("/a.tif"), "old a, longer");
    writeFile(to + QStringLiteral("/here.pdf"), "here");
    // A date well in the past, so that a copy stamped with the time of the paste cannot match it
    // by accident.
    const QDateTime changed(QDate(2020, 1, 2), QTime(3, 4, 5));
    {
        QFile a(from + QStringLiteral("/a.tif"));
        // setFileTime works only on an open file. The enclosing block closes the file again before
        // the paste reads it.
        a.open(QIODevice::ReadWrite);
        a.setFileTime(changed, QFileDevice::FileModificationTime);
    }

    // The target folder reached through a link: the same file under another path.
    const QString alias = env.root() + QStringLiteral("/alias");
    // The link must exist, or the fifth source would be skipped as missing and the case of one
    // file under two paths would go untested.
    ASSERT_TRUE(QFile::link(to, alias));

    // The plain copy of b.wav comes last on purpose: it arrives only if the four skipped sources
    // before it did not end the loop.
    const LocalPaste::Result result = LocalPaste::PasteFiles(
        {from + QStringLiteral("/a.tif"), from + QStringLiteral("/missing.tif"), from + QStringLiteral("/folder"),
         to + QStringLiteral("/here.pdf"), alias + QStringLiteral("/here.pdf"), from + QStringLiteral("/b.wav")},
        to);
    EXPECT_FALSE(result.failed);
    // Only a.tif and b.wav count; the missing file, the folder and the two names of here.pdf do
    // not.
    EXPECT_EQ(result.copied, 2);
    // The old content is longer than the new, so a target overwritten without being cut short
    // would show a leftover tail here.
    EXPECT_EQ(readFile(to + QStringLiteral("/a.tif")), QByteArray("new a"));
    EXPECT_EQ(QFileInfo(to + QStringLiteral("/a.tif")).lastModified(), changed);
    EXPECT_EQ(readFile(to + QStringLiteral("/b.wav")), QByteArray("b"));
    // Pasting into the folder the file came from, by either path, leaves it as it was.
    EXPECT_EQ(readFile(to + QStringLiteral("/here.pdf")), QByteArray("here"));
    EXPECT_FALSE(QFileInfo::exists(to + QStringLiteral("/folder")));
    // The three are a.tif, here.pdf and b.wav. Hidden files are counted too, so a working file
    // left behind under a dotted name would be noticed.
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// The sources are worked through in the order given. The second is made to fail, so that the first
// shows what stays and the third shows that nothing after the failure is tried.
TEST(LocalPasteTest, StopsAtTheFirstFailureAndKeepsWhatWasCopied)
{
    ScopedTestEnv env;
    const QString from = env.root() + QStringLiteral("/from");
    writeFile(from + QStringLiteral("/1.tif"), "1");
    writeFile(from + QStringLiteral("/2.tif"), "2");
    writeFile(from + QStringLiteral("/3.tif"), "3");
    const QString to = env.root() + QStringLiteral("/to");
    QDir().mkpath(to);
    // A folder where the second file would go cannot be replaced by a file.
    QDir().mkpath(to + QStringLiteral("/2.tif"));
    const LocalPaste::Result result = LocalPaste::PasteFiles(
        {from + QStringLiteral("/1.tif"), from + QStringLiteral("/2.tif"), from + QStringLiteral("/3.tif")}, to);
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.error.isEmpty());
    // The count tells how far the paste got: 1.tif is in place and is not taken back when 2.tif
    // fails.
    EXPECT_EQ(result.copied, 1);
    EXPECT_TRUE(QFileInfo(to + QStringLiteral("/1.tif")).isFile());
    // The folder in the way must survive; a replace that first removed whatever held the name
    // would have lost it.
    EXPECT_TRUE(QFileInfo(to + QStringLiteral("/2.tif")).isDir());
    EXPECT_FALSE(QFileInfo::exists(to + QStringLiteral("/3.tif")));
}

// Opening a target name for writing follows a symbolic link, so the data would land in the file
// the link points to. The paste has to replace the link itself.
TEST(LocalPasteTest, ALinkAtTheTargetsNameIsReplacedNeverWrittenThrough)
{
    ScopedTestEnv env;
    const QString from = env.root() + QStringLiteral("/from");
    const QString to = env.root() + QStringLiteral("/to");
    // The file lies outside both the source and the target folder, so only a write through the
    // link could change it.
    const QString victim = env.home() + QStringLiteral("/precious.txt");
    ASSERT_TRUE(writeFile(from + QStringLiteral("/a.tif"), "fax"));
    ASSERT_TRUE(writeFile(victim, "precious"));
    ASSERT_TRUE(QDir().mkpath(to));
    ASSERT_TRUE(QFile::link(victim, to + QStringLiteral("/a.tif")));

    const LocalPaste::Result result = LocalPaste::PasteFiles({from + QStringLiteral("/a.tif")}, to);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(readFile(victim), QByteArray("precious"));
    // Reading to/a.tif would give "fax" even if the data had gone through the link, so the content
    // alone proves little. This check and the one on the victim tell the two outcomes apart.
    EXPECT_FALSE(QFileInfo(to + QStringLiteral("/a.tif")).isSymLink());
    EXPECT_EQ(readFile(to + QStringLiteral("/a.tif")), QByteArray("fax"));
}

// MoveTrashBox drops the paths that no longer exist, asks once about the rest, and moves them on
// Yes. Its result is false when the user declines or an item could not be moved, and true when
// nothing is left to do.
TEST(CommonShellTest, MovesConfirmedItemsIntoTheTrash)
{
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    const QString folder = env.home() + QStringLiteral("/files");
    const QString a = folder + QStringLiteral("/a.tif");
    const QString b = folder + QStringLiteral("/b.pdf");
    writeFile(a, "a");
    writeFile(b, "b");

    boxes.answer(Platform::MsgResult::No);
    EXPECT_FALSE(CommonShell::Shell::MoveTrashBox({a, b}));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("メールの削除"));
    EXPECT_EQ(boxes.last().buttons, Platform::MsgButtons::YesNo);
    // Two or more items are asked about by their number, a single one by its name, as the next
    // question shows.
    EXPECT_EQ(boxes.last().text, QStringLiteral("これらの 2 個の項目をごみ箱に移動しますか?"));
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));

    boxes.answer(Platform::MsgResult::Yes);
    // gone.tif was never made. It is left out before the question is worded, so the text is the
    // one for a single file and the result is still true.
    EXPECT_TRUE(CommonShell::Shell::MoveTrashBox({a, folder + QStringLiteral("/gone.tif")}));
    EXPECT_EQ(boxes.last().text, QStringLiteral("このファイルをごみ箱に移動しますか?\n\na.tif"));
    EXPECT_FALSE(QFile::exists(a));
    // The trash follows the freedesktop layout: the item itself under files, and a .trashinfo file
    // of the same name under info.
    const QString trash = env.dataDir() + QStringLiteral("/Trash");
    EXPECT_EQ(readFile(trash + QStringLiteral("/files/a.tif")), QByteArray("a"));
    // The trash knows where to restore it.
    EXPECT_TRUE(readFile(trash + QStringLiteral("/info/a.tif.trashinfo")).contains("Path="));

    // Nothing to move asks nothing.
    boxes.clear();
    // a.tif went into the trash above, so its path leads nowhere now. The earlier boxes had to be
    // cleared first, or shown() would still hold them.
    EXPECT_TRUE(CommonShell::Shell::MoveTrashBox({a}));
    EXPECT_TRUE(boxes.shown().empty());
}

// Both files exist when the question is put, so the check for missing paths lets them through and
// the failure comes only at the move itself. That must not keep the other file from going.
TEST(CommonShellTest, AnItemThatCannotGoIntoTheTrashIsNamedAndTheOthersGo)
{
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    const QString folder = env.home() + QStringLiteral("/files");
    const QString a = folder + QStringLiteral("/a.tif");
    const QString b = folder + QStringLiteral("/b.pdf");
    writeFile(a, "a");
    writeFile(b, "b");
    // Another program takes b away while the question is open.
    boxes.whileOpen = [&](const Platform::MsgRequest&) { QFile(b).remove(); };

    boxes.answer(Platform::MsgResult::Yes);
    EXPECT_FALSE(CommonShell::Shell::MoveTrashBox({a, b}));
    // The first box is the question, the second the report of what failed. The report gives the
    // full path, unlike the question, which shows a bare name.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("ごみ箱に移動できませんでした。\n") + b);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(readFile(env.dataDir() + QStringLiteral("/Trash/files/a.tif")), QByteArray("a"));
}

TEST(CommonShellTest, AFolderGoesIntoTheTrashWithItsContents)
{
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    const QString folder = env.home() + QStringLiteral("/data/Fax");
    writeFile(folder + QStringLiteral("/inner.tif"), "i");
    // No answer is scripted, so the move relies on ScriptedMessageBox's own default counting as
    // consent.
    EXPECT_TRUE(CommonShell::Shell::MoveTrashBox({folder}));
    EXPECT_EQ(boxes.last().text, QStringLiteral("このフォルダをごみ箱に移動しますか?\n\nFax"));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(readFile(env.dataDir() + QStringLiteral("/Trash/files/Fax/inner.tif")), QByteArray("i"));
}

using EditMenuRule::Commands;
using EditMenuRule::Input;
using EditMenuRule::ReadMix;

// The flags are passed on by position, so their order here must stay that of Commands. Commands{}
// in the table below stands for no command offered.
Commands commands(bool print, bool copy, bool del, bool paste, bool open, bool unopened, bool rename)
{
    return Commands{print, copy, del, paste, open, unopened, rename};
}

// In each input the sixth value is set just in the two offline cases, and the last marks files on
// the clipboard. Paste needs an empty selection in a tree folder, and rename a single item there.
// A mixed selection offers both open and unopened; one that is all unread offers open alone.
TEST(EditMenuRuleTest, ByFolderAndSelection)
{
    const struct
    {
        const char* what;
        Input input;
        Commands expected;
    } cases[] = {
        {"list disabled", {false, 2, SEL_FOLDER::Non, ReadMix::None, true, false, true}, Commands{}},
        {"nothing selected, tree folder, files copied",
         {true, 0, SEL_FOLDER::Non, ReadMix::None, false, false, true},
         commands(false, false, false, true, false, false, false)},
        {"nothing selected, server folder, files copied",
         {true, 0, SEL_FOLDER::MSRecvFax, ReadMix::None, false, false, true},
         Commands{}},
        {"nothing selected, tree folder, no files",
         {true, 0, SEL_FOLDER::Non, ReadMix::None, false, false, false},
         Commands{}},
        {"tree folder, one PDF",
         {true, 1, SEL_FOLDER::Non, ReadMix::None, false, false, true},
         commands(false, true, true, false, false, false, true)},
        {"tree folder, PDF and TIFF",
         {true, 2, SEL_FOLDER::Non, ReadMix::None, true, false, false},
         commands(true, true, true, false, false, false, false)},
        {"received faxes, three with one unread",
         {true, 3, SEL_FOLDER::MSRecvFax, ReadMix::Mixed, false, false, false},
         commands(true, true, true, false, true, true, false)},
        {"voice messages, all unread",
         {true, 2, SEL_FOLDER::MSMessage, ReadMix::AllUnread, false, false, false},
         commands(false, true, true, false, true, false, false)},
        {"send results", {true, 1, SEL_FOLDER::MSSendFax, ReadMix::AllRead, false, false, false}, Commands{}},
        {"adapter faxes, all read",
         {true, 1, SEL_FOLDER::RecvFax, ReadMix::AllRead, false, false, false},
         commands(true, true, true, false, false, true, false)},
        {"sent faxes",
         {true, 1, SEL_FOLDER::SendFax, ReadMix::AllUnread, true, false, false},
         commands(true, true, true, false, false, false, false)},
        {"waiting faxes",
         {true, 1, SEL_FOLDER::WaitSendFax, ReadMix::None, false, false, false},
         commands(true, true, true, false, false, false, false)},
        {"offline with automatic download",
         {true, 3, SEL_FOLDER::MSRecvFax, ReadMix::Mixed, false, true, false},
         commands(true, true, false, false, false, false, false)},
        {"offline with automatic download, local folder",
         {true, 1, SEL_FOLDER::RecvFax, ReadMix::AllUnread, false, true, false},
         commands(true, true, true, false, true, false, false)},
    };
    for (const auto& c : cases) {
        // Names the failing row of the table; comparing the fields one by one then tells which
        // command was wrong.
        SCOPED_TRACE(c.what);
        const Commands got = EditMenuRule::Compute(c.input);
        EXPECT_EQ(got.print, c.expected.print);
        EXPECT_EQ(got.copy, c.expected.copy);
        EXPECT_EQ(got.del, c.expected.del);
        EXPECT_EQ(got.paste, c.expected.paste);
        EXPECT_EQ(got.open, c.expected.open);
        EXPECT_EQ(got.unopened, c.expected.unopened);
        EXPECT_EQ(got.rename, c.expected.rename);
    }
}

} // namespace
