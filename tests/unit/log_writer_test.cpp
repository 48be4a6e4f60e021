/*
 * Writes log lines through CommonFuncCls and compares what arrives in real files below the program
 * folder of a ScopedTestEnv. The ManualClock supplies the date and time, which decide the file's
 * name, the stamp on the line and which old files are cleaned up. The environment and the clock
 * therefore have to stand before the first line is logged. Later tests move, link or replace the
 * day's file between lines, since the writer keeps it open from one call to the next.
 */
#include "foundation/CommonFuncCls.h"
#include "support/ManualClock.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp;
using TesselaTest::ManualClock;
using TesselaTest::ScopedTestEnv;

namespace {

// The day is written as year, month and day without separators: 5 March 2026 gives
// TsLog/TsLog_20260305.txt.
QString logPath(const ScopedTestEnv& env, const char* day)
{
    return env.programDir() + QStringLiteral("/TsLog/TsLog_") + QLatin1String(day) + QStringLiteral(".txt");
}

// The time is set after the content, because writing would move it to the present again. A failed
// ASSERT leaves this helper only; the calling test goes on.
void touch(const QString& path, const QDateTime& when)
{
    TesselaTest::writeFile(path, "x");
    // setFileTime works on an open file only.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

TEST(LogWriter, LinesWithAndWithoutNumberAreWrittenToTheByte)
{
    ScopedTestEnv env;
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    CommonFuncCls f;
    f.OutPutLog(QString(), QStringLiteral("KestrelApp::Form1::HttpLogin"), QStringLiteral("▽Start"), true);
    f.OutPutLog(QStringLiteral("0312345678"), QStringLiteral("Login"), QStringLiteral("a\nb"), false);

    // True gives the mark ○ and false ●. Without a number its column is filled with blanks. The
    // line feed inside the message is written as a backslash and "n", so the entry stays on one
    // line.
    const QByteArray expected =
        QStringLiteral("2026/03/05 07:08:09             ○▽Start(KestrelApp::Form1::HttpLogin)\r\n"
                       "2026/03/05 07:08:09 0312345678 ●a\\nb(Login)\r\n")
            .toUtf8();
    EXPECT_EQ(TesselaTest::readFile(logPath(env, "20260305")), expected);
}

TEST(LogWriter, DebugLinesOnlyAtLevelOne)
{
    ScopedTestEnv env;
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    CommonFuncCls f;
    // 0 and 2 lie on either side of 1: the level has to be equal to 1, not merely reach or stay
    // below it.
    f.OutPutDebugLog(QString(), QStringLiteral("f"), QStringLiteral("zero"), true, 0);
    f.OutPutDebugLog(QString(), QStringLiteral("f"), QStringLiteral("two"), true, 2);
    f.OutPutDebugLog(QString(), QStringLiteral("f"), QStringLiteral("one"), true, 1);
    const QString text = QString::fromUtf8(TesselaTest::readFile(logPath(env, "20260305")));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("○one(f)")));
}

TEST(LogWriter, FirstLineOfTheDayCleansUpOldFilesAndTheLegacyLog)
{
    ScopedTestEnv env;
    const QDateTime now(QDate(2026, 3, 31), QTime(0, 0, 5));
    ManualClock clock(now);
    const QString dir = env.programDir() + QStringLiteral("/TsLog/");
    // The limit lies between these two: 31 days old goes, 30 days old stays.
    touch(dir + QStringLiteral("TsLog_20260229.txt"), now.addDays(-31));
    touch(dir + QStringLiteral("TsLog_20260301.txt"), now.addDays(-30));
    // This name holds no date, so its age can come from the modification time alone.
    touch(dir + QStringLiteral("other.txt"), now.addDays(-45));
    // Brand new, and still removed: the old single log goes whatever its age.
    touch(env.programDir() + QStringLiteral("/TsLog.txt"), now);

    CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QStringLiteral("m"), true);

    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("TsLog_20260229.txt")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("TsLog_20260301.txt")));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("other.txt")));
    EXPECT_FALSE(QFile::exists(env.programDir() + QStringLiteral("/TsLog.txt")));
    EXPECT_TRUE(QFile::exists(logPath(env, "20260331")));

    // Later lines of the same day leave everything else alone.
    touch(dir + QStringLiteral("old.txt"), now.addDays(-60));
    // old.txt is well past the 30 days, so it survives only because the clean-up is not repeated
    // for the second line.
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QStringLiteral("m"), true);
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("old.txt")));
}

TEST(LogWriter, UnwritableFolderLosesTheLineQuietly)
{
    ScopedTestEnv env;
    ManualClock clock;
    // A plain file where the log folder should be: nothing can be written, nothing is raised.
    TesselaTest::writeFile(env.programDir() + QStringLiteral("/TsLog"), "not a folder");
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QStringLiteral("m"), true);
    // The file in the way is neither deleted nor turned into a folder.
    EXPECT_TRUE(QFileInfo(env.programDir() + QStringLiteral("/TsLog")).isFile());
}

TEST(LogWriter, TextFromOutsideStaysOnItsOwnLine)
{
    ScopedTestEnv env;
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    // An upload answer's "msg" that tries to forge a line of its own, and other control characters.
    const QString forged = QStringLiteral("OK\r\n2026/03/05 07:08:09             ○▲End(KestrelApp::Form1::X)");
    // The number, the source and the message each carry a line break, since all three end up in
    // the line.
    CommonFuncCls().OutPutLog(QStringLiteral("03\n12"), QStringLiteral("webuploadCovCls::Up\rload"),
                              forged + QStringLiteral("\t\x1b[31m\x7f\u0085\u2028end"), false);

    const QByteArray text = TesselaTest::readFile(logPath(env, "20260305"));
    // The one CR and the one LF found are those of the line's own ending.
    EXPECT_EQ(text.count("\r\n"), 1);
    EXPECT_EQ(text.count('\n'), 1);
    EXPECT_EQ(text.count('\r'), 1);
    EXPECT_EQ(QString::fromUtf8(text),
              QStringLiteral("2026/03/05 07:08:09 03\\n12 ●OK\\r\\n2026/03/05 07:08:09             ○▲End("
                             "KestrelApp::Form1::X)\\t\\x1b[31m\\x7f\\x85\\u2028end(webuploadCovCls::Up\\rload)\r\n"));
}

TEST(LogWriter, APlantedLinkIsNotWrittenThrough)
{
    ScopedTestEnv env;
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    const QString victim = env.root() + QStringLiteral("/victim.txt");
    ASSERT_TRUE(TesselaTest::writeFile(victim, "untouched\n"));
    ASSERT_TRUE(QDir().mkpath(env.programDir() + QStringLiteral("/TsLog")));
    ASSERT_TRUE(QFile::link(victim, logPath(env, "20260305")));

    CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QStringLiteral("m"), true);

    EXPECT_EQ(TesselaTest::readFile(victim), QByteArray("untouched\n"));
    // The link is not replaced by a file either, so this line is not kept.
    EXPECT_TRUE(QFileInfo(logPath(env, "20260305")).isSymLink());
}

TEST(LogWriter, NewLogFilesAndTheirFolderAreTheUsersAlone)
{
    ScopedTestEnv env;
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QStringLiteral("m"), true);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(logPath(env, "20260305")).constData(), &info), 0);
    // The mask drops the file type, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(env.programDir() + QStringLiteral("/TsLog")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(LogWriter, TheCleanUpLeavesOtherUsersFilesAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a file to another user needs root";
    ScopedTestEnv env;
    const QDateTime now(QDate(2026, 3, 31), QTime(0, 0, 5));
    ManualClock clock(now);
    const QString dir = env.programDir() + QStringLiteral("/TsLog/");
    // Both files are far beyond the 30 days, so the owner alone makes the difference. Changing the
    // owner does not alter the modification time.
    touch(dir + QStringLiteral("TsLog_20260101.txt"), now.addDays(-89));
    touch(dir + QStringLiteral("TsLog_20260102.txt"), now.addDays(-88));
    ASSERT_EQ(::chown(QFile::encodeName(dir + QStringLiteral("TsLog_20260102.txt")).constData(), 65534, 65534), 0);

    CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QStringLiteral("m"), true);

    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("TsLog_20260101.txt")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("TsLog_20260102.txt")));
}

TEST(LogWriter, TheFileHeldOpenIsLeftOnceItIsNoLongerTheOneAtItsPath)
{
    ScopedTestEnv env;
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 58)));
    const QString today = logPath(env, "20260305");
    // Each line comes from a new CommonFuncCls, so the results cannot rest on anything kept in one
    // object.
    const auto log = [](const char* message) {
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QString::fromLatin1(message), true);
    };
    const auto lines = [](const QString& path) { return TesselaTest::readFile(path).count("\r\n"); };

    log("a");
    const QString moved = env.root() + QStringLiteral("/moved.txt");
    // A renamed file stays the same file to whoever has it open. Without a look at the path, "b"
    // would follow "a" into moved.txt.
    ASSERT_TRUE(QFile::rename(today, moved));
    log("b");
    EXPECT_EQ(lines(moved), 1);
    EXPECT_EQ(lines(today), 1);
    EXPECT_TRUE(TesselaTest::readFile(today).contains("○b(f)"));

    // Replaced by a link: the next line neither follows it nor goes on into the file held open.
    const QString victim = env.root() + QStringLiteral("/victim.txt");
    ASSERT_TRUE(TesselaTest::writeFile(victim, "untouched\n"));
    const QString held = env.root() + QStringLiteral("/held.txt");
    ASSERT_TRUE(QFile::rename(today, held));
    ASSERT_TRUE(QFile::link(victim, today));
    log("c");
    EXPECT_EQ(TesselaTest::readFile(victim), QByteArray("untouched\n"));
    // Only "b" is in there; "c" went neither into the held file nor through the link.
    EXPECT_EQ(lines(held), 1);

    // Removes the link, not its target. With the path free again, "d" gets a new file.
    ASSERT_TRUE(QFile::remove(today));
    log("d");
    EXPECT_TRUE(TesselaTest::readFile(today).contains("○d(f)"));

    // Five seconds after 23:59:58 it is 00:00:03 on the next day, so "e" opens a new file and the
    // old one keeps its single line "d".
    clock.advance(5000);
    log("e");
    EXPECT_EQ(lines(today), 1);
    EXPECT_EQ(TesselaTest::readFile(logPath(env, "20260306")),
              QStringLiteral("2026/03/06 00:00:03             ○e(f)\r\n").toUtf8());
}

TEST(LogWriter, AnotherProgramFolderGetsAFileOfItsOwn)
{
    // One clock serves both environments, so the file name is the same and only the folder
    // differs.
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    ScopedTestEnv first;
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QStringLiteral("one"), true);
    {
        // The first file is still in its place, open; the line still belongs in the new folder.
        ScopedTestEnv second;
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QStringLiteral("two"), true);
        EXPECT_TRUE(TesselaTest::readFile(logPath(second, "20260305")).contains("○two(f)"));
    }
    // With the inner environment gone, the first folder counts again. Its file gains "three" after
    // "one", which makes the two lines.
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("f"), QStringLiteral("three"), true);
    const QByteArray text = TesselaTest::readFile(logPath(first, "20260305"));
    EXPECT_EQ(text.count("\r\n"), 2);
    EXPECT_FALSE(text.contains("○two(f)"));
}
