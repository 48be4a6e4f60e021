// The print folder: a fresh folder of the user's own inside the work folder, never an entry someone placed there.
#include "fax/PrintFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace KestrelApp;

namespace {

class PrintFolderTest : public ::testing::Test
{
protected:
    QString work() const { return dir.path() + QStringLiteral("/TesselaTemp/"); }
    // Takes every name a print folder may have, with entries of every kind.
    void takeAllNames(int except = 0) const
    {
        ASSERT_TRUE(QDir().mkpath(work()));
        for (int n = 1; n <= 999; ++n) {
            if (n == except)
                continue;
            const QString path = work() + QStringLiteral("AutoPrint%1").arg(n);
            if (n % 3 == 0)
                ASSERT_TRUE(QDir().mkdir(path));
            else if (n % 3 == 1)
                ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/elsewhere"), path));
            else
                ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
        }
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PrintFolderTest, ANewFolderIsMadeForTheUserAloneInsideThePrivateWorkFolder)
{
    QString path = PrintFolder::NewName(work());
    ASSERT_TRUE(path.startsWith(work() + QStringLiteral("AutoPrint")));
    const int number = path.mid(work().size() + 9).toInt();
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 999);
    EXPECT_FALSE(QFileInfo::exists(path));

    QString error;
    ASSERT_TRUE(PrintFolder::Create(path, error)) << error.toStdString();
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(work()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);

    ASSERT_TRUE(QFile(dir.path() + QStringLiteral("/a.tif")).open(QIODevice::WriteOnly));
    EXPECT_EQ(PrintFolder::CopyInto(
                  path, {dir.path() + QStringLiteral("/a.tif"), QString(), dir.path() + QStringLiteral("/gone.tif")}),
              1);
    PrintFolder::Remove(path);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(PrintFolderTest, ANameTakenMeanwhileIsDrawnAgainAndAFullWorkFolderFailsInsteadOfLooping)
{
    takeAllNames(500);
    // The one free name is found however the drawing goes, or the drawing gives up: never a taken name.
    QString path = work() + QStringLiteral("AutoPrint3");
    QString error;
    if (PrintFolder::Create(path, error)) {
        EXPECT_EQ(path, work() + QStringLiteral("AutoPrint500"));
        EXPECT_TRUE(QFileInfo(path).isDir());
        QDir().rmdir(path);
    } else {
        EXPECT_FALSE(error.isEmpty());
    }
    // A planted link is never followed.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/elsewhere")));

    ASSERT_TRUE(QFile(work() + QStringLiteral("AutoPrint500")).open(QIODevice::WriteOnly));
    EXPECT_TRUE(PrintFolder::NewName(work()).isEmpty());
    path = work() + QStringLiteral("AutoPrint1");
    EXPECT_FALSE(PrintFolder::Create(path, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(path, work() + QStringLiteral("AutoPrint1"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/elsewhere")));
}
