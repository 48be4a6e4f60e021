// File names of the local folders: the parser, the size texts, the read mark of the adapter's faxes and the
// folder layout.

#include "foundation/XmlCls.h"
#include "local_folders/LocalFileName.h"
#include "local_folders/LocalFolderLayout.h"
#include "local_folders/LocalReadMark.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ctime>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;
using TesselaTest::writeFile;

namespace {

// Checks the rules that tie file names to what the local folders show. The parser takes date and
// number from a name and falls back to the file's time of last change. The read mark is part of
// the name too, so changing it means renaming the file, and counting unread faxes means looking at
// names. The layout functions build folder paths from the settings and the account's number.
// Parser and marks are tested on real files with this fixed time, the pure text functions on
// strings alone.
const QDateTime kChanged(QDate(2021, 6, 7), QTime(8, 9, 10));
// The parser gives dates with dashes; DateCellText turns them into the slashes of the list.
const QString kChangedText = QStringLiteral("2021-06-07 08:09:10");

// A file with a known time of last change.
QString makeFile(const QString& folder, const QString& name, qint64 size = 10)
{
    const QString path = folder + QLatin1Char('/') + name;
    writeFile(path, QByteArray(size, 'x'));
    QFile file(path);
    // Opened only after the content is written, since a later write would replace the time set
    // here.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(kChanged, QFileDevice::FileModificationTime);
    return path;
}

struct NameCase
{
    const char* name;
    // The expected return value of FileNameIsDivided. It does not tell whether a date or number
    // was found: a_b.tif gives true with neither, and the name without an extension gives false
    // with a date.
    bool divided;
    const char* date; // nullptr: the time of last change
    // Empty when the name yields no number. A number of only zeros becomes 非通知.
    const char* tel;
};

TEST(LocalFileNameTest, ParsesTheNameFormsAndFallsBackToTheFile)
{
    ScopedTestEnv env;
    const NameCase cases[] = {
        // Attachments, waiting faxes and the adapter's faxes.
        {"MCRV20120315123456_0000000000.48213.wav", true, "2012-03-15 12:34:56", "非通知"},
        {"MCRF20120315123456_0312345678.48213.tif", true, "2012-03-15 12:34:56", "0312345678"},
        {"MLSF20120315123456_0312345678.tif", true, "2012-03-15 12:34:56", "0312345678"},
        {"20120315123456_0312345678_N.tif", true, "2012-03-15 12:34:56", "0312345678"},
        {"20120315123456_0312345678.tif", true, "2012-03-15 12:34:56", "0312345678"},
        // The rest after "_" is shorter than 14 characters: only the file's own time.
        {"a_b.tif", true, nullptr, ""},
        // No "_" at all.
        {"report.doc", false, nullptr, ""},
        // 14 digits that are no date (month 13, 30 February): the file's time, the number is still read.
        {"20121315123456_0312345678.tif", true, nullptr, "0312345678"},
        {"MCRF20120230123456_0312345678.1.tif", true, nullptr, "0312345678"},
        // The last moment of a leap day is one; no year 0, hour 24 or second 60, and no day in a year that is no leap.
        {"20240229235959_0312345678.tif", true, "2024-02-29 23:59:59", "0312345678"},
        {"20230229120000_0312345678.tif", true, nullptr, "0312345678"},
        {"00000101000000_0312345678.tif", true, nullptr, "0312345678"},
        {"20120315240000_0312345678.tif", true, nullptr, "0312345678"},
        {"20120315125960_0312345678.tif", true, nullptr, "0312345678"},
        // A head that is not 14 or 18 characters, or not a number.
        {"2012031512345_0312345678.tif", true, nullptr, "0312345678"},
        {"MCRF2012031512345X_0312345678.1.tif", true, nullptr, "0312345678"},
        // A long enough rest without "." or "_N.": no number.
        {"20120315123456_03123456789012", false, "2012-03-15 12:34:56", ""},
        // A number that is no number.
        {"20120315123456_abcdefghij.tif", true, "2012-03-15 12:34:56", ""},
        // "_N." wins over an earlier ".".
        {"20120315123456_031.2345678_N.tif", true, "2012-03-15 12:34:56", "031.2345678"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeFile(env.root(), QString::fromUtf8(c.name), 2048);
        LocalFileColumns columns;
        EXPECT_EQ(LocalFileName::FileNameIsDivided(path, columns), c.divided);
        EXPECT_EQ(columns.id, QStringLiteral("0"));
        EXPECT_EQ(columns.fileName, QString::fromUtf8(c.name));
        EXPECT_EQ(columns.sizeText, QStringLiteral("2KB"));
        EXPECT_EQ(columns.dateText, c.date ? QString::fromUtf8(c.date) : kChangedText);
        EXPECT_EQ(columns.telNo, QString::fromUtf8(c.tel));
    }
}

TEST(LocalFileNameTest, AVanishedFileKeepsOnlyItsName)
{
    ScopedTestEnv env;
    LocalFileColumns columns;
    // The name holds a valid date and number, yet neither is taken: without the file the parser
    // stops at the name. Callers must expect empty cells and a size of 0B.
    EXPECT_FALSE(
        LocalFileName::FileNameIsDivided(env.root() + QStringLiteral("/20120315123456_0312345678.tif"), columns));
    EXPECT_EQ(columns.fileName, QStringLiteral("20120315123456_0312345678.tif"));
    EXPECT_EQ(columns.dateText, QString());
    EXPECT_EQ(columns.telNo, QString());
    EXPECT_EQ(columns.sizeText, QStringLiteral("0B"));
}

TEST(LocalFileNameTest, SizeTexts)
{
    // Values are cut, not rounded. KB divides by 1024, but MB starts at 1,024,000 bytes and also
    // counts in that unit: 2047999 is still 1MB, and 1,234 times 1024000 is 1,234MB. Thousands are
    // set off by commas.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0B"},
        {1023, "1,023B"},
        {1024, "1KB"},
        {1023999, "999KB"},
        {1024000, "1MB"},
        {1048576, "1MB"},
        {2047999, "1MB"},
        {1024000LL * 1234, "1,234MB"},
        {1024 * 1000 - 1, "999KB"},
    };
    // The byte count is added to the message, since the expected text alone fits several rows.
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(LocalFileName::ChgFileSize(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(LocalFileNameTest, DateCells)
{
    EXPECT_EQ(LocalFileName::DateCellText(QStringLiteral("2012-03-15 12:34:56")),
              QStringLiteral("2012/03/15 12:34:56"));
    // Fractions of a second are dropped from the cell.
    EXPECT_EQ(LocalFileName::DateCellText(QStringLiteral("2012-03-15 12:34:56.123")),
              QStringLiteral("2012/03/15 12:34:56"));
    EXPECT_EQ(LocalFileName::DateCellText(QString()), QString());
    // Text that is no date passes through unchanged instead of becoming empty.
    EXPECT_EQ(LocalFileName::DateCellText(QStringLiteral("someday")), QStringLiteral("someday"));
}

// The cells of a filling give what DateCellText gives, in a zone without and one with a change of the clock
// (the hour that does not exist, the hour that comes twice, and the days around them).
TEST(LocalFileNameTest, DateCellsOfAFillingAreTheSingleCells)
{
    const QStringList texts = {
        QStringLiteral("2012-03-15 12:34:56"),
        QStringLiteral("2021-03-28 02:30:00"),
        QStringLiteral("2021-03-28 01:59:59"),
        QStringLiteral("2021-03-28 03:00:00"),
        QStringLiteral("2021-03-27 02:30:00"),
        QStringLiteral("2021-10-31 02:30:00"),
        QStringLiteral("2021-02-29 10:00:00"),
        QStringLiteral("2021-03-15 24:00:00"),
        QStringLiteral("2021-03-15 1a:00:00"),
        QStringLiteral("2021/03/15 10:00:00"),
        QStringLiteral("0999-01-01 00:00:00"),
        QStringLiteral("2012-03-15 12:34:56.5"),
        QString(),
    };
    ScopedTestEnv env;
    for (const char* zone : {"Asia/Tokyo", "Europe/Berlin"}) {
        env.set("TZ", QString::fromLatin1(zone));
        tzset();
        LocalFileName::LocalDateCells cells;
        for (const QString& text : texts) {
            // Twice: the second time from what the first learnt about the day.
            EXPECT_EQ(cells.cell(text), LocalFileName::DateCellText(text)) << zone << ' ' << text.toStdString();
            EXPECT_EQ(cells.cell(text), LocalFileName::DateCellText(text)) << zone << ' ' << text.toStdString();
        }
    }
}

TEST(LocalReadMarkTest, NamesInBothStates)
{
    // Both are output arguments and are overwritten by each case below.
    QString path;
    QString name;
    const struct
    {
        const char* from;
        // True asks for the read form, without "_N", and false for the unread form with it.
        bool read;
        const char* to;
    } cases[] = {
        {"/r/20120315123456_0312345678_N.tif", true, "/r/20120315123456_0312345678.tif"},
        {"/r/20120315123456_0312345678.tif", false, "/r/20120315123456_0312345678_N.tif"},
        // Already in the requested state.
        {"/r/20120315123456_0312345678.tif", true, "/r/20120315123456_0312345678.tif"},
        {"/r/20120315123456_0312345678_N.tif", false, "/r/20120315123456_0312345678_N.tif"},
        // Capitals are not the mark and cannot be marked.
        {"/r/20120315123456_0312345678.TIF", false, "/r/20120315123456_0312345678.TIF"},
        {"/r/20120315123456_0312345678_N.TIF", true, "/r/20120315123456_0312345678_N.TIF"},
        // Only the name changes, never the folder.
        {"/x.tif/a_N.tif", true, "/x.tif/a.tif"},
        {"/x.tif/a.tif", false, "/x.tif/a_N.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // The result is true even when the name stays the same, as for a file already in the
        // requested state or one ending in .TIF. Callers have to compare the paths to learn
        // whether a rename is due.
        EXPECT_TRUE(LocalReadMark::GetReadLocalFileName(QString::fromUtf8(c.from), c.read, path, name));
        EXPECT_EQ(path, QString::fromUtf8(c.to));
        // The name handed back must be the last part of the path handed back, because the list
        // shows both.
        EXPECT_EQ(name, path.section(QLatin1Char('/'), -1));
    }
    EXPECT_TRUE(LocalReadMark::IsUnReadLocalFile(QStringLiteral("/r/a_N.tif")));
    EXPECT_FALSE(LocalReadMark::IsUnReadLocalFile(QStringLiteral("/r/a_N.TIF")));
    // Here the mark is in the folder's name, which must not make the file unread.
    EXPECT_FALSE(LocalReadMark::IsUnReadLocalFile(QStringLiteral("/r_N.tif/a.tif")));
}

TEST(LocalReadMarkTest, RenamesAndCounts)
{
    ScopedTestEnv env;
    const QString folder = env.root() + QStringLiteral("/recv");
    const QString unread = makeFile(folder, QStringLiteral("20120315123456_0312345678_N.tif"));
    makeFile(folder, QStringLiteral("20120316123456_0312345678_N.tif"));
    makeFile(folder, QStringLiteral("20120317123456_0312345678.tif"));
    // A folder with a marked name must not be counted; the two unread files alone give 2.
    QDir(folder).mkdir(QStringLiteral("sub_N.tif"));
    EXPECT_EQ(LocalReadMark::GetUnReadLocalFileCount(folder), 2);

    // The steps below work on the renamed file, so the test stops if this fails.
    ASSERT_TRUE(LocalReadMark::SetReadLocalFile(unread, true));
    const QString read = folder + QStringLiteral("/20120315123456_0312345678.tif");
    EXPECT_FALSE(QFile::exists(unread));
    EXPECT_TRUE(QFile::exists(read));
    EXPECT_EQ(LocalReadMark::GetUnReadLocalFileCount(folder), 1);

    // The way back restores the very same name, and with it the count of 2.
    ASSERT_TRUE(LocalReadMark::SetReadLocalFile(read, false));
    EXPECT_TRUE(QFile::exists(unread));
    EXPECT_EQ(LocalReadMark::GetUnReadLocalFileCount(folder), 2);

    // A file of the other name is never replaced; the failure is reported.
    makeFile(folder, QStringLiteral("20120315123456_0312345678.tif"), 5);
    EXPECT_FALSE(LocalReadMark::SetReadLocalFile(unread, true));
    EXPECT_TRUE(QFile::exists(unread));
    // The file in the way has 5 bytes and the marked one 10, so the size shows that it was not
    // replaced.
    EXPECT_EQ(QFileInfo(read).size(), 5);

    // A folder that does not exist counts as empty rather than as an error.
    EXPECT_EQ(LocalReadMark::GetUnReadLocalFileCount(env.root() + QStringLiteral("/none")), 0);
}

TEST(LocalFolderLayoutTest, DerivedFolders)
{
    XmlCls settings;
    // Fixed paths are enough, since the functions tested here only put texts together.
    settings.pstrFaxSendDataFolderName = QStringLiteral("/d/data");
    settings.pstrFaxSendSendWorkFolderName = QStringLiteral("/d/send");
    settings.pstrAutoDownloadFolderName = QStringLiteral("/d/AutoDownload");
    const QString tel = QStringLiteral("0312345678");
    using namespace LocalFolderLayout;
    EXPECT_EQ(AccountFolder(settings, tel), QStringLiteral("/d/data/0312345678"));
    EXPECT_EQ(MakeFolderPass(settings, tel, QStringLiteral("/x")), QStringLiteral("/d/data/0312345678/x"));
    EXPECT_EQ(BackupRecvFaxFolder(settings, tel),
              QStringLiteral("/d/data/0312345678/【自動削除バックアップ】/受信FAX"));
    EXPECT_EQ(WaitingFaxFolder(settings, tel), QStringLiteral("/d/send/temp_adapter/0312345678"));
    // A slash at the end of the setting must give the same path as before, without a doubled
    // slash.
    settings.pstrFaxSendSendWorkFolderName = QStringLiteral("/d/send/");
    EXPECT_EQ(WaitingFaxFolder(settings, tel), QStringLiteral("/d/send/temp_adapter/0312345678"));
    // Each kind of mirror has its own folder below the account's number, so the three kinds do not
    // mix.
    EXPECT_EQ(MirrorFolder(settings, tel, MirrorKind::RecvFax), QStringLiteral("/d/AutoDownload/0312345678/rfax"));
    EXPECT_EQ(MirrorFolder(settings, tel, MirrorKind::SendResult), QStringLiteral("/d/AutoDownload/0312345678/sfax"));
    EXPECT_EQ(MirrorFolder(settings, tel, MirrorKind::Message), QStringLiteral("/d/AutoDownload/0312345678/message"));
    // The work folder takes no settings and ends in a slash, so a file name can be added directly.
    EXPECT_TRUE(WorkFolder().endsWith(QStringLiteral("/tessela/TesselaTemp/")));

    EXPECT_EQ(GetLastNameFromFullPass(QStringLiteral("/a/b/c")), QStringLiteral("c"));
    // The parent path keeps its slash at the end, and the doubled slash is reduced to one. A
    // relative path stays relative.
    EXPECT_EQ(GetLastPathFromFullPass(QStringLiteral("/a//b/c")), QStringLiteral("/a/b/"));
    EXPECT_EQ(GetLastPathFromFullPass(QStringLiteral("a/b")), QStringLiteral("a/"));
    // Tree paths start with the root node's text. It is removed together with the slash after it,
    // which leaves a path relative to the account folder.
    EXPECT_EQ(DelFirstPassFromTvPass(RootNodeText + QStringLiteral("/x/y")), QStringLiteral("x/y"));
    // The root node itself leaves nothing over, so the result is empty.
    EXPECT_EQ(DelFirstPassFromTvPass(RootNodeText), QString());
}

} // namespace
