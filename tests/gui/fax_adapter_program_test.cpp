// The adapter as a program: its version record, its modem driver, whether one runs, starting it, and the
// line number in the received-fax label.
#include "FerroxSimFixture.h"

#include "fax/AdapterLineNumber.h"
#include "fax/AdapterProgram.h"
#include "foundation/RegCls.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace KestrelApp;
using namespace TesselaTest;

// The simulated adapter is read first, then one scratch file is rewritten for each case, and last
// a path with no file, which must give found as false.
TEST(AdapterProgramTest, ReadsTheVersionRecordOfTheProgramFile)
{
    ScopedTestEnv env;
    const auto sim = AdapterProgram::ReadFileVersion(ferroxSimProgram());
    EXPECT_TRUE(sim.found);
    EXPECT_EQ(sim.major, 1);

    struct Case
    {
        QByteArray content;
        bool found;
        int major, minor, build, revision;
    };
    // A record beyond the first piece read, and one across its boundary.
    const QByteArray far(1 << 20, 'x');
    // The third record starts exactly at byte 1048576. The fourth starts five bytes earlier, so
    // "FileV" lies before that mark and "ersion: 4, 0, 0, 9" after it. QByteArrayLiteral keeps the
    // zero byte inside the second case, where a plain C string would end.
    const Case cases[] = {
        {"#!/bin/sh\n# FileVersion: 2, 3, 4, 5\n", true, 2, 3, 4, 5},
        {QByteArrayLiteral("FileVersion: \0FileVersion: 7.0.1.2"), true, 7, 0, 1, 2}, // the first record that reads wins
        {far + "FileVersion: 3, 1, 0, 0", true, 3, 1, 0, 0},
        {far.left((1 << 20) - 5) + "FileVersion: 4, 0, 0, 9", true, 4, 0, 0, 9},
        {"FileVersion: one, two", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QString path = QDir(env.root()).filePath(QStringLiteral("prog"));
        ASSERT_TRUE(writeFile(path, c.content));
        const auto v = AdapterProgram::ReadFileVersion(path);
        EXPECT_EQ(v.found, c.found) << c.content.right(40).toStdString();
        // All four numbers are compared at once. They count for the failing cases too: a record
        // that does not read must leave zeros, not part of a version.
        EXPECT_EQ(std::tie(v.major, v.minor, v.build, v.revision), std::tie(c.major, c.minor, c.build, c.revision))
            << c.content.right(40).toStdString();
    }
    EXPECT_FALSE(AdapterProgram::ReadFileVersion(QDir(env.root()).filePath(QStringLiteral("missing"))).found);
}

TEST(AdapterProgramTest, FindsTheModemDriverByAnyOfItsEntries)
{
    ScriptedMessageBox boxes;
    // Every kind named here, "uninstall" included, is passed to --install-driver and must be
    // enough on its own for the driver to be found. The pass that skips the install expects no
    // driver.
    for (const char* kind : {"", "uninstall", "voice-modem", "modem"}) {
        // A fresh environment for each pass keeps an entry written by an earlier kind from
        // answering for the next one.
        ScopedTestEnv env;
        if (*kind) {
            ASSERT_EQ(QProcess::execute(ferroxSimProgram(), {QStringLiteral("--install-driver"), QLatin1String(kind)}),
                      0);
        }
        RegCls registry;
        EXPECT_EQ(AdapterProgram::DriverPresent(registry), *kind != '\0') << kind;
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(AdapterProgramTest, CountsOnlyAnAdapterThatSharesOurRuntimeFolder)
{
    ScopedTestEnv env;
    EXPECT_FALSE(AdapterProgram::IsRunning());
    ASSERT_TRUE(installFerroxSim(env.programDir()));
    QString error;
    ASSERT_EQ(AdapterProgram::Start(AdapterProgram::DefaultProgramPath(), error), AdapterProgram::StartResult::Started)
        << error.toStdString();
    // Started only tells that the process was launched, so the test waits until the simulator has
    // reported its state before reading the arguments from it.
    ASSERT_TRUE(waitUntil([] { return !ferroxState().isEmpty(); }));
    EXPECT_EQ(ferroxState().value(QStringLiteral("arguments")).toVariant().toStringList(),
              QStringList{QStringLiteral("/r")});
    EXPECT_TRUE(AdapterProgram::IsRunning());
    {
        // Another session's adapter cannot receive our messages: it does not count.
        ScopedTestEnv other;
        EXPECT_FALSE(AdapterProgram::IsRunning());
    }
    stopFerroxSim();
    // The end of the process is polled for, as it may still be listed for a moment after the stop.
    EXPECT_TRUE(waitUntil([] { return !AdapterProgram::IsRunning(); }));
}

// Two forked children play the adapter and the client, both as user 65534, and the client's exit
// code carries the answer back to the test. The parent stays root, so it can end both of them.
TEST(AdapterProgramTest, AnAdapterWhoseEnvironmentCannotBeReadIsNotOurs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running the two sides as another user needs root";
    ScopedTestEnv env;
    // A "ferrox" of the user that may not be inspected (as after a change of user): its environment is closed.
    const pid_t adapter = ::fork();
    ASSERT_GE(adapter, 0);
    if (adapter == 0) {
        ::prctl(PR_SET_NAME, "ferrox", 0, 0, 0);
        // The group is changed first, because after setuid the process no longer has the right to
        // do so. The dumpable flag is cleared after the change of user, which can itself reset it;
        // with the flag at 0 Linux gives the process's environ file to root, out of reach of other
        // processes of user 65534.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        ::sleep(30);
        ::_exit(0);
    }
    const QString environ = QStringLiteral("/proc/%1/environ").arg(adapter);
    ASSERT_TRUE(waitUntil([&] {
        struct stat info;
        return ::stat(QFile::encodeName(environ).constData(), &info) == 0 && info.st_uid == 0 &&
               readFile(QStringLiteral("/proc/%1/comm").arg(adapter)).startsWith("ferrox");
    }));
    // The client, as the same user, looks for its adapter.
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        // Exit code 2 means the user could not be changed, 1 that an adapter was found and 0 that
        // none was. _exit skips the exit handlers and buffers copied from the test process.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(AdapterProgram::IsRunning() ? 1 : 0);
    }
    int status = -1;
    // WNOHANG makes waitpid return at once while the client still runs, so a client that hangs
    // ends in a timeout instead of blocking the test.
    const bool ended = waitUntil([&] { return ::waitpid(client, &status, WNOHANG) == client; });
    if (!ended) {
        ::kill(client, SIGKILL);
        ::waitpid(client, nullptr, 0);
    }
    ::kill(adapter, SIGKILL);
    ::waitpid(adapter, nullptr, 0);
    // The checks wait until both children are killed and reaped, since a failed ASSERT returns at
    // once and would leave the adapter sleeping.
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a stranger's process was taken for our adapter";
}

TEST(AdapterProgramTest, TellsWhyTheProgramDidNotStart)
{
    ScopedTestEnv env;
    QString error;
    const QString path = QDir(env.programDir()).filePath(QStringLiteral("ferrox"));
    EXPECT_EQ(AdapterProgram::Start(path, error), AdapterProgram::StartResult::NotFound);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(writeFile(path, "#!/bin/sh\n"));
    // The file now exists but has no execute bit, which stops even root from running it, so the
    // result changes from NotFound to AccessDenied.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Emptied so that the text checked below can only come from the second attempt.
    error.clear();
    EXPECT_EQ(AdapterProgram::Start(path, error), AdapterProgram::StartResult::AccessDenied);
    EXPECT_FALSE(error.isEmpty());
}

TEST(AdapterLineNumberTest, PutsTheNumberBeforeTheCount)
{
    // The label is kept from its "(" onwards and the number replaces what stands before it:
    // "0299990000(12)" with "0311112222" gives "0311112222(12)". Without a "(" the whole label is
    // replaced.
    const struct
    {
        const char* label;
        const char* number;
        const char* expected;
    } cases[] = {
        {"受信FAX(3)", "0299990000", "0299990000(3)"},
        {"0299990000(12)", "0311112222", "0311112222(12)"},
        {"受信FAX(3)", "受信FAX", "受信FAX(3)"},
        {"受信FAX", "0299990000", "0299990000"},
        {"(3)", "0299990000", "0299990000"}, // a "(" in first place is no count
        {"", "受信FAX", "受信FAX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdapterLineNumber::LocalRecvFaxLabel(QString::fromUtf8(c.label), QString::fromUtf8(c.number)),
                  QString::fromUtf8(c.expected))
            << c.label;
}
