// The real program at the end of the desktop session (SIGTERM): it ends within seconds whatever is open,
// nothing that was open carries on afterwards, and the waiting faxes stay.

#include "FerroxSimFixture.h"
#include "SessionTestSupport.h"
#include "app/SecretStore.h"
#include "foundation/RegCls.h"
#include "foundation/XmlCls.h"
#include "foundation/XmlPaths.h"
#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

const QString kProgram = QStringLiteral(TESSELA_BINARY_DIR "/src/tessela");

QString programLog(const ScopedTestEnv& env)
{
    QString all;
    const QDir folder(env.programDir() + QStringLiteral("/TsLog"));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        all += QString::fromUtf8(readFile(folder.filePath(name)));
    return all;
}

QString storeText(const char* name)
{
    QString text;
    RegCls::ReadQueryValue(QLatin1String(name), text);
    return text;
}

const QString kProcessTel = QStringLiteral("0355550000");

// The real program logging in by itself against kestrel-sim: a saved automatic login with its password in the
// secret store, and the account's settings as given.
struct LoggedInProgram
{
    KestrelSim sim;
    ScopedTestEnv env;
    QProcess program;
    XmlCls settings;

    LoggedInProgram()
    {
        const QString tmp = env.root() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        env.set("TMPDIR", tmp);
        env.set("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
        env.set("TESSELA_MESSAGEBOX_LOG", env.root() + QStringLiteral("/boxes.txt"));
        sim.applyTo(env);
        settings.SetXmlFileName(XmlPaths::accountSettingsFile(kProcessTel));
    }
    bool prepare()
    {
        if (!sim.isRunning() || !sim.addAccount(kProcessTel, kPassword))
            return false;
        saveAutoLogin(kProcessTel);
        return SecretStore::Write(SecretStore::PasswordKey(kProcessTel), kPassword) == SecretStore::Status::Ok &&
               QDir().mkpath(QFileInfo(settings.GetXmlFileName()).path()) && settings.Kestrel_XmlWrite();
    }
    bool start()
    {
        program.setProgram(kProgram);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start();
        return program.waitForStarted(10000);
    }
    // Logged in, its folders published and the login's own questions behind it.
    bool loggedIn(int logins = 1) const
    {
        return waitUntil(
            [&] {
                return !storeText(RegValue::SendPath).isEmpty() &&
                       programLog(env).count(QStringLiteral("▲End(KestrelApp::Form1::LoginRepeat)")) >= logins;
            },
            30000);
    }
    // The adapter's "WM_USER_KESTREL" notice (2: a fax to send, 3: a fax received) to the published window.
    static bool notify(quint32 what)
    {
        const auto handle = static_cast<Platform::WindowHandle>(storeText(RegValue::WndHWND).toUInt());
        return handle != 0 && Platform::postWindowMessage(
                                  handle, Platform::registerWindowMessage(QStringLiteral("WM_USER_KESTREL")), what, 0);
    }
};

// Sends SIGTERM: how many milliseconds the program took to end, or -1 when it still runs 10 s later.
qint64 millisecondsToEndAfterSigterm(QProcess& program)
{
    QElapsedTimer took;
    took.start();
    program.terminate();
    return program.waitForFinished(10000) ? took.elapsed() : -1;
}

} // namespace

TEST(SessionEndProcess, SigtermWithTheLoginDialogOpenEndsAtOnceAndStartsNothingAfterwards)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
    ScopedTestEnv env;
    const QString tmp = env.root() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    env.set("TMPDIR", tmp);
    env.set("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    env.set("TESSELA_MESSAGEBOX_LOG", env.root() + QStringLiteral("/boxes.txt"));
    // The adapter program is there: the client would start it right after the start-up login.
    ASSERT_TRUE(installFerroxSim(env.programDir()));
    // A fax waiting from an earlier session.
    const QString waiting = env.root() + QStringLiteral("/send/temp_adapter/0312345678");
    const QString fax = waiting + QStringLiteral("/MLSF20261201090000_0311110001.tif");
    ASSERT_TRUE(writeFaxImage(fax));
    ASSERT_TRUE(RegCls().WriteValue(QLatin1String(RegValue::SendPath), waiting));

    QProcess program;
    program.setProgram(kProgram);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    // No saved login: the start-up login waits in its dialog.
    ASSERT_TRUE(waitUntil(
        [&] { return programLog(env).contains(QStringLiteral("▽Start(KestrelApp::Form1::LoginRepeat)")); }, 20000))
        << programLog(env).toStdString();
    settle(500);
    ASSERT_EQ(program.state(), QProcess::Running);

    const qint64 took = millisecondsToEndAfterSigterm(program);
    ASSERT_GE(took, 0) << "still running 10 s after SIGTERM";
    EXPECT_LT(took, 10000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    // The dialog did not go on into the adapter's start after the end.
    settle(1500);
    EXPECT_TRUE(ferroxState().isEmpty());
    stopFerroxSim();
    EXPECT_EQ(storeText(RegValue::WndHWND), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(fax));
    EXPECT_TRUE(programLog(env).contains(QStringLiteral("▲End(KestrelApp::Form1::EndForSession)")));
}

TEST(SessionEndProcess, SigtermDuringAnUploadEndsWithinSecondsAndTheFaxStaysWaiting)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
    LoggedInProgram p;
    p.settings.nFaxSendAutomaticOperation = 1;
    ASSERT_TRUE(p.prepare()) << p.sim.errorText().toStdString();
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.loggedIn());
    // The password came from the store through its own short-lived client: none of the store's libraries stays
    // in the program.
    const QString maps = QString::fromUtf8(readFile(QStringLiteral("/proc/%1/maps").arg(p.program.processId())));
    EXPECT_TRUE(maps.contains(QStringLiteral("libtessela_gui.so")));
    for (const char* library : {"libqt6keychain", "libsecret", "libgio"})
        EXPECT_FALSE(maps.contains(QLatin1String(library))) << library;
    const QString waiting = storeText(RegValue::SendPath);
    ASSERT_TRUE(waitUntil([&] { return QDir(waiting).exists(); }));
    const QString fax = waiting + QStringLiteral("/MLSF20261201090000_0311110001.tif");
    ASSERT_TRUE(writeFaxImage(fax));
    // The service holds the upload far longer than the end of a session may take.
    ASSERT_TRUE(p.sim.delayNext(1, 60000, QStringLiteral("/ts/send")));
    ASSERT_TRUE(p.notify(2));
    ASSERT_TRUE(waitUntil([&] { return p.sim.received(QStringLiteral("/ts/send")).size() == 1; }, 20000))
        << programLog(p.env).right(2000).toStdString();

    const qint64 took = millisecondsToEndAfterSigterm(p.program);
    ASSERT_GE(took, 0) << "still running 10 s after SIGTERM";
    EXPECT_LT(took, 10000);
    EXPECT_TRUE(QFileInfo::exists(fax));
    EXPECT_EQ(storeText(RegValue::WndHWND), QStringLiteral("0"));
}

TEST(SessionEndProcess, AClientKilledDuringAForwardLeavesTheFaxUnreadAndTheNextStartForwardsIt)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
    LoggedInProgram p;
    p.settings.nLocalRecvFaxForward = 1;
    ASSERT_TRUE(p.prepare()) << p.sim.errorText().toStdString();
    const QString recv = p.settings.pstrFaxSendRecvWorkFolderName;
    const QString unread = QDir(recv).filePath(QStringLiteral("20261201090000_0311112222_N.tif"));
    const QString read = QDir(recv).filePath(QStringLiteral("20261201090000_0311112222.tif"));
    ASSERT_TRUE(QDir().mkpath(recv));
    ASSERT_TRUE(QDir().mkpath(p.settings.pstrFaxSendSendWorkFolderName));
    ASSERT_TRUE(writeFaxImage(unread));
    ASSERT_TRUE(p.sim.delayNext(1, 20000, QStringLiteral("/ts/receive")));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.loggedIn());
    ASSERT_TRUE(p.notify(3));
    ASSERT_TRUE(waitUntil([&] { return p.sim.received(QStringLiteral("/ts/receive")).size() == 1; }, 30000))
        << programLog(p.env).right(3000).toStdString();

    ::kill(static_cast<pid_t>(p.program.processId()), SIGKILL);
    ASSERT_TRUE(p.program.waitForFinished(10000));
    EXPECT_TRUE(QFileInfo::exists(unread));
    EXPECT_FALSE(QFileInfo::exists(read));

    // Started again, it forwards the fax and only then marks it read.
    ASSERT_TRUE(p.sim.clearFaults());
    ASSERT_TRUE(RegCls().WriteValue(QLatin1String(RegValue::SendPath), QString()));
    QProcess again;
    again.setProgram(kProgram);
    again.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    again.start();
    ASSERT_TRUE(again.waitForStarted(10000));
    ASSERT_TRUE(p.loggedIn(2));
    ASSERT_TRUE(p.notify(3));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(read); }, 30000));
    EXPECT_FALSE(QFileInfo::exists(unread));
    EXPECT_GE(p.sim.received(QStringLiteral("/ts/receive")).size(), 2);
    again.terminate();
    EXPECT_TRUE(again.waitForFinished(10000));
}

TEST(SessionEndProcess, SigtermDuringAForwardOfTwoFaxesStopsTheRunAndTheEndSequenceRuns)
{
    if (!secretStoreProvided())
        GTEST_SKIP() << "needs the secret store of scripts/with-test-services";
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
    LoggedInProgram p;
    p.settings.nLocalRecvFaxForward = 1;
    ASSERT_TRUE(p.prepare()) << p.sim.errorText().toStdString();
    ASSERT_TRUE(installFerroxSim(p.env.programDir()));
    ASSERT_EQ(QProcess::execute(ferroxSimProgram(), {QStringLiteral("--install-driver"), QStringLiteral("modem")}), 0);
    // The service holds every forward far longer than the end of a session may take.
    ASSERT_TRUE(p.sim.delayNext(2, 60000, QStringLiteral("/ts/receive")));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.loggedIn());
    // The adapter the client started knows its window; it receives two faxes and tells the client.
    ASSERT_TRUE(waitUntil([] { return ferroxState().value(QStringLiteral("client")).toInteger() != 0; }, 20000))
        << programLog(p.env).right(3000).toStdString() << readFile(p.env.root() + "/boxes.txt").toStdString();
    bool ok = false;
    const QString first = QString::fromUtf8(
        ferroxCtl(QStringLiteral("received-fax from=0311112222 stamp=20261201090000 notify=0"), &ok).mid(3));
    ASSERT_TRUE(ok) << first.toStdString();
    const QString second =
        QString::fromUtf8(ferroxCtl(QStringLiteral("received-fax from=0322223333 stamp=20261201091000"), &ok).mid(3));
    ASSERT_TRUE(ok) << second.toStdString();
    ASSERT_TRUE(waitUntil([&] { return p.sim.received(QStringLiteral("/ts/receive")).size() == 1; }, 20000))
        << programLog(p.env).right(3000).toStdString();

    const qint64 took = millisecondsToEndAfterSigterm(p.program);
    ASSERT_GE(took, 0) << "still running 10 s after SIGTERM";
    // Ended by its end sequence, not by the hard stop's alarm.
    EXPECT_LT(took, 6000);
    EXPECT_EQ(p.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.program.exitCode(), 0);
    const QString log = programLog(p.env);
    EXPECT_TRUE(log.contains(QStringLiteral("▲End(KestrelApp::Form1::EndForSession)")))
        << log.right(3000).toStdString();
    EXPECT_EQ(storeText(RegValue::WndHWND), QStringLiteral("0"));
    // The second forward never started; both faxes stay unforwarded for the next run.
    EXPECT_EQ(p.sim.received(QStringLiteral("/ts/receive")).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    // The adapter was told to end.
    EXPECT_TRUE(waitUntil([] { return ferroxState().isEmpty(); }, 5000));
    EXPECT_EQ(storeText(RegValue::FaxAdpHWND), QStringLiteral("0"));
    stopFerroxSim();
}
