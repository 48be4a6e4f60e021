// The real program at the end of the desktop session (SIGTERM): it ends within seconds whatever is open,
// nothing that was open carries on afterwards, and the waiting faxes stay.

#include "FerroxSimFixture.h"
#include "foundation/RegCls.h"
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

QString registryText(const char* name)
{
    QString text;
    RegCls::ReadQueryValue(QLatin1String(name), text);
    return text;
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

    QElapsedTimer took;
    took.start();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000)) << "still running 10 s after SIGTERM";
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    // The dialog did not go on into the adapter's start after the end.
    settle(1500);
    EXPECT_TRUE(ferroxState().isEmpty());
    stopFerroxSim();
    EXPECT_EQ(registryText(RegValue::WndHWND), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(fax));
    EXPECT_TRUE(programLog(env).contains(QStringLiteral("▲End(KestrelApp::Form1::EndForSession)")));
}
