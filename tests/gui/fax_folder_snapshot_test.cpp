// The listing of an adapter folder that the polling pass reuses while the folder is unchanged.
#include "fax/FolderSnapshot.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;
using TesselaTest::writeFile;

namespace {

QStringList names(const QFileInfoList& files)
{
    QStringList list;
    for (const QFileInfo& file : files)
        list << file.fileName();
    return list;
}

qint64 folderChangedNs(const QString& folder)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(folder).constData(), &info);
    return qint64(std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec)) * 1'000'000'000 +
           (info.st_mtim.tv_sec >= info.st_ctim.tv_sec ? info.st_mtim.tv_nsec : info.st_ctim.tv_nsec);
}

} // namespace

TEST(FolderSnapshotTest, AnUnchangedFolderIsListedOnceAndEveryChangeIsSeen)
{
    ScopedTestEnv env;
    const QString folder = env.root() + QStringLiteral("/recv");
    writeFile(folder + QStringLiteral("/b_N.tif"), "b");
    writeFile(folder + QStringLiteral("/a.tif"), "a");
    // A clock well past the folder's last change.
    qint64 now = folderChangedNs(folder) + 60'000'000'000;
    FolderSnapshot snapshot([&now] { return now; });

    EXPECT_EQ(names(snapshot.Files(folder, QDir::Name)), (QStringList{"a.tif", "b_N.tif"}));
    EXPECT_EQ(names(snapshot.Files(folder, QDir::Name)), (QStringList{"a.tif", "b_N.tif"}));
    EXPECT_EQ(snapshot.Listings(), 1);

    // A file added, renamed or removed changes the folder.
    writeFile(folder + QStringLiteral("/c.tif"), "c");
    now = folderChangedNs(folder) + 60'000'000'000;
    EXPECT_EQ(names(snapshot.Files(folder, QDir::Name)), (QStringList{"a.tif", "b_N.tif", "c.tif"}));
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/b_N.tif"), folder + QStringLiteral("/b.tif")));
    EXPECT_EQ(names(snapshot.Files(folder, QDir::Name)), (QStringList{"a.tif", "b.tif", "c.tif"}));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/a.tif")));
    EXPECT_EQ(names(snapshot.Files(folder, QDir::Name)), (QStringList{"b.tif", "c.tif"}));
    EXPECT_EQ(snapshot.Listings(), 4);

    // Another order or another folder is a listing of its own; a missing folder lists nothing.
    EXPECT_EQ(names(snapshot.Files(folder, QDir::Name | QDir::Reversed)), (QStringList{"c.tif", "b.tif"}));
    EXPECT_TRUE(snapshot.Files(env.root() + QStringLiteral("/gone"), QDir::Name).isEmpty());
    QDir(folder).removeRecursively();
    EXPECT_TRUE(snapshot.Files(folder, QDir::Name).isEmpty());
}

// A folder changed in the tick of its listing may keep its times through a further change on a file system that
// stamps coarsely: such a listing is never reused.
TEST(FolderSnapshotTest, AListingInTheTickOfTheFoldersLastChangeIsTakenAgain)
{
    ScopedTestEnv env;
    const QString folder = env.root() + QStringLiteral("/waiting");
    writeFile(folder + QStringLiteral("/MLSF20120315123456_0312345678.tif"), "w");
    for (const qint64 after : {qint64(0), qint64(1'999'999'999), qint64(-5'000'000'000)}) {
        qint64 now = folderChangedNs(folder) + after;
        FolderSnapshot snapshot([&now] { return now; });
        snapshot.Files(folder, QDir::Name);
        snapshot.Files(folder, QDir::Name);
        EXPECT_EQ(snapshot.Listings(), 2) << after;
        // Once the folder's times are older than a tick, the listing is kept.
        now += 10'000'000'000;
        snapshot.Files(folder, QDir::Name);
        snapshot.Files(folder, QDir::Name);
        EXPECT_EQ(snapshot.Listings(), 3) << after;
    }
}
