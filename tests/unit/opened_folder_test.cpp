// Folders held by their descriptor: which places are trusted, and files written and published inside them.
#include "platform/OpenedFolder.h"
#include "support/CoWorker.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace KestrelApp;
using Platform::NewFile;
using Platform::OpenedFolder;
using TesselaTest::CoWorker;
using TesselaTest::readFile;
using TesselaTest::ScopedTestEnv;
using TesselaTest::writeFile;

namespace {

// The mode is set with chmod because the umask trims the mode given at creation: after this call a
// folder has exactly the bits asked for. A link is followed to its target.
bool chmodTo(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Reads the inode through the held descriptor, so the answer concerns the folder that was really
// opened, wherever its path leads by now. 0 stands for a failed call.
ino_t inodeOf(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

// lstat describes a link itself instead of its target. The mask 07777 keeps the sticky and set-id
// bits beside the permissions, and a missing path gives 0, which matches none of the modes
// expected below.
mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Unlike modeOf, this follows links, so a path through an alias and the real path give the same
// number.
ino_t inodeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// Table driven: place builds a layout on disk and answers the path to open, then the result is
// held against expected. A refusal must also come with an error text.
TEST(OpenedFolderTest, APlaceIsTrustedOnlyWhenNobodyElseCanChangeAFolderOnTheWay)
{
    // Both functions take root as an argument because the folder differs from case to case and is
    // known only inside the loop.
    struct Case
    {
        const char* what;
        // Set for the cases that depend on chown to another user or on the process's own group;
        // without root they are passed over and the rest still run.
        bool needsRoot;
        // Prepares the place below root (a private folder); answers the path to open.
        std::function<QString(const QString& root)> place;
        // The folder the opened one must be; empty when it must be refused.
        std::function<QString(const QString& root)> expected;
    };
    // An empty answer is the table's sign for "must be refused".
    const auto none = [](const QString&) { return QString(); };
    const Case cases[] = {
        {"private folders", false,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
             return root + QStringLiteral("/a/b");
         },
         [](const QString& root) { return root + QStringLiteral("/a/b"); }},
        {"a folder anybody can change on the way", false,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
             // 0777 without the sticky bit lets any user rename b away and put something else
             // under its name, so the mode of b itself does not help.
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/a"), 0777));
             return root + QStringLiteral("/a/b");
         },
         none},
        {"the folder itself writable by a group of others", true,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a")));
             // The owner stays the same and only the group becomes 65534, so the group write bit
             // in 0770 is what must cause the refusal.
             EXPECT_EQ(::chown(QFile::encodeName(root + QStringLiteral("/a")).constData(), ::getuid(), 65534), 0);
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/a"), 0770));
             return root + QStringLiteral("/a");
         },
         none},
        // umask 002 where every user has a group of their own: that group is the user.
        {"a folder only the user's private group can write", true,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
             // Group write is on here as in the case before, but the group is the process's own.
             // The two cases together show that the group's identity decides, not the bit alone.
             EXPECT_EQ(::chown(QFile::encodeName(root + QStringLiteral("/a")).constData(), ::getuid(), ::getgid()), 0);
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/a"), 0775));
             return root + QStringLiteral("/a/b");
         },
         [](const QString& root) { return root + QStringLiteral("/a/b"); }},
        {"a sticky shared folder on the way", false,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
             // Under the sticky bit an entry can be renamed or deleted only by its owner, the
             // folder's owner or root, so b stays in place although anybody may write to a.
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/a"), 01777));
             return root + QStringLiteral("/a/b");
         },
         [](const QString& root) { return root + QStringLiteral("/a/b"); }},
        {"a link of ours to a private folder, with a trailing separator", false,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/real/b")));
             // The target is the bare name "real", which is resolved from the folder holding the
             // link: alias/b/ therefore leads to real/b. The final separator must not count as one
             // more element.
             EXPECT_TRUE(QFile::link(QStringLiteral("real"), root + QStringLiteral("/alias")));
             return root + QStringLiteral("/alias/b/");
         },
         [](const QString& root) { return root + QStringLiteral("/real/b"); }},
        {"a link to a folder anybody can change", false,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/open/b")));
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/open"), 0777));
             // The link itself is ours and sits in a private folder; the refusal has to come from
             // the 0777 folder it leads to, so folders behind a link are judged too.
             EXPECT_TRUE(QFile::link(root + QStringLiteral("/open"), root + QStringLiteral("/alias")));
             return root + QStringLiteral("/alias/b");
         },
         none},
        {"a folder of another user on the way", true,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
             // An owner can change a folder or its mode at will, so a foreign owner on the way is
             // enough for a refusal, whatever the permission bits say.
             EXPECT_EQ(::chown(QFile::encodeName(root + QStringLiteral("/a")).constData(), 65534, 65534), 0);
             return root + QStringLiteral("/a/b");
         },
         none},
        {"another user's link in a sticky shared folder", true,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/tmp")));
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/mine")));
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/tmp"), 01777));
             const QString link = root + QStringLiteral("/tmp/cache");
             EXPECT_TRUE(QFile::link(root + QStringLiteral("/mine"), link));
             // lchown changes the owner of the link; chown would follow it and hand over the
             // folder mine instead. As mine stays private and ours, the link's owner is the one
             // thing left to refuse.
             EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
             return link;
         },
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // handing a folder to another user needs root
        // Built anew inside the loop, so modes and owners changed by one case do not carry over
        // into the next.
        ScopedTestEnv env;
        const QString root = env.root() + QStringLiteral("/place");
        ASSERT_TRUE(QDir().mkpath(root));
        // With root fixed at 0700, the outcome depends on what the case builds below it and not on
        // the umask of the run.
        ASSERT_TRUE(chmodTo(root, 0700));
        QString error;
        const OpenedFolder folder = OpenedFolder::openTrusted(c.place(root), &error);
        // Asked for after place has run. For a good case it names the real folder, which may be
        // spelled differently from the path that was opened.
        const QString expected = c.expected(root);
        EXPECT_EQ(folder.isOpen(), !expected.isEmpty()) << error.toStdString();
        if (folder.isOpen())
            EXPECT_EQ(inodeOf(folder.fd()), inodeOf(expected));
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

// The same calls are tried on a link, on a missing name and, as root, on a folder of another
// owner; keep.txt shows whether anything behind the name was touched.
TEST(OpenedFolderTest, AChildIsNeverALinkNorAFolderOfAnotherUser)
{
    ScopedTestEnv env;
    const QString elsewhere = env.root() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(writeFile(elsewhere + QStringLiteral("/keep.txt"), "keep"));
    // The target is the user's own folder, so a refusal can only be due to the name being a link.
    ASSERT_TRUE(QFile::link(elsewhere, env.root() + QStringLiteral("/link")));
    const OpenedFolder root = OpenedFolder::open(env.root() + QLatin1Char('/'), nullptr);
    ASSERT_TRUE(root.isOpen());

    QString error;
    // The second argument asks for the folder to be made when it is missing. Even then a link
    // under the name is neither followed nor replaced.
    EXPECT_FALSE(root.ownChild(QStringLiteral("link"), true, &error).isOpen());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(root.removeChild(QStringLiteral("link"), &error));
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/keep.txt")), QByteArray("keep"));
    // Missing is no fault; made when asked.
    EXPECT_FALSE(root.ownChild(QStringLiteral("new"), false, &error).isOpen());
    // The refusals above left a text in error, so this holds only if the call clears it: callers
    // tell "missing" from "refused" by an empty error.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(root.ownChild(QStringLiteral("new"), true, &error).isOpen());
    EXPECT_TRUE(root.removeChild(QStringLiteral("new"), &error));
    EXPECT_FALSE(QFileInfo::exists(env.root() + QStringLiteral("/new")));

    // The expectations above have already counted; the skip leaves out just the part with a
    // foreign owner.
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    // Now a real folder is asked for and only its owner has changed. Root is not held back by
    // permissions, so the refusal must come from a check of the owner.
    ASSERT_EQ(::chown(QFile::encodeName(elsewhere).constData(), 65534, 65534), 0);
    EXPECT_FALSE(root.ownChild(QStringLiteral("elsewhere"), true, &error).isOpen());
    EXPECT_FALSE(root.removeChild(QStringLiteral("elsewhere"), &error));
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

// Follows a new file through three lives: published over a link, robbed of its hidden name, and
// dropped without being published.
TEST(OpenedFolderTest, ANewFileTakesItsNameWhenCompleteAndNeverThroughALink)
{
    ScopedTestEnv env;
    const QString dir = env.root() + QStringLiteral("/files");
    const QString victim = env.home() + QStringLiteral("/precious.txt");
    ASSERT_TRUE(writeFile(victim, "precious"));
    // The file's own text and the narrow mode 0600 reveal two different slips: a write through the
    // link and a chmod through it.
    ASSERT_TRUE(chmodTo(victim, 0600));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QFile::link(victim, dir + QStringLiteral("/a.tif")));
    const OpenedFolder folder = OpenedFolder::open(dir, nullptr);

    {
        NewFile file(folder, QStringLiteral("a.tif"));
        ASSERT_TRUE(file.write("fax", 3));
        // Nothing under the name until it is published.
        EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/a.tif")).isSymLink());
        // Publishing puts the finished file in the place of the link itself. The link's target is
        // checked at the end of the test.
        ASSERT_TRUE(file.publish(0640, true)) << file.error().toStdString();
    }
    EXPECT_FALSE(QFileInfo(dir + QStringLiteral("/a.tif")).isSymLink());
    EXPECT_EQ(readFile(dir + QStringLiteral("/a.tif")), QByteArray("fax"));
    EXPECT_EQ(modeOf(dir + QStringLiteral("/a.tif")), 0640u);

    // Its hidden file swapped for a link meanwhile: nothing is written, chmodded or published through it.
    {
        NewFile file(folder, QStringLiteral("b.tif"));
        // The hidden name is not known to the test, so it is found by listing. Hidden is needed
        // for it to show up at all.
        const QStringList hidden = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // One is a.tif from the block above, the other the file in progress. A third would mean
        // that the first NewFile left something behind.
        ASSERT_EQ(hidden.size(), 2);
        const QString partial = dir + QLatin1Char('/') + (hidden[0] == QStringLiteral("a.tif") ? hidden[1] : hidden[0]);
        ASSERT_TRUE(QFile::remove(partial));
        ASSERT_TRUE(QFile::link(victim, partial));
        // Writing still succeeds because the data goes to the file already open, which lives on
        // without a name. The swap has to be noticed at publishing, when the name is used again.
        EXPECT_TRUE(file.write("fax", 3));
        EXPECT_FALSE(file.publish(0644, false));
        EXPECT_FALSE(file.error().isEmpty());
    }
    EXPECT_EQ(readFile(victim), QByteArray("precious"));
    EXPECT_EQ(modeOf(victim), 0600u);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/b.tif")));

    // A file never published leaves nothing behind.
    {
        // Leaving the block without publish is the point here: the destructor has to take the
        // hidden file away.
        NewFile file(folder, QStringLiteral("c.tif"));
        ASSERT_TRUE(file.write("half", 4));
    }
    // The planted link is still counted because the second NewFile must not remove an entry that
    // is no longer its own file.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2); // a.tif and the link
}

// A name taken between the check and the publishing is never replaced: the file waits for another name.
TEST(OpenedFolderTest, ANewFileNeverTakesATakenNameAndCanBeGivenAnother)
{
    ScopedTestEnv env;
    const QString dir = env.root() + QStringLiteral("/queue");
    ASSERT_TRUE(QDir().mkpath(dir));
    const OpenedFolder folder = OpenedFolder::open(dir, nullptr);
    NewFile file(folder, QStringLiteral("a.tif"));
    ASSERT_TRUE(file.write("new", 3));
    // The name is taken after the NewFile was made, so a check at construction could not have seen
    // it. Only publishNew itself can find out.
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/a.tif"), "queued"));
    EXPECT_FALSE(file.publishNew(0644, false));
    // nameTaken sets this failure apart from others, so that a caller knows another name is worth
    // trying.
    EXPECT_TRUE(file.nameTaken());
    EXPECT_EQ(readFile(dir + QStringLiteral("/a.tif")), QByteArray("queued"));
    // A name with a separator would lead out of the opened folder. The refusal must leave the file
    // usable, as the next rename shows.
    EXPECT_FALSE(file.rename(QStringLiteral("../b.tif")));
    ASSERT_TRUE(file.rename(QStringLiteral("b.tif")));
    ASSERT_TRUE(file.publishNew(0644, false)) << file.error().toStdString();
    // The flag describes the latest attempt and is taken back once publishing succeeds.
    EXPECT_FALSE(file.nameTaken());
    EXPECT_EQ(readFile(dir + QStringLiteral("/b.tif")), QByteArray("new"));
    // The file object is still alive here, so the hidden name must be gone through publishing
    // itself and not through the destructor.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({QStringLiteral("a.tif"), QStringLiteral("b.tif")}));
}

TEST(OpenedFolderTest, AFolderListsItsFilesAtEveryCall)
{
    ScopedTestEnv env;
    const QString dir = env.root() + QStringLiteral("/mirror");
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/a.tif"), "a"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/b.pdf"), "b"));
    const OpenedFolder folder = OpenedFolder::open(dir, nullptr);
    QStringList first = folder.regularFiles();
    // Reading a folder through a descriptor moves its position to the end; without going back to
    // the start, a second listing would come out empty.
    QStringList second = folder.regularFiles();
    // A folder gives its entries in no fixed order, so both lists are sorted before they are
    // compared.
    first.sort();
    second.sort();
    EXPECT_EQ(first, QStringList({QStringLiteral("a.tif"), QStringLiteral("b.pdf")}));
    EXPECT_EQ(second, first);
}

// A co-worker who can write a shared folder plants a link at the name a file is about to be given: the file is
// never written, copied or renamed through it, and the failure is reported.
TEST(OpenedFolderTest, AMoveOrCopyNeverGoesThroughALinkInASharedFolder)
{
    ScopedTestEnv env;
    // Plays a second user. Without one the test still runs with links of the user's own and
    // reports the skip at the very end.
    CoWorker coworker;
    const QString shared = env.root() + QStringLiteral("/shared");
    // This file is deliberately never made, so the links to it dangle. Anything written through
    // one of them would create it, which the check for its existence would show.
    const QString victim = env.home() + QStringLiteral("/.xsessionrc");
    ASSERT_TRUE(writeFile(shared + QStringLiteral("/x_N.tif"), "II*\0 sh -c evil"));
    ASSERT_TRUE(writeFile(shared + QStringLiteral("/kept.tif"), "kept"));
    if (coworker.available()) {
        ASSERT_TRUE(coworker.share(shared));
    }
    // One link for each operation: the move, the copy and the replacing move.
    const QString links[] = {QStringLiteral("x.tif"), QStringLiteral("copy.tif"), QStringLiteral("kept-link.tif")};
    for (const QString& name : links) {
        ASSERT_TRUE(QFile::link(victim, shared + QLatin1Char('/') + name));
        if (coworker.available()) {
            // The link is handed over after it was made, so that it looks as if the co-worker had
            // put it there.
            ASSERT_TRUE(coworker.own(shared + QLatin1Char('/') + name));
        }
    }
    const OpenedFolder folder = OpenedFolder::open(shared, nullptr);
    ASSERT_TRUE(folder.isOpen());

    QString error;
    EXPECT_FALSE(folder.moveFile(QStringLiteral("x_N.tif"), folder, QStringLiteral("x.tif"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Emptied before the next call, or the old text would pass for a report of the new failure.
    error.clear();
    EXPECT_FALSE(folder.copyFile(QStringLiteral("x_N.tif"), folder, QStringLiteral("copy.tif"), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // Replacing covers an existing file, as shown further down with kept.tif, but not a link: here
    // both the source and the link's target must stay as they were.
    EXPECT_FALSE(folder.moveFileReplacing(QStringLiteral("kept.tif"), folder, QStringLiteral("kept-link.tif"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_EQ(readFile(shared + QStringLiteral("/x_N.tif")), QByteArray("II*\0 sh -c evil"));
    EXPECT_EQ(readFile(shared + QStringLiteral("/kept.tif")), QByteArray("kept"));

    // A free name is taken; an existing file stays unless replacing was asked for.
    EXPECT_TRUE(folder.moveFile(QStringLiteral("x_N.tif"), folder, QStringLiteral("y.tif"), &error));
    // The refused move must also leave y.tif in place, since the copy and the replacing move below
    // start from it.
    EXPECT_FALSE(folder.moveFile(QStringLiteral("y.tif"), folder, QStringLiteral("kept.tif"), &error));
    EXPECT_EQ(readFile(shared + QStringLiteral("/kept.tif")), QByteArray("kept"));
    EXPECT_TRUE(folder.copyFile(QStringLiteral("y.tif"), folder, QStringLiteral("z.tif"), &error));
    EXPECT_EQ(readFile(shared + QStringLiteral("/z.tif")), QByteArray("II*\0 sh -c evil"));
    // The copy is the user's alone, with no bits for the group or others, although it lies in a
    // shared folder.
    EXPECT_EQ(modeOf(shared + QStringLiteral("/z.tif")), 0600u);
    EXPECT_TRUE(folder.moveFileReplacing(QStringLiteral("y.tif"), folder, QStringLiteral("kept.tif"), &error));
    EXPECT_EQ(readFile(shared + QStringLiteral("/kept.tif")), QByteArray("II*\0 sh -c evil"));
    if (!coworker.available())
        GTEST_SKIP() << coworker.skipReason().toStdString();
}

// The link planted in place of a folder on the way: followed only where no other user can have put it.
TEST(OpenedFolderTest, ASharedPlaceRefusesALinkAnotherUserCouldHavePut)
{
    CoWorker coworker;
    if (!coworker.available())
        GTEST_SKIP() << coworker.skipReason().toStdString();
    ScopedTestEnv env;
    const QString shared = env.root() + QStringLiteral("/shared");
    const QString kept = env.home() + QStringLiteral("/Documents/AutoDownload");
    ASSERT_TRUE(writeFile(kept + QStringLiteral("/kept.tif"), "kept"));
    // A real folder beside the link, for the counter-check below: being in a shared place is not
    // in itself a reason to refuse.
    ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/auto.old")));
    ASSERT_TRUE(coworker.share(shared));
    ASSERT_TRUE(QFile::link(kept, shared + QStringLiteral("/auto")));
    ASSERT_TRUE(coworker.own(shared + QStringLiteral("/auto")));

    QString error;
    EXPECT_FALSE(OpenedFolder::openShared(shared + QStringLiteral("/auto"), false, &error).isOpen());
    // The text has to speak of the link, which shows that the refusal has the intended cause.
    EXPECT_TRUE(error.contains(QStringLiteral("link"))) << error.toStdString();
    // Here the link is in the middle of the path. If makePath followed it, rfax would appear
    // inside the user's own kept folder, which the next line rules out.
    EXPECT_FALSE(OpenedFolder::makePath(shared + QStringLiteral("/auto/rfax"), &error).isOpen());
    EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral("/rfax")));
    // A shared folder itself is opened, and a link of the user's in a private folder is followed.
    EXPECT_TRUE(OpenedFolder::openShared(shared + QStringLiteral("/auto.old"), false, &error).isOpen());
    // Leads to the same folder as the refused link, so the difference lies in who could have
    // placed the link and not in its target.
    ASSERT_TRUE(QFile::link(kept, env.home() + QStringLiteral("/mine")));
    EXPECT_TRUE(OpenedFolder::openShared(env.home() + QStringLiteral("/mine"), false, &error).isOpen())
        << error.toStdString();
}

TEST(OpenedFolderTest, FoldersWeMakeAreOursAloneWhateverTheUmask)
{
    ScopedTestEnv env;
    // With umask 002 a folder made with 0777 would come out as 0775, writable by the group; 0700
    // therefore has to come from makePath. The umask belongs to the whole process and is put back
    // before the first assertion can leave the test.
    const mode_t before = ::umask(002);
    QString error;
    const OpenedFolder made = OpenedFolder::makePath(env.root() + QStringLiteral("/made/tessela/work"), &error);
    ::umask(before);
    ASSERT_TRUE(made.isOpen()) << error.toStdString();
    // Checks the folders in between as well as the last one, since a wide mode on any of them
    // would expose what lies below.
    for (const char* name : {"/made", "/made/tessela", "/made/tessela/work"})
        EXPECT_EQ(modeOf(env.root() + QLatin1String(name)), 0700u) << name;
    EXPECT_TRUE(OpenedFolder::openTrusted(made.path(), &error).isOpen()) << error.toStdString();
}

TEST(OpenedFolderTest, AUniqueFileIsNewAndTheUsersAloneWhateverTheUmask)
{
    ScopedTestEnv env;
    QString error;
    const OpenedFolder folder = OpenedFolder::makePath(env.root() + QStringLiteral("/web"), &error);
    ASSERT_TRUE(folder.isOpen()) << error.toStdString();
    // Umask 0 trims nothing, so a file created with 0666 would be open to everybody and the 0600
    // expected below must be the call's own doing.
    const mode_t before = ::umask(0);
    QString first;
    QString second;
    // Both calls get the same prefix and suffix; the part between them has to make the names
    // differ. The answer is an open descriptor, which the caller closes, or a negative number on
    // failure.
    const int a = folder.createUniqueFile(QStringLiteral("Page-"), QStringLiteral(".html"), &first, &error);
    const int b = folder.createUniqueFile(QStringLiteral("Page-"), QStringLiteral(".html"), &second, &error);
    ::umask(before);
    ASSERT_GE(a, 0) << error.toStdString();
    ASSERT_GE(b, 0) << error.toStdString();
    EXPECT_EQ(::write(a, "x", 1), 1);
    ::close(a);
    ::close(b);
    EXPECT_NE(first, second);
    for (const QString& name : {first, second}) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("Page-")) && name.endsWith(QStringLiteral(".html")))
            << name.toStdString();
        EXPECT_EQ(modeOf(folder.filePath(name)), 0600u) << name.toStdString();
    }
    EXPECT_EQ(readFile(folder.filePath(first)), QByteArray("x"));
    // A name that would leave the folder is refused, and nothing is made.
    EXPECT_LT(folder.createUniqueFile(QStringLiteral("../Page-"), QString(), nullptr, &error), 0);
    EXPECT_FALSE(error.isEmpty());
    // The folder above web is where "../Page-" would have landed, so this is the place to look for
    // a stray file.
    EXPECT_EQ(QDir(env.root()).entryList(QDir::Files), QStringList());
}

// A home under a folder its users may pass through but not list (0711, as some machines keep the folder of homes):
// reached, listed and made inside, as the kernel's own lookup would. As root the check runs as another user, whom
// no missing right stops otherwise.
TEST(OpenedFolderTest, AFolderOnTheWayThatCanOnlyBePassedThroughIsNoHindrance)
{
    QTemporaryDir homes(QDir::tempPath() + QStringLiteral("/tessela-homes-XXXXXX"));
    ASSERT_TRUE(homes.isValid());
    const bool root = ::geteuid() == 0;
    // Run as root, the check proper happens as 65534, because root may list any folder and would
    // prove nothing.
    const uid_t user = root ? 65534 : ::getuid();
    const gid_t group = root ? 65534 : ::getgid();
    struct stat temporary
    {
    };
    // The bit 01 is the right of others to pass through. Without it the other user could not get
    // below the temporary folder, and the failure would say nothing about OpenedFolder.
    if (root &&
        (::stat(QFile::encodeName(QDir::tempPath()).constData(), &temporary) != 0 || (temporary.st_mode & 01) == 0))
        GTEST_SKIP() << "the temporary folder is closed to other users";
    const QString home = homes.path() + QStringLiteral("/someone");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), user, group), 0);
    ASSERT_TRUE(chmodTo(home, 0700));
    // Its owner alone may pass through it and nobody may list it: root's (trusted) when run as root.
    ASSERT_TRUE(chmodTo(homes.path(), root ? 0711 : 0300));
    // Giving up root cannot be undone, so it happens in a child; the parent keeps its rights for
    // the cleanup.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code and leaves by _exit. A normal return would carry on
    // with the test run and let its copy of homes delete the folder under the parent.
    if (child == 0) {
        // The user comes last: once root is given up, the process may no longer change its groups.
        // Setting the real, effective and saved ids together leaves no way back.
        if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
                     ::setresuid(user, user, user) != 0))
            ::_exit(10);
        QString error;
        if (!OpenedFolder::openTrusted(home, &error).isOpen())
            ::_exit(11);
        // Makes three levels below the home, whose parent the process cannot list.
        const OpenedFolder made = OpenedFolder::makePath(home + QStringLiteral("/.local/share/tessela"), &error);
        if (!made.isOpen() || modeOf(made.path()) != 0700)
            ::_exit(12);
        if (!OpenedFolder::openShared(home, false, &error).isOpen() || !made.regularFiles().isEmpty())
            ::_exit(13);
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Mode 0300 has no read bit, so without this the temporary folder could not be listed and
    // emptied on destruction. It comes before the assertions that might leave early.
    chmodTo(homes.path(), 0700);
    // A child ended by a signal has no exit code, so that is ruled out before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no other user, 11 not reached, 12 not made, 13 not listed";
    if (root)
        QDir(home).removeRecursively();
}

// A folder of the tree swapped for a link to another folder of the user's while the tree is removed: what the
// link leads to stays whole.
TEST(OpenedFolderTest, ATreeIsRemovedWithoutFollowingALinkSwappedIntoIt)
{
    ScopedTestEnv env;
    const QString tree = env.root() + QStringLiteral("/old");
    const QString other = env.home() + QStringLiteral("/other");
    // Fifty files make the removal last long enough for swaps to fall into the middle of it, and
    // give a count to check afterwards.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(writeFile(tree + QStringLiteral("/sub/f%1").arg(i), "x"));
        ASSERT_TRUE(writeFile(other + QStringLiteral("/f%1").arg(i), "keep"));
    }
    ASSERT_TRUE(QFile::link(other, env.root() + QStringLiteral("/swap")));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const QByteArray a = QFile::encodeName(tree + QStringLiteral("/sub"));
        const QByteArray b = QFile::encodeName(env.root() + QStringLiteral("/swap"));
        // RENAME_EXCHANGE swaps the two names in one step, so sub is by turns the real folder and
        // the link to other. Once sub is removed the call merely fails, which does not matter
        // here.
        while (!stop)
            ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
    });
    QString error;
    // The result is left unchecked: with names changing underneath, the removal may succeed or
    // fail. What counts is the folder other.
    OpenedFolder::removeTree(tree, &error);
    stop = true;
    // Nothing between starting the thread and this line may leave the test, since destroying a
    // thread that was not joined ends the whole process.
    swapper.join();
    EXPECT_EQ(QDir(other).entryList(QDir::Files).size(), 50);
    // Once nobody interferes, the tree goes wholly.
    OpenedFolder::removeTree(tree, &error);
    // Depending on the number of swaps, this name now holds the real folder or the link. Removing
    // it must spare other in both cases.
    OpenedFolder::removeTree(env.root() + QStringLiteral("/swap"), &error);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(QDir(other).entryList(QDir::Files).size(), 50);
    EXPECT_TRUE(OpenedFolder::removeTree(tree, &error)) << "a missing tree is no failure";
}
