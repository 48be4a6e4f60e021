// The automatic-download folders on disk: their places, presence of a message's copy, and cleaning.
#include "server_folders/AutoDownloadFolders.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace KestrelApp;
using TesselaTest::readFile;
using TesselaTest::ScopedTestEnv;
using TesselaTest::writeFile;

TEST(MirrorFolders, PlacesPerServerFolder)
{
    const QString user = AutoDownloadFolders::UserDir(QStringLiteral("/base"), QStringLiteral("0312345678"));
    EXPECT_EQ(user, QStringLiteral("/base/0312345678"));
    EXPECT_EQ(AutoDownloadFolders::FileDir(user, SEL_FOLDER::MSRecvFax), QStringLiteral("/base/0312345678/rfax"));
    EXPECT_EQ(AutoDownloadFolders::FileDir(user, SEL_FOLDER::MSSendFax), QStringLiteral("/base/0312345678/sfax"));
    EXPECT_EQ(AutoDownloadFolders::FileDir(user, SEL_FOLDER::MSMessage), QStringLiteral("/base/0312345678/message"));
    EXPECT_EQ(AutoDownloadFolders::FileDir(user, SEL_FOLDER::RecvFax), QString());
    EXPECT_EQ(AutoDownloadFolders::UserDir(QStringLiteral("/base"), QStringLiteral("../x")),
              QStringLiteral("/base/___x"));
}

TEST(MirrorFolders, PresenceIgnoresTheExtension)
{
    ScopedTestEnv env;
    const QString dir = env.root() + QStringLiteral("/rfax");
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/MCRF20120315123456_0312345678.48213.tif"), "II*"));
    const auto existing = [](const QString& folder, const char* name) {
        return AutoDownloadFolders::ExistingFile(Platform::OpenedFolder::open(folder, nullptr), QLatin1String(name));
    };
    EXPECT_EQ(existing(dir, "MCRF20120315123456_0312345678.48213.pdf"),
              dir + QStringLiteral("/MCRF20120315123456_0312345678.48213.tif"));
    // Another id that merely begins the same way is another message.
    EXPECT_EQ(existing(dir, "MCRF20120315123456_0312345678.4821.tif"), QString());
    EXPECT_EQ(existing(dir + QStringLiteral("/none"), "a.tif"), QString());
    // What a replacing write killed midway leaves beside the file is not the message.
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/MCRS20120315123456_0312345678.7.txt.yUAMuV"), "half"));
    EXPECT_EQ(existing(dir, "MCRS20120315123456_0312345678.7.txt"), QString());
    // Nor is a link of that name, nor a folder.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/MCRS20120315123456_0312345678.7.txt.yUAMuV"),
                            dir + QStringLiteral("/MCRS20120315123456_0312345678.8.txt")));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/MCRS20120315123456_0312345678.9.txt")));
    EXPECT_EQ(existing(dir, "MCRS20120315123456_0312345678.8.txt"), QString());
    EXPECT_EQ(existing(dir, "MCRS20120315123456_0312345678.9.txt"), QString());
}

TEST(MirrorFolders, CleaningKeepsListedIdsAndDeletesTheRest)
{
    ScopedTestEnv env;
    const QString dir = env.root() + QStringLiteral("/rfax");
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/MCRF20120315123456_0312345678.1001.tif"), "a"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/MCRF20120315123457_0312345678.1002.tif"), "b"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/stray.tif"), "c"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/sub")));

    ASSERT_TRUE(writeFile(env.root() + QStringLiteral("/elsewhere.tif"), "d"));
    ASSERT_TRUE(QFile::link(env.root() + QStringLiteral("/elsewhere.tif"), dir + QStringLiteral("/link.tif")));

    const auto result =
        AutoDownloadFolders::Clean(Platform::OpenedFolder::open(dir, nullptr), {QStringLiteral("1002")});
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.kept, 1);
    EXPECT_EQ(result.deleted, 2);
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/MCRF20120315123457_0312345678.1002.tif")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/MCRF20120315123456_0312345678.1001.tif")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/stray.tif")));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/sub")).isDir()); // only regular files are cleaned
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/link.tif")).isSymLink());
    EXPECT_EQ(readFile(env.root() + QStringLiteral("/elsewhere.tif")), QByteArray("d"));

    // No folder: nothing happens.
    const auto none =
        AutoDownloadFolders::Clean(Platform::OpenedFolder::open(env.root() + QStringLiteral("/missing"), nullptr), {});
    EXPECT_TRUE(none.complete);
    EXPECT_EQ(none.deleted, 0);
}

TEST(MirrorFolders, ResultTextIsUtf8WithoutMarkAndReplacesTheFile)
{
    ScopedTestEnv env;
    const QString name = QStringLiteral("MCSF20261201095903_0455556666.9.txt");
    const QString path = env.root() + QLatin1Char('/') + name;
    ASSERT_TRUE(writeFile(path, "old text that is longer than the new one"));
    ASSERT_TRUE(AutoDownloadFolders::WriteResultText(Platform::OpenedFolder::open(env.root(), nullptr), name,
                                                     QStringLiteral("送信結果：正常")));
    EXPECT_EQ(readFile(path), QStringLiteral("送信結果：正常").toUtf8());
}
