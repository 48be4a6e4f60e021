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
    EXPECT_EQ(AutoDownloadFolders::ExistingFile(dir, QStringLiteral("MCRF20120315123456_0312345678.48213.pdf")),
              dir + QStringLiteral("/MCRF20120315123456_0312345678.48213.tif"));
    // Another id that merely begins the same way is another message.
    EXPECT_EQ(AutoDownloadFolders::ExistingFile(dir, QStringLiteral("MCRF20120315123456_0312345678.4821.tif")),
              QString());
    EXPECT_EQ(AutoDownloadFolders::ExistingFile(dir + QStringLiteral("/none"), QStringLiteral("a.tif")), QString());
    // What a replacing write killed midway leaves beside the file is not the message.
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/MCRS20120315123456_0312345678.7.txt.yUAMuV"), "half"));
    EXPECT_EQ(AutoDownloadFolders::ExistingFile(dir, QStringLiteral("MCRS20120315123456_0312345678.7.txt")),
              QString());
}

TEST(MirrorFolders, CleaningKeepsListedIdsAndDeletesTheRest)
{
    ScopedTestEnv env;
    const QString dir = env.root() + QStringLiteral("/rfax");
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/MCRF20120315123456_0312345678.1001.tif"), "a"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/MCRF20120315123457_0312345678.1002.tif"), "b"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/stray.tif"), "c"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/sub")));

    const auto result = AutoDownloadFolders::Clean(dir, {QStringLiteral("1002")});
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.kept, 1);
    EXPECT_EQ(result.deleted, 2);
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/MCRF20120315123457_0312345678.1002.tif")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/MCRF20120315123456_0312345678.1001.tif")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/stray.tif")));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/sub")).isDir()); // only files are cleaned

    // No folder: nothing happens.
    const auto none = AutoDownloadFolders::Clean(env.root() + QStringLiteral("/missing"), {});
    EXPECT_TRUE(none.complete);
    EXPECT_EQ(none.deleted, 0);
}

TEST(MirrorFolders, ResultTextIsUtf8WithoutMarkAndReplacesTheFile)
{
    ScopedTestEnv env;
    const QString path = env.root() + QStringLiteral("/MCSF20261201095903_0455556666.9.txt");
    ASSERT_TRUE(writeFile(path, "old text that is longer than the new one"));
    ASSERT_TRUE(AutoDownloadFolders::WriteResultText(path, QStringLiteral("送信結果：正常")));
    EXPECT_EQ(readFile(path), QStringLiteral("送信結果：正常").toUtf8());
}
