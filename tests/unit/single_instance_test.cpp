#include "platform/SingleInstance.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using KestrelApp::Platform::SingleInstance;
using TesselaTest::ScopedTestEnv;

// This executable also plays a second instance: started with TESSELA_TEST_PEER set, it runs that part and
// exits before any test runs.
namespace {

constexpr char kPeerVar[] = "TESSELA_TEST_PEER";

// "try": exit code 0 when the mutex could be taken, 1 when not. "hold": take it, say "held", keep it until
// standard input closes.
int runPeer(const QByteArray& mode)
{
    SingleInstance mutex;
    const bool acquired = mutex.tryAcquire();
    if (mode == "try")
        return acquired ? 0 : 1;
    if (!acquired)
        return 2;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

const bool g_ranAsPeer = [] {
    const QByteArray mode = qgetenv(kPeerVar);
    if (mode.isEmpty())
        return false;
    static int argc = 1;
    static char name[] = "instance-peer";
    static char* argv[] = {name, nullptr};
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        code = runPeer(mode);
    }
    std::exit(code);
}();

void startPeer(QProcess& peer, const char* mode)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kPeerVar), QLatin1String(mode));
    peer.setProcessEnvironment(environment);
    peer.start(QCoreApplication::applicationFilePath(), QStringList());
}

// The exit code of a second instance that tries to take the mutex; -1 when it did not run.
int secondInstanceTries()
{
    QProcess peer;
    startPeer(peer, "try");
    if (!peer.waitForFinished(20000) || peer.exitStatus() != QProcess::NormalExit)
        return -1;
    return peer.exitCode();
}

bool startHolder(QProcess& peer)
{
    startPeer(peer, "hold");
    return peer.waitForReadyRead(20000) && peer.readLine().trimmed() == "held";
}

} // namespace

TEST(SingleInstance, OnlyOneProcessHoldsTheMutex)
{
    ScopedTestEnv env;
    SingleInstance mutex;
    EXPECT_EQ(mutex.lockFilePath(), env.runtimeDir() + QStringLiteral("/Tessela_alesseT.lock"));
    ASSERT_TRUE(mutex.tryAcquire());
    EXPECT_TRUE(mutex.isHeld());
    EXPECT_TRUE(mutex.tryAcquire()) << "asking again while holding it";
    EXPECT_TRUE(QFile::exists(mutex.lockFilePath()));

    EXPECT_EQ(secondInstanceTries(), 1);
    SingleInstance sameProcess;
    EXPECT_FALSE(sameProcess.tryAcquire());

    mutex.release();
    EXPECT_FALSE(mutex.isHeld());
    EXPECT_EQ(secondInstanceTries(), 0);
    EXPECT_TRUE(sameProcess.tryAcquire());
}

TEST(SingleInstance, AnOtherProcessHoldingTheMutexKeepsItHoweverOldTheLock)
{
    ScopedTestEnv env;
    QProcess holder;
    ASSERT_TRUE(startHolder(holder));
    SingleInstance mutex;
    EXPECT_FALSE(mutex.tryAcquire());

    // A program runs for days: the age of its lock must not make it stale.
    QFile lock(mutex.lockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    lock.close();
    EXPECT_FALSE(mutex.tryAcquire());

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_TRUE(mutex.tryAcquire()) << "released by its holder at exit";
}

TEST(SingleInstance, TheLockOfAProcessThatDiedIsTakenOver)
{
    ScopedTestEnv env;
    QProcess holder;
    ASSERT_TRUE(startHolder(holder));
    SingleInstance mutex;
    EXPECT_FALSE(mutex.tryAcquire());

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(20000));
    ASSERT_TRUE(QFile::exists(mutex.lockFilePath())) << "a killed process leaves its lock behind";
    EXPECT_TRUE(mutex.tryAcquire());
    EXPECT_EQ(secondInstanceTries(), 1);
}
