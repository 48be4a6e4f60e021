// Folders held by their descriptor: which places are trusted, and files written and published inside them.
#include "platform/OpenedFolder.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp;
using Platform::NewFile;
using Platform::OpenedFolder;
using TesselaTest::readFile;
using TesselaTest::ScopedTestEnv;
using TesselaTest::writeFile;

namespace {

bool chmodTo(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Inode numbers identify a folder within one file system, which is enough here because the
// compared paths share a root.
ino_t inodeOf(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

// Looks at a link itself instead of its target, and keeps the sticky bit along with the
// permissions.
mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Follows links, unlike modeOf, and so answers for the folder a path finally leads to.
ino_t inodeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// Each case builds a small tree, opens a path in it with openTrusted and names the folder that
// must come out, or none if the path has to be refused.
TEST(OpenedFolderTest, APlaceIsTrustedOnlyWhenNobodyElseCanChangeAFolderOnTheWay)
{
    struct Case
    {
        const char* what;
        bool needsRoot;
        // Prepares the place below root (a private folder); answers the path to open.
        std::function<QString(const QString& root)> place;
        // The folder the opened one must be; empty when it must be refused.
        std::function<QString(const QString& root)> expected;
    };
    // An empty path stands for a refusal.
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
             // Anybody could rename "b" in here and put another folder in its place, so the
             // permissions of "b" itself do not settle the matter.
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/a"), 0777));
             return root + QStringLiteral("/a/b");
         },
         none},
        {"the folder itself writable by its group", false,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a")));
             // Write access for the group is enough for a refusal, and the last folder is held to
             // the same rule as those on the way.
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/a"), 0770));
             return root + QStringLiteral("/a");
         },
         none},
        {"a sticky shared folder on the way", false,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
             // In a sticky folder others cannot rename or remove what they do not own, so "b"
             // stays the folder it is.
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/a"), 01777));
             return root + QStringLiteral("/a/b");
         },
         [](const QString& root) { return root + QStringLiteral("/a/b"); }},
        {"a link of ours to a private folder, with a trailing separator", false,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/real/b")));
             // The target is relative and has to be resolved from the folder the link stands in.
             EXPECT_TRUE(QFile::link(QStringLiteral("real"), root + QStringLiteral("/alias")));
             return root + QStringLiteral("/alias/b/");
         },
         [](const QString& root) { return root + QStringLiteral("/real/b"); }},
        {"a link to a folder anybody can change", false,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/open/b")));
             EXPECT_TRUE(chmodTo(root + QStringLiteral("/open"), 0777));
             // The link is ours, but the way goes on through a folder anybody can change. The
             // folders behind a link count as well.
             EXPECT_TRUE(QFile::link(root + QStringLiteral("/open"), root + QStringLiteral("/alias")));
             return root + QStringLiteral("/alias/b");
         },
         none},
        {"a folder of another user on the way", true,
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
             // The owner of a folder can change its permissions and its entries at will.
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
             // lchown changes the link; chown would follow it and hand over "mine". The target
             // stays ours, so the refusal is due to the link's owner.
             EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
             return link;
         },
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Passes over this case only; GTEST_SKIP would end the test and lose the cases after it.
        if (c.needsRoot && ::geteuid() != 0)
            continue; // handing a folder to another user needs root
        // Cases reuse names such as "a" and "alias" with different permissions, so each one gets a
        // new tree.
        ScopedTestEnv env;
        const QString root = env.root() + QStringLiteral("/place");
        ASSERT_TRUE(QDir().mkpath(root));
        // The starting folder is private whatever the umask, which leaves the outcome to what the
        // case builds below it.
        ASSERT_TRUE(chmodTo(root, 0700));
        QString error;
        // place() makes the folders while the argument is evaluated; before that there is nothing
        // to open.
        const OpenedFolder folder = OpenedFolder::openTrusted(c.place(root), &error);
        const QString expected = c.expected(root);
        EXPECT_EQ(folder.isOpen(), !expected.isEmpty()) << error.toStdString();
        // Comparing inodes shows that the right folder was opened, also where the path led through
        // a link. A refusal has to give a reason.
        if (folder.isOpen())
            EXPECT_EQ(inodeOf(folder.fd()), inodeOf(expected));
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(OpenedFolderTest, AChildIsNeverALinkNorAFolderOfAnotherUser)
{
    ScopedTestEnv env;
    const QString elsewhere = env.root() + QStringLiteral("/elsewhere");
    // This file tells whether anything behind the link was touched.
    ASSERT_TRUE(writeFile(elsewhere + QStringLiteral("/keep.txt"), "keep"));
    ASSERT_TRUE(QFile::link(elsewhere, env.root() + QStringLiteral("/link")));
    const OpenedFolder root = OpenedFolder::open(env.root() + QLatin1Char('/'), nullptr);
    ASSERT_TRUE(root.isOpen());

    QString error;
    // Even with permission to create, a name taken by a link is refused and the link is not
    // replaced.
    EXPECT_FALSE(root.ownChild(QStringLiteral("link"), true, &error).isOpen());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(root.removeChild(QStringLiteral("link"), &error));
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/keep.txt")), QByteArray("keep"));
    // Missing is no fault; made when asked.
    EXPECT_FALSE(root.ownChild(QStringLiteral("new"), false, &error).isOpen());
    // The text still empty after a failed open is how a caller tells a missing child from a
    // refused one.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(root.ownChild(QStringLiteral("new"), true, &error).isOpen());
    EXPECT_TRUE(root.removeChild(QStringLiteral("new"), &error));
    EXPECT_FALSE(QFileInfo::exists(env.root() + QStringLiteral("/new")));

    // What follows needs a change of owner; the checks above have already run for any user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    ASSERT_EQ(::chown(QFile::encodeName(elsewhere).constData(), 65534, 65534), 0);
    // This time it is a real folder under its own name, so only the owner is left as a reason to
    // refuse it.
    EXPECT_FALSE(root.ownChild(QStringLiteral("elsewhere"), true, &error).isOpen());
    EXPECT_FALSE(root.removeChild(QStringLiteral("elsewhere"), &error));
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

TEST(OpenedFolderTest, ANewFileTakesItsNameWhenCompleteAndNeverThroughALink)
{
    ScopedTestEnv env;
    const QString dir = env.root() + QStringLiteral("/files");
    const QString victim = env.home() + QStringLiteral("/precious.txt");
    ASSERT_TRUE(writeFile(victim, "precious"));
    ASSERT_TRUE(chmodTo(victim, 0600));
    ASSERT_TRUE(QDir().mkpath(dir));
    // The name to be published is already taken by a link to the victim.
    ASSERT_TRUE(QFile::link(victim, dir + QStringLiteral("/a.tif")));
    const OpenedFolder folder = OpenedFolder::open(dir, nullptr);

    {
        NewFile file(folder, QStringLiteral("a.tif"));
        ASSERT_TRUE(file.write("fax", 3));
        // Nothing under the name until it is published.
        EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/a.tif")).isSymLink());
        // The finished file takes the place of the link itself; had the link been followed, the
        // victim would now hold "fax".
        ASSERT_TRUE(file.publish(0640, true)) << file.error().toStdString();
    }
    EXPECT_FALSE(QFileInfo(dir + QStringLiteral("/a.tif")).isSymLink());
    EXPECT_EQ(readFile(dir + QStringLiteral("/a.tif")), QByteArray("fax"));
    EXPECT_EQ(modeOf(dir + QStringLiteral("/a.tif")), 0640u);

    // Its hidden file swapped for a link meanwhile: nothing is written, chmodded or published through it.
    {
        NewFile file(folder, QStringLiteral("b.tif"));
        // Opening a NewFile already creates its hidden file, so the folder holds that and a.tif
        // before anything is written.
        const QStringList hidden = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
        ASSERT_EQ(hidden.size(), 2);
        // The hidden name is not known here, so it is found as the entry that is not a.tif,
        // whichever comes first.
        const QString partial = dir + QLatin1Char('/') + (hidden[0] == QStringLiteral("a.tif") ? hidden[1] : hidden[0]);
        ASSERT_TRUE(QFile::remove(partial));
        ASSERT_TRUE(QFile::link(victim, partial));
        // Writing still succeeds, because it goes to the open file, which lives on without its
        // name.
        EXPECT_TRUE(file.write("fax", 3));
        // Publishing works on the name again, and that no longer leads to the file that was
        // written.
        EXPECT_FALSE(file.publish(0644, false));
        EXPECT_FALSE(file.error().isEmpty());
    }
    EXPECT_EQ(readFile(victim), QByteArray("precious"));
    // The permissions are checked too: a chmod through the link would have made them 0644.
    EXPECT_EQ(modeOf(victim), 0600u);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/b.tif")));

    // A file never published leaves nothing behind.
    {
        // Leaves its scope without publish(), so the object itself has to remove the hidden file.
        NewFile file(folder, QStringLiteral("c.tif"));
        ASSERT_TRUE(file.write("half", 4));
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2); // a.tif and the link
}
