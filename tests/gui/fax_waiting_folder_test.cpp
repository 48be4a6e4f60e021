// The waiting-fax folder as files: which files wait, in what order, when they were made, deleting them and
// moving a sent one into the send folder.
#include "FerroxSimFixture.h"

#include "fax/WaitingFaxFolder.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// The waiting folder lies two levels below the send folder, and neither exists until a test puts a
// file there. That lets the tests begin with the missing-folder case.
class WaitingFaxFolderTest : public ::testing::Test
{
protected:
    QString waiting() const { return QDir(env.root()).filePath(QStringLiteral("send/temp_adapter/0312345678")); }
    QString send() const { return QDir(env.root()).filePath(QStringLiteral("send")); }
    // Creates the folders on the way as well, including those of a name such as "sub/...". A
    // failed write is reported but does not stop the test.
    QString put(const QString& name, const QByteArray& bytes = "x")
    {
        const QString path = QDir(waiting()).filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // Drops the folders but keeps the order of the list, so a comparison checks sorting too.
    static QStringList names(const QFileInfoList& files)
    {
        QStringList out;
        for (const QFileInfo& f : files)
            out << f.fileName();
        return out;
    }

    ScopedTestEnv env;
};

} // namespace

TEST_F(WaitingFaxFolderTest, ListsOnlyTheAdaptersFaxesInNameOrder)
{
    EXPECT_EQ(WaitingFaxFolder::Count(waiting()), 0); // no folder yet
    // An empty path has to count as no folder; QDir by itself would take it for the current
    // directory.
    EXPECT_EQ(WaitingFaxFolder::Count(QString()), 0);
    // Written as 10:00, 09:00, 11:00 on purpose, so the order expected below cannot come from the
    // order of creation.
    put(QStringLiteral("MLSF20261201100000_0455556666.tif"));
    put(QStringLiteral("MLSF20261201090000_0311112222.tif"));
    put(QStringLiteral("mlsf20261201110000_0999.TIF")); // letter case does not matter
    put(QStringLiteral("MLSF20261201120000.tif"));      // no "_"
    put(QStringLiteral("MLSF20261201120000_0455556666.pdf"));
    put(QStringLiteral("XLSF20261201120000_0455556666.tif"));
    put(QStringLiteral("sub/MLSF20261201130000_0455556666.tif")); // subfolders are not looked into
    EXPECT_EQ(names(WaitingFaxFolder::List(waiting())),
              (QStringList{QStringLiteral("MLSF20261201090000_0311112222.tif"),
                           QStringLiteral("MLSF20261201100000_0455556666.tif"),
                           QStringLiteral("mlsf20261201110000_0999.TIF")}));
    EXPECT_EQ(WaitingFaxFolder::Count(waiting()), 3);

    // The name's form alone: "MLSF" + anything with a "_" in it + ".tif".
    for (const char* name : {"MLSF_.tif", "MlSf_x_y.TiF", "MLSF__.tif"})
        EXPECT_TRUE(WaitingFaxFolder::IsWaitingFaxName(QString::fromUtf8(name))) << name;
    // Most of these miss by one detail: "MLS_F.tif" splits the prefix, "MLSF_.tiff" runs on after
    // the extension and "_MLSF_.tif" starts too early. The pattern must therefore match the whole
    // name, not a part of it.
    for (const char* name : {"MLSF.tif", "MLSF_tif", "MLS_F.tif", "MLSF_.tiff", "MLSF.tif_", "_MLSF_.tif", ""})
        EXPECT_FALSE(WaitingFaxFolder::IsWaitingFaxName(QString::fromUtf8(name))) << name;
}

TEST_F(WaitingFaxFolderTest, TellsWhetherAFaxWasMadeBeforeAMoment)
{
    EXPECT_FALSE(WaitingFaxFolder::AnyCreatedBefore(waiting(), QDateTime::currentDateTime()));
    const QString path = put(QStringLiteral("MLSF20261201100000_0455556666.tif"));
    // Both limits are taken from the time the folder code itself reports, 60 seconds to either
    // side, so the result does not depend on how fast the test runs.
    const QDateTime made = WaitingFaxFolder::CreationTime(QFileInfo(path));
    ASSERT_TRUE(made.isValid());
    EXPECT_FALSE(WaitingFaxFolder::AnyCreatedBefore(waiting(), made.addSecs(-60)));
    EXPECT_TRUE(WaitingFaxFolder::AnyCreatedBefore(waiting(), made.addSecs(60)));
}

TEST_F(WaitingFaxFolderTest, DeletesEveryWaitingFaxAndNothingElse)
{
    QString error;
    EXPECT_TRUE(WaitingFaxFolder::DeleteAll(waiting(), error)); // missing folder: nothing to do
    put(QStringLiteral("MLSF20261201100000_0455556666.tif"));
    put(QStringLiteral("MLSF20261201110000_0455556666.tif"));
    // Shares the folder but not the name form, so it must outlive the deletion.
    const QString other = put(QStringLiteral("notes.txt"));
    EXPECT_TRUE(WaitingFaxFolder::DeleteAll(waiting(), error)) << error.toStdString();
    EXPECT_EQ(WaitingFaxFolder::Count(waiting()), 0);
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(WaitingFaxFolderTest, MovesASentFaxIntoTheSendFolderReplacingTheOlderRecord)
{
    const QString path = put(QStringLiteral("MLSF20261201100000_0455556666.tif"), "new");
    // The same name already exists in the send folder. QFile::rename does not overwrite, so
    // replacing takes more than a plain rename; the contents "new" and "old" tell which file is
    // left.
    ASSERT_TRUE(writeFile(QDir(send()).filePath(QStringLiteral("MLSF20261201100000_0455556666.tif")), "old"));
    QString target;
    QString error;
    ASSERT_TRUE(WaitingFaxFolder::MoveToSendFolder(path, send(), target, error)) << error.toStdString();
    EXPECT_EQ(target, QDir(send()).filePath(QStringLiteral("MLSF20261201100000_0455556666.tif")));
    EXPECT_EQ(readFile(target), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(path));

    // A file that cannot be moved stays waiting.
    EXPECT_FALSE(WaitingFaxFolder::MoveToSendFolder(path, send(), target, error));
    // The first move took the source away, so the second call has nothing to move. The caller
    // needs a text to show as well as the false.
    EXPECT_FALSE(error.isEmpty());
}
