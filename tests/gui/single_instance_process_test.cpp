// Two real program processes in one private session: the second start hands over to the first.

#include "WaitFor.h"
#include "foundation/RegCls.h"
#include "platform/SingleInstance.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;

namespace {

const QString kProgram = QStringLiteral(TESSELA_BINARY_DIR "/src/tessela");

struct ProgramSession
{
    ScopedTestEnv env;
    ProgramSession()
    {
        const QString tmp = env.root() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        env.set("TMPDIR", tmp);
        env.set("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
        env.set("TESSELA_MESSAGEBOX_LOG", boxLog());
    }
    QString boxLog() const { return env.root() + QStringLiteral("/boxes.txt"); }
    QString log() const
    {
        QString all;
        const QDir folder(env.programDir() + QStringLiteral("/TsLog"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            all += QString::fromUtf8(TesselaTest::readFile(folder.filePath(name)));
        return all;
    }
    static QString registryText(const char* name)
    {
        QString text;
        RegCls::ReadQueryValue(QLatin1String(name), text);
        return text;
    }
    // Whether a program has published its window's handle (it does so on its first activation).
    static bool windowPublished()
    {
        const QString handle = registryText(RegValue::WndHWND);
        return !handle.isEmpty() && handle != QStringLiteral("0");
    }
    void start(QProcess& process) const
    {
        process.setProgram(kProgram);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
    }
};

bool eventually(const std::function<bool()>& condition, int milliseconds = 20000)
{
    return TesselaTest::waitFor(condition, milliseconds, 50);
}

int count(const QString& text, const QString& part)
{
    return static_cast<int>(text.count(part));
}

} // namespace

TEST(SingleInstanceProcess, SecondStartHandsOverToTheRunningWindowAndEndsWithZero)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
    ProgramSession session;
    QProcess first;
    session.start(first);
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(eventually(ProgramSession::windowPublished)) << "the first instance never published its window";
    const QString showDone = QStringLiteral("○▲End(KestrelApp::Form1::TaskTrayShowMnuItm_Click)");
    const int shownBefore = count(session.log(), showDone);

    QProcess second;
    session.start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The running instance ran its show command; the second showed nothing.
    EXPECT_TRUE(eventually([&] { return count(session.log(), showDone) == shownBefore + 1; }));
    EXPECT_FALSE(QFileInfo::exists(session.boxLog()));
    EXPECT_EQ(first.state(), QProcess::Running);

    // The end of the session ends the first one through its exit sequence.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(ProgramSession::registryText(RegValue::WndHWND), QStringLiteral("0"));
    EXPECT_FALSE(QDir(session.env.root() + QStringLiteral("/cache/tessela/TesselaTemp")).exists());
}

TEST(SingleInstanceProcess, WithoutASessionRuntimeFolderTheSecondStartStillHandsOver)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
    ProgramSession session;
    session.env.unset("XDG_RUNTIME_DIR");
    // Started from two shells that name different temporary folders: the lock stays where it is all the same.
    const QString otherTmp = session.env.root() + QStringLiteral("/tmp-other");
    ASSERT_TRUE(QDir().mkpath(otherTmp));
    QProcess first;
    session.start(first);
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(eventually(ProgramSession::windowPublished)) << "the first instance never published its window";
    const QString showDone = QStringLiteral("○▲End(KestrelApp::Form1::TaskTrayShowMnuItm_Click)");
    const int shownBefore = count(session.log(), showDone);

    session.env.set("TMPDIR", otherTmp);
    QProcess second;
    session.start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(eventually([&] { return count(session.log(), showDone) == shownBefore + 1; }));
    EXPECT_FALSE(QFileInfo::exists(session.boxLog()));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(SingleInstanceProcess, AWindowThatHasAskedNothingOfTheServiceHasNotLoadedItsHttpsOrTiffLibraries)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
    ProgramSession session; // no saved login: the window waits for the user
    QProcess program;
    session.start(program);
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(eventually(ProgramSession::windowPublished)) << "the window was never published";
    const QString maps =
        QString::fromUtf8(TesselaTest::readFile(QStringLiteral("/proc/%1/maps").arg(program.processId())));
    EXPECT_TRUE(maps.contains(QStringLiteral("libtessela_gui.so")));
    EXPECT_FALSE(maps.contains(QStringLiteral("libcurl")));
    // The program's own readers of fax pages come with the parts that need them. Qt's image plugins, where they are
    // installed, are all loaded by the style's first icon, and its TIFF plugin brings libtiff with it: only then may
    // libtiff be there.
    for (const char* part : {"libtessela_fax_pages", "libtessela_print", "libtessela_viewer", "libtessela_fax_making"})
        EXPECT_FALSE(maps.contains(QLatin1String(part))) << part;
    if (!maps.contains(QStringLiteral("imageformats/libqtiff"))) {
        EXPECT_FALSE(maps.contains(QStringLiteral("libtiff")));
    }

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
}

TEST(SingleInstanceProcess, LockHeldWithoutAWindowShowsTheRemainingProcessMessage)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
    // No handle at all, and a handle whose window is gone (its instance is ending or hung).
    for (const qint32 handle : {0, 123456789}) {
        ProgramSession session;
        Platform::SingleInstance held(QStringLiteral("Tessela_alesseT"));
        ASSERT_TRUE(held.tryAcquire());
        RegCls store;
        ASSERT_TRUE(store.WriteValue(QLatin1String(RegValue::WndHWND), handle));

        QProcess second;
        session.start(second);
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(TesselaTest::readFile(session.boxLog())),
                  QStringLiteral("Tessela\twarning\tok\tプロセス（Tessela.exe）が残っているため起動できません。"
                                 "マシンを再起動するか、プロセスを終了させて下さい。\n"))
            << handle;
        // It never got as far as a window of its own.
        EXPECT_FALSE(session.log().contains(QStringLiteral("KestrelApp::Form1::")));
    }
}

TEST(SingleInstanceProcess, StartsUpOnADisplayWithoutAWindowManager)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    ProgramSession session;
    // A bare X server: nobody hands the new window the focus.
    QProcess server;
    server.setProgram(xvfb);
    server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24")});
    server.start();
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(eventually([&] { return server.canReadLine(); })) << "Xvfb named no display";
    session.env.set("DISPLAY", QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed()));
    session.env.set("QT_QPA_PLATFORM", QStringLiteral("xcb"));

    QProcess program;
    session.start(program);
    ASSERT_TRUE(program.waitForStarted(10000));
    // The first activation (start-up login, the published window) runs all the same.
    const bool published = eventually(ProgramSession::windowPublished);
    EXPECT_TRUE(published) << "the window was never activated";
    // The handle is published before the login starts: wait for the login's first line.
    EXPECT_TRUE(
        eventually([&] { return session.log().contains(QStringLiteral("▽Start(KestrelApp::Form1::LoginRepeat)")); }));

    // So a second start reaches it instead of reporting a remaining process.
    if (published) {
        const QString showDone = QStringLiteral("○▲End(KestrelApp::Form1::TaskTrayShowMnuItm_Click)");
        QProcess second;
        session.start(second);
        EXPECT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(eventually([&] { return session.log().contains(showDone); }));
        EXPECT_FALSE(QFileInfo::exists(session.boxLog()));
    }

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(20000));
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    server.terminate();
    server.waitForFinished(10000);
}
