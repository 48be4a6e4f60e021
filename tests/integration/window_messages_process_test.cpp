#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace KestrelApp::Platform;
using TesselaTest::ScopedTestEnv;

// This executable also plays the peer program: started with TESSELA_TEST_PEER set, it runs the peer's part
// and exits before any test runs.
namespace {

constexpr char kPeerVar[] = "TESSELA_TEST_PEER";
constexpr char kHandleFileVar[] = "TESSELA_TEST_PEER_HANDLE_FILE";
constexpr char kReplyToVar[] = "TESSELA_TEST_PEER_REPLY_TO";

// The peer: opens a window of its own, tells its handle through a file, waits for "WM_APP_ferroxHWND" and
// answers with "WM_USER_START" carrying its handle, as the adapter does. Exit code 0 when all went so.
int runPeer(const QByteArray& mode)
{
    MessageEndpoint endpoint;
    if (!endpoint.open())
        return 10;
    QSaveFile handleFile(qEnvironmentVariable(kHandleFileVar));
    if (!handleFile.open(QIODevice::WriteOnly))
        return 11;
    handleFile.write(QByteArray::number(endpoint.handle()));
    if (!handleFile.commit())
        return 12;
    if (mode == "hold") {
        // Stays until killed.
        QEventLoop().exec();
        return 0;
    }
    const WindowHandle replyTo = qEnvironmentVariable(kReplyToVar).toUInt();
    int code = 13; // no message in time
    QEventLoop loop;
    QObject::connect(&endpoint, &MessageEndpoint::messageReceived, [&](quint32 message, quint32 wParam, qint32) {
        if (message != registerWindowMessage(QStringLiteral("WM_APP_ferroxHWND")) || wParam != replyTo) {
            code = 14;
        } else {
            code = postWindowMessage(replyTo, registerWindowMessage(QStringLiteral("WM_USER_START")), 0,
                                     static_cast<qint32>(endpoint.handle()))
                       ? 0
                       : 15;
        }
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return code;
}

const bool g_ranAsPeer = [] {
    const QByteArray mode = qgetenv(kPeerVar);
    if (mode.isEmpty())
        return false;
    static int argc = 1;
    static char name[] = "wm-peer";
    static char* argv[] = {name, nullptr};
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        code = runPeer(mode);
    }
    std::exit(code);
}();

template <typename Pred> bool waitFor(Pred done, int timeoutMs = 20000)
{
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

// Starts this executable as the peer and gives its window handle, or 0.
WindowHandle startPeer(QProcess& peer, const ScopedTestEnv& env, const char* mode, WindowHandle replyTo)
{
    const QString handleFile = env.root() + QStringLiteral("/peer-") + QLatin1String(mode);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kPeerVar), QLatin1String(mode));
    environment.insert(QLatin1String(kHandleFileVar), handleFile);
    environment.insert(QLatin1String(kReplyToVar), QString::number(replyTo));
    peer.setProcessEnvironment(environment);
    peer.setProcessChannelMode(QProcess::ForwardedChannels);
    peer.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!peer.waitForStarted(10000))
        return 0;
    if (!waitFor([&] { return QFile::exists(handleFile) || peer.state() == QProcess::NotRunning; }))
        return 0;
    return TesselaTest::readFile(handleFile).toUInt();
}

} // namespace

TEST(WindowMessagesProcess, TwoProgramsExchangeMessagesBothWays)
{
    ScopedTestEnv env;
    MessageEndpoint mine;
    ASSERT_TRUE(mine.open());
    quint32 gotMessage = 0;
    qint32 gotLParam = 0;
    QThread* deliveredOn = nullptr;
    QObject::connect(&mine, &MessageEndpoint::messageReceived, [&](quint32 message, quint32, qint32 lParam) {
        gotMessage = message;
        gotLParam = lParam;
        deliveredOn = QThread::currentThread();
    });

    QProcess peer;
    const WindowHandle peerHandle = startPeer(peer, env, "echo", mine.handle());
    ASSERT_NE(peerHandle, 0u);
    ASSERT_TRUE(
        postWindowMessage(peerHandle, registerWindowMessage(QStringLiteral("WM_APP_ferroxHWND")), mine.handle(), 0));

    // The other program computed the id of "WM_USER_START" on its own: both must agree.
    ASSERT_TRUE(waitFor([&] { return gotMessage != 0; }));
    EXPECT_EQ(gotMessage, registerWindowMessage(QStringLiteral("WM_USER_START")));
    EXPECT_EQ(static_cast<WindowHandle>(gotLParam), peerHandle);
    EXPECT_EQ(deliveredOn, QThread::currentThread());

    ASSERT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(20000));
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 0);
    // The peer closed its window when it ended.
    EXPECT_FALSE(postWindowMessage(peerHandle, registerWindowMessage(QStringLiteral("WM_APP_EXIT")), 0, 0));
}

TEST(WindowMessagesProcess, TheWindowOfAKilledProgramAnswersFalseAtOnce)
{
    ScopedTestEnv env;
    QProcess peer;
    const WindowHandle peerHandle = startPeer(peer, env, "hold", 0);
    ASSERT_NE(peerHandle, 0u);
    EXPECT_TRUE(postWindowMessage(peerHandle, registerWindowMessage(QStringLiteral("WM_APP_STATUS")), 0, 0));

    peer.kill();
    ASSERT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(20000));
    // Its socket file is left behind, but nobody listens on it any more.
    EXPECT_FALSE(postWindowMessage(peerHandle, registerWindowMessage(QStringLiteral("WM_APP_EXIT")), 0, 0));
}
