/*
 * Starts real processes and checks how they are found by name, how detached programs differ from
 * watched children, and how a child's end is reported. Most tests run a copy of sleep or a short
 * shell command, wait until it shows up under its own name, examine it through the process
 * functions or /proc, and then end it with a signal. The waiting matters because a new process
 * carries the test program's name until its exec. Finding processes of another user needs root and
 * setpriv, and that test is skipped without them.
 */
#include "platform/Processes.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace KestrelApp::Platform;
using TesselaTest::ScopedTestEnv;

namespace {

// A copy of sleep under a name no other process on this machine has, in a folder anybody may enter.
class UniqueSleeper
{
public:
    // QTemporaryDir makes a folder only its owner may enter, so it is opened to 0755 for the test
    // that runs the copy as another user. The name is "tsl" and eight digits padded with zeros,
    // for example tsl00000042. Those 11 characters stay below the 15 the kernel keeps, so it is
    // never cut. Check ok before using program.
    UniqueSleeper()
    {
        m_dir.setAutoRemove(true);
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        name = QStringLiteral("tsl%1").arg(QRandomGenerator::global()->bounded(100000000u), 8, 10, QLatin1Char('0'));
        program = m_dir.path() + QLatin1Char('/') + name;
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        // QFile::copy takes the permissions along, so the copy can be executed at once.
        ok = !sleep.isEmpty() && QFile::copy(sleep, program);
    }
    QString name;
    QString program;
    bool ok = false;

private:
    QTemporaryDir m_dir;
};

// Asks before it looks at the limit, so a condition that already holds succeeds without sleeping.
// Only the 10 ms pauses are counted; time spent inside done comes on top of timeoutMs.
template <typename Pred> bool waitFor(Pred done, int timeoutMs = 10000)
{
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The kernel ends each argument with a zero byte, the last one included, which is why the expected
// text below ends in one.
QByteArray commandLine(qint64 pid)
{
    return TesselaTest::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
}

} // namespace

TEST(Processes, AStartedProgramIsFoundByItsNameUntilItEnds)
{
    UniqueSleeper sleeper;
    ASSERT_TRUE(sleeper.ok);
    EXPECT_FALSE(isProcessRunning(sleeper.name));
    EXPECT_EQ(countProcesses(sleeper.name), 0);

    qint64 first = 0;
    qint64 second = 0;
    ASSERT_TRUE(startDetached(sleeper.program, {QStringLiteral("30")}, QString(), &first));
    ASSERT_TRUE(startDetached(sleeper.program, {QStringLiteral("31")}, QString(), &second));
    // Starting returns before both copies are sure to have passed their exec, so the count may lag
    // for a moment.
    ASSERT_TRUE(waitFor([&] { return countProcesses(sleeper.name) == 2; }));
    EXPECT_TRUE(isProcessRunning(sleeper.name));
    QList<qint64> pids = findProcesses(sleeper.name);
    // Neither the order of the result nor that of the two process numbers is fixed, so both lists
    // are sorted before comparing.
    std::sort(pids.begin(), pids.end());
    QList<qint64> expected{first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pids, expected);
    EXPECT_EQ(commandLine(first), sleeper.program.toUtf8() + '\0' + "30" + '\0');
    // Names are compared whole, not as prefixes.
    EXPECT_FALSE(isProcessRunning(sleeper.name.left(sleeper.name.size() - 1)));

    ::kill(static_cast<pid_t>(first), SIGKILL);
    // A killed process may stay listed for a moment, so the look-up is repeated until only the
    // second one is left.
    EXPECT_TRUE(waitFor([&] { return findProcesses(sleeper.name) == QList<qint64>{second}; }));
    ::kill(static_cast<pid_t>(second), SIGKILL);
    EXPECT_TRUE(waitFor([&] { return !isProcessRunning(sleeper.name); }));
}

TEST(Processes, ADetachedProgramOutlivesItsStarterAndGetsItsWorkingFolder)
{
    ScopedTestEnv env;
    qint64 pid = 0;
    // The shell replaces itself with sleep through exec, so the reported process number stays
    // valid and the kill below ends the sleep itself.
    ASSERT_TRUE(startDetached(QStringLiteral("sh"),
                              {QStringLiteral("-c"), QStringLiteral("pwd > where; exec sleep 30")}, env.programDir(),
                              &pid));
    // The redirection creates the file before pwd writes to it. Waiting for a size above 0 avoids
    // reading it while still empty.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(env.programDir() + QStringLiteral("/where")).size() > 0; }));
    EXPECT_EQ(TesselaTest::readFile(env.programDir() + QStringLiteral("/where")).trimmed(),
              QFileInfo(env.programDir()).canonicalFilePath().toUtf8());
    // Not our child: nothing of ours has to collect it.
    const QByteArray stat = TesselaTest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The program name stands in parentheses and may itself hold blanks or a closing one, so
    // splitting starts after the last of them. From "7 (sh) S 1 7" this leaves "S 1 7", where
    // field 1 is the parent's number.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    ASSERT_GT(fields.size(), 1);
    EXPECT_NE(fields[1].toLongLong(), static_cast<qint64>(::getpid()));
    ::kill(static_cast<pid_t>(pid), SIGKILL);

    EXPECT_FALSE(startDetached(env.programDir() + QStringLiteral("/no-such-program")));
    EXPECT_FALSE(startDetached(QString()));
}

// The kernel keeps 15 characters of a process name. The full name and its first 15 characters must
// both find this process, while an empty name finds nothing.
TEST(Processes, TheCallerCanLeaveItselfOutAndLongNamesMatchAsTheKernelKeepsThem)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_GT(self.size(), 15) << "this test needs an executable name longer than the kernel keeps";
    const qint64 me = static_cast<qint64>(::getpid());
    EXPECT_TRUE(findProcesses(self).contains(me));
    EXPECT_TRUE(findProcesses(self.left(15)).contains(me));
    // With both switches set, the calling process is left out of the result.
    EXPECT_FALSE(findProcesses(self, ProcessQuery{true, true}).contains(me));
    EXPECT_TRUE(findProcesses(QString()).isEmpty());
}

TEST(Processes, OnlyTheUsersOwnProcessesCountUnlessAskedOtherwise)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a process as another user needs root";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv is missing";
    UniqueSleeper sleeper;
    ASSERT_TRUE(sleeper.ok);
    QProcess other;
    // setpriv changes the user and then executes the sleeper in its own place, so other.kill()
    // reaches the sleeper.
    other.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), sleeper.program, QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted(10000));
    // The unrestricted query first proves that the process is there. The default query's no then
    // comes from the owner and not from a slow start.
    ASSERT_TRUE(waitFor([&] { return isProcessRunning(sleeper.name, ProcessQuery{false, false}); }));
    EXPECT_FALSE(isProcessRunning(sleeper.name));
    other.kill();
    other.waitForFinished(10000);
}

// A watched child: how it ended is seen, its input is never ours, and one that cannot be started says why.
TEST(Processes, AWatchedChildTellsHowItEndedAndReadsNothingOfOurs)
{
    // Asks up to 500 times with 10 ms between, about 5 seconds. A child that hangs gives Running,
    // which none of the cases expects.
    const auto finish = [](qint64 pid, int& status) {
        ChildState state = ChildState::Running;
        for (int i = 0; i < 500 && state == ChildState::Running; ++i) {
            state = childState(pid, &status);
            if (state == ChildState::Running)
                QThread::msleep(10);
        }
        return state;
    };
    // A normal end gives the exit code and an end by signal the negated signal number, so SIGTERM
    // gives -15. Only 0 counts as Ended; the rest is Failed.
    const struct
    {
        QStringList command;
        ChildState state;
        int status;
    } cases[] = {
        {{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exit 0")}, ChildState::Ended, 0},
        {{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exit 3")}, ChildState::Failed, 3},
        {{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("kill -TERM $$")}, ChildState::Failed, -SIGTERM},
        // Its input is /dev/null: a read ends at once instead of waiting on our terminal or pipe.
        {{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("read x; exit $?")}, ChildState::Failed, 1},
        // No shell between: the argument is one word with its blanks and quotes.
        {{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("[ \"$0\" = 'a \"b\" ;c' ]"),
          QStringLiteral("a \"b\" ;c")},
         ChildState::Ended,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.join(QLatin1Char(' ')).toStdString());
        QString error;
        const qint64 pid = startChild(c.command, &error);
        ASSERT_GT(pid, 0) << error.toStdString();
        // None of the cases expects 99, so a status that was never filled in shows up.
        int status = 99;
        EXPECT_EQ(finish(pid, status), c.state);
        EXPECT_EQ(status, c.status);
    }

    QString error;
    // A missing program is reported by startChild itself with -1 and a message, not later through
    // childState.
    EXPECT_EQ(startChild({QStringLiteral("/nonexistent/browser"), QStringLiteral("x")}, &error), -1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(startChild({}, &error), -1);

    // A child still running is left to go on; it is not ended with the watch.
    UniqueSleeper sleeper;
    ASSERT_TRUE(sleeper.ok);
    const qint64 pid = startChild({sleeper.program, QStringLiteral("30")}, &error);
    ASSERT_GT(pid, 0) << error.toStdString();
    // Until its exec the child still carries our name.
    ASSERT_TRUE(waitFor([&] { return isProcessRunning(sleeper.name); }));
    EXPECT_EQ(childState(pid), ChildState::Running);
    // Releasing gives up the watch only. The process must still be found afterwards, and the test
    // ends it itself.
    releaseChild(pid);
    EXPECT_TRUE(isProcessRunning(sleeper.name));
    ::kill(static_cast<pid_t>(pid), SIGTERM);
}
