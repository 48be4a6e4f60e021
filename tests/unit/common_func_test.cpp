/*
 * Pins down the helpers of CommonFuncCls: time differences, date and number checks, waiting, text
 * conversion, sound and window messages. Tests that depend on the current time install a manual
 * clock, so waits take no real time and elapsed times are exact. Where files or folders matter, a
 * scoped environment keeps them in a temporary tree. Most expectations sit in tables of input and
 * result, and a failing row prints its input.
 */
#include "foundation/CommonFuncCls.h"
#include "platform/Sound.h"
#include "platform/WindowMessages.h"
#include "support/ManualClock.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QThread>
#include <gtest/gtest.h>

#include <limits>

using namespace KestrelApp;
using TesselaTest::ManualClock;
using TesselaTest::ScopedTestEnv;

namespace {
const QDateTime kNow(QDate(2026, 12, 1), QTime(10, 0, 0));
} // namespace

TEST(CommonFunc, GetTargetTimeDropsTheFractionAndKnowsOnlyMinutesAndSeconds)
{
    ManualClock clock(kNow);
    CommonFuncCls f;
    // Unit 1 counts minutes, unit 2 seconds, and the other units tried answer 0. For example, 59
    // minutes 59 seconds is 3599000 ms, which gives 59 minutes, and 125999 ms gives 125 seconds.
    // The start 90 seconds ahead gives -1; rounding down would give -2.
    const struct
    {
        qint64 agoMs;
        int unit;
        qint64 expected;
    } cases[] = {
        {59 * 60000 + 59000, 1, 59},
        {60 * 60000, 1, 60},
        {900, 2, 0},
        {1000, 2, 1},
        {125999, 2, 125},
        {3600000, 3, 0},
        {3600000, 0, 0},
        {-90000, 1, -1}, // a start in the future: towards zero as well
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.GetTargetTime(kNow.addMSecs(-c.agoMs), c.unit), c.expected) << c.agoMs << " unit " << c.unit;
    // An invalid start answers 0 instead of a huge difference.
    EXPECT_EQ(f.GetTargetTime(QDateTime(), 1), 0);
}

// With two dates the result is the second minus the first; with one it is that date minus the
// clock's today. 23:59 and 00:01 are two minutes apart yet count as one day, while 23:59:59 on the
// clock's own day counts as 0.
TEST(CommonFunc, GetTargetDaysCountsCalendarDaysNotElapsedTime)
{
    ScopedTestEnv env;
    const QDateTime justAfterMidnight(QDate(2026, 12, 1), QTime(0, 1, 0));
    const QDateTime lastEvening(QDate(2026, 11, 30), QTime(23, 59, 0));
    ManualClock clock(justAfterMidnight);
    CommonFuncCls f;

    EXPECT_EQ(f.GetTargetDays(lastEvening, justAfterMidnight), 1);
    EXPECT_EQ(f.GetTargetDays(justAfterMidnight, lastEvening), -1);
    EXPECT_EQ(f.GetTargetDays(lastEvening), -1);
    EXPECT_EQ(f.GetTargetDays(QDateTime(QDate(2026, 12, 1), QTime(23, 59, 59))), 0);
    EXPECT_EQ(f.GetTargetDays(QDateTime(QDate(2026, 12, 2), QTime(0, 0, 0))), 1);
    EXPECT_EQ(f.GetTargetDays(QDateTime(QDate(2027, 1, 1), QTime(12, 0, 0))), 31);

    // An invalid date answers 0 too, but leaves a log entry naming the method. The log lies in the
    // test's program folder, and its file name carries the manual clock's day, 20261201.
    EXPECT_EQ(f.GetTargetDays(QDateTime()), 0);
    const QString log =
        QString::fromUtf8(TesselaTest::readFile(env.programDir() + QStringLiteral("/TsLog/TsLog_20261201.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("(GetTargetDays)\r\n"))) << log.toStdString();
}

TEST(CommonFunc, UnixToDateTimeIsTheEpochPlusSecondsInLocalTime)
{
    CommonFuncCls f;
    const struct
    {
        qint32 seconds;
        QDateTime utc;
    } cases[] = {
        {0, QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0), Qt::UTC)},
        {1700000000, QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC)},
        {-1, QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {std::numeric_limits<qint32>::max(), QDateTime(QDate(2038, 1, 19), QTime(3, 14, 7), Qt::UTC)},
    };
    // Comparing in UTC keeps the table valid in whatever time zone the tests run; the time spec is
    // checked apart, since equal instants would hide a wrong one. The rows include a second before
    // the epoch and the largest 32-bit value.
    for (const auto& c : cases) {
        const QDateTime value = f.UnixToDateTime(c.seconds);
        EXPECT_EQ(value.timeSpec(), Qt::LocalTime) << c.seconds;
        EXPECT_EQ(value.toUTC(), c.utc) << c.seconds;
    }
}

TEST(CommonFunc, IsNumericAndIsDateTables)
{
    CommonFuncCls f;
    // Spaces around a number are allowed, inside it not. An exponent needs digits, and words such
    // as nan and inf, hexadecimal and full-width digits are refused.
    const struct
    {
        const char* text;
        bool numeric;
    } numbers[] = {
        {"", false},
        {"   ", false},
        {"12", true},
        {" 3.25 ", true},
        {"-7", true},
        {"+7", true},
        {"1,234.5", true},
        {"1.5e3", true},
        {"1e", false},
        {"12a", false},
        {"1.2.3", false},
        {"abc", false},
        {"nan", false},
        {"inf", false},
        {"0x10", false},
        {"0312345678", true},
        {" 20120315123456 ", true},
        {"12 34", false},
        {"１２", false},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(f.IsNumeric(QString::fromUtf8(c.text)), c.numeric) << '"' << c.text << '"';

    // Both separators must be the same, and the day must exist: 29 February passes in 2024 but not
    // in 2025. A time follows after blanks or directly after a T, not after both. A fraction of
    // two digits passes, one of four does not.
    const struct
    {
        const char* text;
        bool date;
    } dates[] = {
        {"", false},
        {"2026/12/01", true},
        {"2026/2/28", true},
        {"2026/02/30", false},
        {"2024/02/29", true},
        {"2025/02/29", false},
        {"2026-12-01 13:45:10", true},
        {"2026/12/1 9:05", true},
        {"2026/12/01 24:00:00", false},
        {"2026/13/01", false},
        {"2026/12-01", false},
        {"2026年12月1日", true},
        {" 2026/12/01 ", true},
        {"12345", false},
        {"abc", false},
        {"2026/12/01T9:05", true},
        {"2026/12/01\t 09:05:30.25", true},
        {"2026/12/01T", false},
        {"2026/12/01 T9:05", false},
        {"2026/12/01 09:05:", false},
        {"2026/12/01 09:05:30.2500", false},
        {"2026/123/4", false},
        {"2026/12/011", false},
        {"20261/2/3", false},
        {"2026年12月1", false},
    };
    for (const auto& c : dates)
        EXPECT_EQ(f.IsDate(QString::fromUtf8(c.text)), c.date) << '"' << c.text << '"';

    EXPECT_EQ(CommonFuncCls::ParseDateTime(QStringLiteral("2026-12-01 13:45:10")),
              QDateTime(QDate(2026, 12, 1), QTime(13, 45, 10)));
    EXPECT_EQ(CommonFuncCls::ParseDateTime(QStringLiteral("2026/12/01")), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    // The fraction is a decimal part of a second, so .25 is 250 ms and not 25. Dots serve as date
    // separators as well.
    EXPECT_EQ(CommonFuncCls::ParseDateTime(QStringLiteral("2026.1.2 3:04:05.25")),
              QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 250)));
}

TEST(CommonFunc, SleepSetWaitsPastTheWholeSecondsInStepsAndHandlesEventsEachStep)
{
    ManualClock clock(kNow);
    CommonFuncCls f;
    int pumps = 0;
    clock.onProcessEvents = [&] { ++pumps; };
    bool queuedRan = false;
    // A queued call runs only when Qt's event queue is really dispatched, which counting the
    // hook's calls alone would not prove.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { queuedRan = true; }, Qt::QueuedConnection);

    f.SleepSet(20);

    // The wait ends once the elapsed whole seconds exceed 20, so at 21 seconds: 210 steps of 100
    // ms. One step more is tolerated.
    const qint64 waited = kNow.msecsTo(clock.now());
    EXPECT_GE(waited, 21000);
    EXPECT_LE(waited, 21100);
    EXPECT_EQ(clock.sleptMilliseconds(), 100LL * clock.sleepCalls());
    EXPECT_EQ(pumps, clock.sleepCalls());
    EXPECT_TRUE(queuedRan) << "window events are handled during the wait";

    // Another handler may move time on during the wait; the wait still ends once the seconds are over.
    clock.resetCounts();
    const QDateTime start = clock.now();
    // Each step now moves time on by 5100 ms. Four steps make 20400 ms, still 20 whole seconds;
    // the fifth reaches 25500 ms and ends the wait.
    clock.onProcessEvents = [&] { clock.advance(5000); };
    f.SleepSet(20);
    EXPECT_GT(start.msecsTo(clock.now()) / 1000, 20);
    EXPECT_LE(clock.sleepCalls(), 5);
}

TEST(CommonFunc, StringConversions)
{
    CommonFuncCls f;
    const QByteArray bytes = f.StringToChar(QStringLiteral("テストA"));
    // Code page 932 takes two bytes for each of the three kana. The literal is split because A is
    // a hex digit and would otherwise be read as part of the last escape.
    EXPECT_EQ(bytes, QByteArray("\x83\x65\x83\x58\x83\x67"
                                "A"));
    EXPECT_EQ(bytes.constData()[bytes.size()], '\0');
    // A character outside the code page becomes one question mark, although it takes two UTF-16
    // units in the QString.
    EXPECT_EQ(f.StringToChar(QStringLiteral("😀")), QByteArray("?"));
    EXPECT_EQ(f.StringToWChar(QStringLiteral("日本A")), std::u16string(u"日本A"));
}

namespace {
// Installs itself as the sound player and notes what is asked for. The destructor leaves no player
// installed, so two of these must not overlap.
class RecordingPlayer final : public Platform::SoundPlayer
{
public:
    RecordingPlayer() { install(this); }
    ~RecordingPlayer() override { install(nullptr); }
    void playWave(const QString& path) override { played.append(path); }
    void beep() override { ++beeps; }
    QStringList played;
    int beeps = 0;
};
} // namespace

TEST(CommonFunc, SoundGoesToTheInstalledPlayerAndTheSoundFolderIsFound)
{
    ScopedTestEnv env;
    RecordingPlayer player;
    CommonFuncCls f;
    // The path goes in as code page bytes and must reach the player as the same text, Japanese
    // characters included.
    f.PlayWaveSound(f.StringToChar(QStringLiteral("/音/着信.wav")));
    f.PlayBeep();
    EXPECT_EQ(player.played, QStringList{QStringLiteral("/音/着信.wav")});
    EXPECT_EQ(player.beeps, 1);

    // Checked before the sound folder exists: the answer is then the desktop of the test's home.
    // Once the program folder has a sound folder, that one wins.
    EXPECT_EQ(QDir::cleanPath(f.GetSoundPath()), QDir::cleanPath(env.home() + QStringLiteral("/Desktop")));
    ASSERT_TRUE(QDir().mkpath(env.programDir() + QStringLiteral("/sound")));
    EXPECT_EQ(QDir::cleanPath(f.GetSoundPath()), QDir::cleanPath(env.programDir() + QStringLiteral("/sound")));
}

TEST(CommonFunc, MsSendMessagePostsAndAnswersZeroForAMissingWindow)
{
    ScopedTestEnv env;
    Platform::MessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.open());
    quint32 got = 0;
    QObject::connect(&endpoint, &Platform::MessageEndpoint::messageReceived,
                     [&](quint32 message, quint32, qint32) { got = message; });
    CommonFuncCls f;
    EXPECT_EQ(f.MsSendMessage(endpoint.handle(), 0xC123, 1, 2), 1);
    // The receiver shares this thread, so nothing arrives until events are processed below.
    EXPECT_EQ(got, 0u) << "posting does not wait for the message to be handled";
    // Waits in real time, at most 500 rounds with 10 ms of sleep each, and stops as soon as the
    // message arrives.
    for (int i = 0; i < 500 && got == 0; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(got, 0xC123u);

    // The handle is read before closing, so that the call below addresses a window that did exist.
    const quint32 gone = endpoint.handle();
    endpoint.close();
    EXPECT_EQ(f.MsSendMessage(gone, 0xC123, 1, 2), 0);
    EXPECT_EQ(f.MsSendMessage(0, 0xC123, 1, 2), 0);
}
