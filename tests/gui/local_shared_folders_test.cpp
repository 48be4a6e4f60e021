// Folders shared with a co-worker (a second local user in a shared group who can write them): renaming, moving,
// cleaning and removing the user's files there never reaches through a link the co-worker put in.
#include "dialogs/FolderMove.h"
#include "fax/WaitingFaxFolder.h"
#include "local_folders/LocalFolderLayout.h"
#include "local_folders/LocalReadMark.h"
#include "server_folders/AutoDownloadFolders.h"
#include "support/CoWorker.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

class SharedFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!coworker.available())
            GTEST_SKIP() << coworker.skipReason().toStdString();
        shared = env.root() + QStringLiteral("/shared");
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_TRUE(coworker.share(shared));
        victim = env.home() + QStringLiteral("/.xsessionrc");
    }
    // A link the co-worker made at name in the shared folder.
    void plantLink(const QString& name, const QString& to)
    {
        ASSERT_TRUE(QFile::link(to, shared + QLatin1Char('/') + name));
        ASSERT_TRUE(coworker.own(shared + QLatin1Char('/') + name));
    }

    ScopedTestEnv env;
    CoWorker coworker;
    QString shared;
    QString victim;
};

} // namespace

TEST_F(SharedFolders, MarkingAFaxReadNeverWritesThroughALinkAtItsReadName)
{
    const QString unread = shared + QStringLiteral("/20261201090000_0311112222_N.tif");
    ASSERT_TRUE(writeFile(unread, "II*\0 a shell line"));
    ASSERT_TRUE(coworker.own(unread));
    plantLink(QStringLiteral("20261201090000_0311112222.tif"), victim);

    EXPECT_FALSE(LocalReadMark::SetReadLocalFile(unread, true, QStringLiteral("0312345678")));
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFileInfo::exists(unread));
}

TEST_F(SharedFolders, AWaitingFaxMovedToTheSendFolderNeverGoesThroughALink)
{
    const QString waiting = shared + QStringLiteral("/MLSF20261201_1.tif");
    ASSERT_TRUE(writeFile(waiting, QByteArray("II*\0 fax", 8)));
    const QString send = shared + QStringLiteral("/send");
    ASSERT_TRUE(QDir().mkpath(send));
    ASSERT_TRUE(coworker.share(send));
    ASSERT_TRUE(QFile::link(victim, send + QStringLiteral("/MLSF20261201_1.tif")));
    ASSERT_TRUE(coworker.own(send + QStringLiteral("/MLSF20261201_1.tif")));

    QString target;
    QString error;
    EXPECT_FALSE(WaitingFaxFolder::MoveToSendFolder(waiting, send, target, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFileInfo::exists(waiting));
    // An older record of the same name is replaced.
    ASSERT_TRUE(QFile::remove(send + QStringLiteral("/MLSF20261201_1.tif")));
    ASSERT_TRUE(writeFile(send + QStringLiteral("/MLSF20261201_1.tif"), "older"));
    EXPECT_TRUE(WaitingFaxFolder::MoveToSendFolder(waiting, send, target, error)) << error.toStdString();
    EXPECT_EQ(readFile(target), QByteArray("II*\0 fax", 8));
}

TEST_F(SharedFolders, TheDownloadCleanUpNeverEmptiesAFolderALinkAtItsBaseLeadsTo)
{
    const QString tel = QStringLiteral("0312345678");
    const QString kept = env.home() + QStringLiteral("/Documents/AutoDownload");
    ASSERT_TRUE(writeFile(kept + QLatin1Char('/') + tel + QStringLiteral("/rfax/MCRF_kept.tif"), "kept"));
    ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/auto.old")));
    plantLink(QStringLiteral("auto"), kept);

    for (const bool create : {false, true}) {
        QString error;
        const Platform::OpenedFolder dir = AutoDownloadFolders::OpenFileDir(shared + QStringLiteral("/auto"), tel,
                                                                            SEL_FOLDER::MSRecvFax, create, &error);
        AutoDownloadFolders::Clean(dir, {});
        EXPECT_FALSE(dir.isOpen());
        EXPECT_TRUE(error.contains(QStringLiteral("link"))) << error.toStdString();
    }
    EXPECT_EQ(readFile(kept + QLatin1Char('/') + tel + QStringLiteral("/rfax/MCRF_kept.tif")), QByteArray("kept"));
}

// The old data folder is removed after a move while the co-worker swaps a subfolder of it for a link to another
// folder of the user's, again and again. Some rounds, as the swap may land anywhere in the removal.
TEST_F(SharedFolders, RemovingAMovedDataFolderNeverDeletesThroughASwappedSubfolder)
{
    const QString old = shared + QStringLiteral("/data");
    const QString other = env.home() + QStringLiteral("/other");
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(writeFile(other + QStringLiteral("/f%1.tif").arg(i), "keep"));
    for (int round = 0; round < 10 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(writeFile(old + QStringLiteral("/0312345678/f%1.tif").arg(i), "x"));
        plantLink(QStringLiteral("swap"), other);
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            const QByteArray a = QFile::encodeName(old + QStringLiteral("/0312345678"));
            const QByteArray b = QFile::encodeName(shared + QStringLiteral("/swap"));
            while (!stop) {
                if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
                    ++swaps;
                else if (swaps > 0)
                    break; // one side is gone: the removal took it
            }
        });
        while (swaps < 100)
            std::this_thread::yield();
        QString error;
        FolderMove::RemoveFolder(old, error);
        stop = true;
        swapper.join();
        EXPECT_EQ(QDir(other).entryList(QDir::Files).size(), 50);
        // What is left of the round (the link, or the real subfolder under the link's name) goes before the next.
        FolderMove::RemoveFolder(old, error);
        FolderMove::RemoveFolder(shared + QStringLiteral("/swap"), error);
        ASSERT_FALSE(QFileInfo::exists(old));
        ASSERT_EQ(QDir(other).entryList(QDir::Files).size(), 50);
    }
}

// With the umask of systems where every user has a group of their own, the cache folder Tessela makes is still
// one the opened faxes may go into.
TEST(WorkFolder, OpensUnderTheUmaskOfPrivateGroups)
{
    ScopedTestEnv env;
    env.set("XDG_CACHE_HOME", env.home() + QStringLiteral("/.cache-new"));
    const mode_t before = ::umask(002);
    QString error;
    const Platform::OpenedFolder work = LocalFolderLayout::OpenWorkFolder(error);
    ::umask(before);
    EXPECT_TRUE(work.isOpen()) << error.toStdString();
    EXPECT_EQ(QFileInfo(env.home() + QStringLiteral("/.cache-new")).permissions() & 0x0077, 0);
}
