// The real program on a Wayland session: a headless weston of its own in a private runtime folder, the Qt
// wayland platform, the account's saved login and a desktop notification server on the private session bus.
// There windows cannot place or raise themselves, so the arrival notice also goes out as a desktop
// notification; what the server was asked is what is checked.

#include "SessionTestSupport.h"
#include "WaitFor.h"
#include "app/SecretStore.h"
#include "foundation/XmlCls.h"
#include "foundation/XmlPaths.h"
#include "support/KestrelSim.h"
#include "support/TestEnv.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

const QString kProgram = QStringLiteral(TESSELA_BINARY_DIR "/src/tessela");
const QString kNotifySim = QStringLiteral(NOTIFY_SIM_PROGRAM);
const QString kMainTitle = QStringLiteral("Tessela for Kestrel");
const QString kNoticeTitle = QStringLiteral("Tessela");

bool eventually(const std::function<bool()>& condition, int milliseconds = 15000)
{
    return TesselaTest::waitFor(condition, milliseconds, 50);
}

// The Qt platform plugin for Wayland, where this Qt looks for its plugins.
bool waylandPluginInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

// A headless weston drawing into memory (so that it can be captured), its socket in the test's runtime folder.
class Compositor
{
public:
    ~Compositor() { stopProcess(m_weston); }

    bool start(ScopedTestEnv& env, QString* why)
    {
        const QString socket = QStringLiteral("wayland-tessela");
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        m_weston.setStandardOutputFile(env.root() + QStringLiteral("/weston.log"));
        // --debug lets weston-screenshooter capture the output; --idle-time=0 keeps the screen from blanking.
        m_weston.start(QStringLiteral("weston"), {QStringLiteral("--backend=headless-backend.so"),
                                                  QStringLiteral("--use-pixman"), QStringLiteral("--width=1280"),
                                                  QStringLiteral("--height=800"), QStringLiteral("--socket=") + socket,
                                                  QStringLiteral("--idle-time=0"), QStringLiteral("--debug")});
        const QString path = env.runtimeDir() + QLatin1Char('/') + socket;
        if (!m_weston.waitForStarted(10000) ||
            !eventually([&] { return QFileInfo::exists(path) || m_weston.state() != QProcess::Running; }, 10000) ||
            m_weston.state() != QProcess::Running) {
            *why = QStringLiteral("weston did not open its socket: ") +
                   QString::fromUtf8(readFile(env.root() + QStringLiteral("/weston.log")).right(2000));
            return false;
        }
        env.set("WAYLAND_DISPLAY", socket);
        // Nothing to fall back on: the program must speak Wayland.
        env.set("DISPLAY", QString());
        env.set("XDG_SESSION_TYPE", QStringLiteral("wayland"));
        env.set("QT_QPA_PLATFORM", QStringLiteral("wayland"));
        return true;
    }

    bool running() const { return m_weston.state() == QProcess::Running; }

    // The titles of the top-level windows the compositor shows, from its scene graph.
    QStringList windowTitles() const
    {
        QProcess debug;
        debug.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        debug.start(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
        if (!debug.waitForFinished(5000)) {
            debug.kill();
            debug.waitForFinished(2000);
            return {};
        }
        QStringList titles;
        static const QRegularExpression view(QStringLiteral("top-level window '([^']*)'"));
        for (auto match = view.globalMatch(QString::fromUtf8(debug.readAllStandardOutput())); match.hasNext();)
            titles << match.next().captured(1);
        return titles;
    }
    QString captureError() const { return m_captureError; }

    // The whole output as the compositor shows it.
    QImage capture(const QString& folder)
    {
        QDir dir(folder);
        dir.mkpath(QStringLiteral("."));
        for (const QString& old : dir.entryList({QStringLiteral("wayland-screenshot*.png")}))
            dir.remove(old);
        QProcess shooter;
        shooter.setWorkingDirectory(folder);
        shooter.setProcessChannelMode(QProcess::MergedChannels);
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0) {
            m_captureError = QString::fromUtf8(shooter.readAll());
            return {};
        }
        const QStringList shots = dir.entryList({QStringLiteral("wayland-screenshot*.png")});
        m_captureError = shots.isEmpty() ? QStringLiteral("weston-screenshooter saved nothing") : QString();
        return shots.isEmpty() ? QImage() : QImage(dir.filePath(shots.first()));
    }

private:
    QProcess m_weston;
    QString m_captureError;
};

// The notification server, and every call and signal it reported. The session bus is the one of the whole test
// run: programs of other tests announce their arrivals on it too, so a call counts by the process that made it.
class NotificationServer
{
public:
    ~NotificationServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            stopProcess(m_process);
    }

    bool start(QString* why)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(kNotifySim, {});
        if (!m_process.waitForStarted(10000) ||
            !eventually([&] { return ready() || m_process.state() != QProcess::Running; }, 10000) || !ready()) {
            *why = QStringLiteral("the notification server did not start");
            return false;
        }
        return true;
    }

    // Reported lines so far, in order.
    const QList<QJsonObject>& events()
    {
        while (m_process.canReadLine())
            m_events << QJsonDocument::fromJson(m_process.readLine()).object();
        return m_events;
    }
    // The calls of that method made by the process.
    QList<QJsonObject> calls(const QString& method, qint64 pid)
    {
        QList<QJsonObject> found;
        for (const QJsonObject& event : events())
            if (event[QStringLiteral("call")].toString() == method && event[QStringLiteral("pid")].toInteger() == pid)
                found << event;
        return found;
    }
    bool closedByCall(qint64 id, qint64 pid)
    {
        for (const QJsonObject& close : calls(QStringLiteral("CloseNotification"), pid))
            if (close[QStringLiteral("id")].toInteger() == id)
                return true;
        return false;
    }
    void invoke(qint64 id, const QString& key)
    {
        m_process.write(QStringLiteral("invoke %1 %2\n").arg(id).arg(key).toUtf8());
        m_process.waitForBytesWritten(5000);
    }

private:
    bool ready()
    {
        for (const QJsonObject& event : events())
            if (event[QStringLiteral("ready")].toBool())
                return true;
        return false;
    }

    QProcess m_process;
    QList<QJsonObject> m_events;
};

QStringList texts(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list << value.toString();
    return list;
}

class WaylandSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
            GTEST_SKIP() << "needs weston (Debian package weston)";
        if (!waylandPluginInstalled())
            GTEST_SKIP() << "needs Qt's Wayland platform plugin (Debian package qt6-wayland)";
        if (!secretStoreProvided() || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs the private session bus and secret store of scripts/with-test-services";
        ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
        ASSERT_TRUE(m_sim.isRunning()) << m_sim.errorText().toStdString();
        m_sim.applyTo(m_env);
        ASSERT_TRUE(m_sim.addAccount(kTel, kPassword));
        // Every polling pass asks for new arrivals, and a pass comes twice a second.
        ASSERT_TRUE(m_sim.setEnv({{QStringLiteral("Interval"), 1}}));
        m_env.set("TESSELA_POLLING_INTERVAL_MS", QStringLiteral("500"));
        const QString tmp = m_env.root() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        m_env.set("TMPDIR", tmp);
        m_env.set("TESSELA_MESSAGEBOX_LOG", boxLog());

        QString why;
        ASSERT_TRUE(m_compositor.start(m_env, &why)) << why.toStdString();
        captureDesktop();
        ASSERT_TRUE(m_notifications.start(&why)) << why.toStdString();
    }

    void TearDown() override
    {
        stopProcess(m_program);
        SecretStore::Remove(SecretStore::PasswordKey(kTel));
    }

    // The account's settings: arrivals announced in a window, without a sound, the folders refreshed on arrival.
    void writeSettings(int autoCloseSeconds)
    {
        XmlCls settings;
        settings.DefaultSet();
        settings.nRecvPopupDisplayRingToneIsSounded = 0;
        settings.nUpdateAutomaticOperation = 1;
        settings.nRecvPopupDisplayDeletion = autoCloseSeconds > 0 ? 1 : 0;
        settings.nRecvPopupDisplayDeletionTime = autoCloseSeconds;
        const QString file = XmlPaths::accountSettingsFile(kTel);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        settings.SetXmlFileName(file);
        ASSERT_TRUE(settings.Kestrel_XmlWrite());
    }

    // The login saved by an earlier run: the number in the registry store, the password in the secret store.
    void saveLogin()
    {
        saveAutoLogin(kTel);
        ASSERT_EQ(SecretStore::Write(SecretStore::PasswordKey(kTel), kPassword), SecretStore::Status::Ok);
    }

    void startProgram(QProcess& process)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(kProgram, {});
        ASSERT_TRUE(process.waitForStarted(10000));
        if (&process == &m_program)
            m_programPid = process.processId();
    }

    void expectEndsOnSigterm()
    {
        m_program.terminate();
        ASSERT_TRUE(m_program.waitForFinished(20000)) << "the program did not end on SIGTERM";
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_program.exitCode(), 0);
    }

    QString boxLog() const { return m_env.root() + QStringLiteral("/boxes.txt"); }
    QString log() const
    {
        QString all;
        const QDir folder(m_env.programDir() + QStringLiteral("/TsLog"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            all += QString::fromUtf8(readFile(folder.filePath(name)));
        return all;
    }
    int logCount(const QString& part) const { return static_cast<int>(log().count(part)); }

    // New messages in the folders given, their arrival flags raised together once polling runs.
    void arrive(std::initializer_list<SimFolder> folders)
    {
        ASSERT_TRUE(eventually([&] { return pollsDone() > 0; })) << "no polling";
        bool fax = false, voice = false, sendResult = false;
        for (const SimFolder folder : folders) {
            ASSERT_FALSE(m_sim.addMessage(kTel, folder, {{QStringLiteral("notify"), false}}).isEmpty());
            fax |= folder == SimFolder::Fax;
            voice |= folder == SimFolder::Msg;
            sendResult |= folder == SimFolder::Send;
        }
        ASSERT_TRUE(m_sim.raiseFlags(kTel, fax, voice, sendResult));
    }

    bool loggedIn()
    {
        return eventually([&] { return !m_sim.sessionId(kTel).isEmpty(); }, 20000);
    }

    // The program's Notify calls so far.
    QList<QJsonObject> notifyCalls() { return m_notifications.calls(QStringLiteral("Notify"), m_programPid); }
    bool closedByCall(qint64 id) { return m_notifications.closedByCall(id, m_programPid); }

    // The program's Notify calls once the next one has come, or an empty list when none came.
    QList<QJsonObject> waitForNotify(qsizetype already)
    {
        QList<QJsonObject> calls;
        eventually([&] { return (calls = notifyCalls()).size() > already; });
        return calls.size() > already ? calls : QList<QJsonObject>();
    }

    // The polling passes that have checked for new arrivals so far.
    int pollsDone() const { return logCount(QStringLiteral("▲End(KestrelApp::Form1::HttpCheckNewArrivedMail)")); }

    QImage capture() { return m_compositor.capture(m_env.root() + QStringLiteral("/shots")); }

    // The empty desktop, once the compositor's shell has drawn its background and panel.
    void captureDesktop()
    {
        // Drawn: the background's pattern is there, and two captures in a row agree.
        ASSERT_TRUE(eventually([&] {
            const QImage earlier = m_desktop;
            m_desktop = capture();
            return distinctColours(m_desktop) >= 16 && m_desktop == earlier;
        })) << "the compositor's desktop was not drawn: "
            << m_compositor.captureError().toStdString() << distinctColours(m_desktop) << " colours";
    }

    static int distinctColours(const QImage& image)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 64; y += 7)
            for (int x = 0; x < image.width() && colours.size() < 64; x += 7)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }

    // The share of the screen (sampled) that differs from the empty desktop.
    double coveredShare(const QImage& screen) const
    {
        if (screen.isNull() || screen.size() != m_desktop.size())
            return 0;
        qint64 samples = 0, differing = 0;
        for (int y = 0; y < screen.height(); y += 5)
            for (int x = 0; x < screen.width(); x += 5, ++samples)
                differing += screen.pixel(x, y) != m_desktop.pixel(x, y);
        return double(differing) / double(samples);
    }

    // The screen with the program's windows on it: they must cover a good part of the desktop. Kept for a person
    // to look at when TESSELA_SCREENSHOT_DIR is set.
    void captureScreen(const QString& name, double share)
    {
        QImage screen;
        const bool drawn = eventually([&] {
            screen = capture();
            return coveredShare(screen) >= share;
        });
        EXPECT_TRUE(drawn) << name.toStdString() << ": the program's windows cover " << coveredShare(screen)
                           << " of the screen";
        const QString folder = qEnvironmentVariable("TESSELA_SCREENSHOT_DIR");
        if (!folder.isEmpty() && !screen.isNull()) {
            QDir().mkpath(folder);
            screen.save(QStringLiteral("%1/%2.png").arg(folder, name));
        }
    }

    KestrelSim m_sim;
    ScopedTestEnv m_env;
    Compositor m_compositor;
    QImage m_desktop;
    NotificationServer m_notifications;
    QProcess m_program;
    // Kept: the process's id is gone with it, its calls are not.
    qint64 m_programPid = 0;
};

TEST_F(WaylandSession, ArrivalNoticeActionOpensTheFolderSecondStartHandsOverAndExitWithdrawsTheNotice)
{
    writeSettings(0);
    saveLogin();
    startProgram(m_program);
    ASSERT_TRUE(loggedIn()) << "the saved login did not reach the service\n" << log().right(3000).toStdString();
    // A fax and a voice message, found by one check.
    arrive({SimFolder::Fax, SimFolder::Msg});

    // One notification for the check that found both, with an action per kind in the order of the window's buttons.
    const QList<QJsonObject> first = waitForNotify(0);
    ASSERT_EQ(first.size(), 1) << log().right(3000).toStdString();
    const QJsonObject notice = first.first();
    EXPECT_EQ(notice[QStringLiteral("app")].toString(), QStringLiteral("Tessela"));
    EXPECT_EQ(notice[QStringLiteral("summary")].toString(), kMainTitle);
    EXPECT_EQ(notice[QStringLiteral("body")].toString(),
              QStringLiteral("新着のメッセージがあります。\n新着のFAXがあります。"));
    EXPECT_EQ(texts(notice[QStringLiteral("actions")]),
              (QStringList{QStringLiteral("New-Voice"), QStringLiteral("メッセージ"), QStringLiteral("New-Fax"),
                           QStringLiteral("FAX")}));
    EXPECT_TRUE(notice[QStringLiteral("hints")][QStringLiteral("suppress-sound")].toBool());
    // No automatic close: it stays until the user deals with it.
    EXPECT_EQ(notice[QStringLiteral("expire")].toInt(), 0);
    const qint64 id = notice[QStringLiteral("id")].toInteger();
    // Later passes find nothing new and announce nothing more.
    const int polls = pollsDone();
    EXPECT_TRUE(eventually([&] { return pollsDone() >= polls + 2; })) << "no more polling";
    EXPECT_EQ(notifyCalls().size(), 1);
    captureScreen(QStringLiteral("wayland-main-window"), 0.2);
    // The compositor shows the main window and, where it chose to put it, the notice window.
    QStringList titles;
    EXPECT_TRUE(eventually([&] {
        titles = m_compositor.windowTitles();
        return titles.contains(kMainTitle) && titles.contains(kNoticeTitle);
    })) << titles.join(QStringLiteral(", ")).toStdString();

    // The user chooses "FAX" on the desktop's notification: the main window shows the service's received faxes,
    // with no activation granted by the compositor, and the notice is withdrawn with its window.
    const QString faxFolderShown = QStringLiteral("▲End(KestrelApp::Form1::lblMSRecvFax_Click)");
    const int shownBefore = logCount(faxFolderShown);
    m_notifications.invoke(id, QStringLiteral("New-Fax"));
    EXPECT_TRUE(eventually([&] { return logCount(faxFolderShown) > shownBefore; }))
        << "the received-fax folder was not shown\n"
        << log().right(3000).toStdString();
    EXPECT_TRUE(eventually([&] { return closedByCall(id); })) << "the notice was not withdrawn";
    EXPECT_TRUE(eventually([&] {
        titles = m_compositor.windowTitles();
        return titles.contains(kMainTitle) && !titles.contains(kNoticeTitle);
    })) << titles.join(QStringLiteral(", ")).toStdString();

    // A second start hands over to the running program and ends at once.
    const QString showDone = QStringLiteral("▲End(KestrelApp::Form1::TaskTrayShowMnuItm_Click)");
    const int showsBefore = logCount(showDone);
    QProcess second;
    startProgram(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(eventually([&] { return logCount(showDone) == showsBefore + 1; })) << "the running one was not shown";
    EXPECT_EQ(m_program.state(), QProcess::Running);

    // A send result arrives: a new notification with only its own action.
    arrive({SimFolder::Send});
    const QList<QJsonObject> notices = waitForNotify(1);
    ASSERT_EQ(notices.size(), 2);
    const QJsonObject result = notices.last();
    EXPECT_EQ(result[QStringLiteral("body")].toString(), QStringLiteral("新着の送信履歴があります。"));
    EXPECT_EQ(texts(result[QStringLiteral("actions")]),
              (QStringList{QStringLiteral("New-Mail"), QStringLiteral("送信履歴")}));
    const qint64 resultId = result[QStringLiteral("id")].toInteger();
    EXPECT_NE(resultId, id);

    // The end of the session: the program logs out on its way out, and the notice of the session goes with it.
    expectEndsOnSigterm();
    EXPECT_TRUE(eventually([&] { return closedByCall(resultId); }, 5000)) << "the notice outlived the program";
    EXPECT_TRUE(m_sim.sessionId(kTel).isEmpty()) << "no logout at the end";
    EXPECT_FALSE(QFileInfo::exists(boxLog())) << readFile(boxLog()).toStdString();
    EXPECT_TRUE(m_compositor.running());
}

TEST_F(WaylandSession, NoticeThatClosesByItselfIsWithdrawnFromTheDesktop)
{
    writeSettings(1);
    saveLogin();
    startProgram(m_program);
    ASSERT_TRUE(loggedIn()) << log().right(3000).toStdString();
    arrive({SimFolder::Fax});
    const QList<QJsonObject> calls = waitForNotify(0);
    ASSERT_EQ(calls.size(), 1) << log().right(3000).toStdString();
    const QJsonObject notice = calls.first();
    EXPECT_EQ(texts(notice[QStringLiteral("actions")]),
              (QStringList{QStringLiteral("New-Fax"), QStringLiteral("FAX")}));
    // The desktop's copy lasts as long as the window, and goes when the window closes by itself.
    EXPECT_EQ(notice[QStringLiteral("expire")].toInt(), 1000);
    EXPECT_TRUE(eventually([&] { return closedByCall(notice[QStringLiteral("id")].toInteger()); }, 5000))
        << "the notice was not withdrawn with its window";
    QStringList titles;
    EXPECT_TRUE(eventually([&] { return !(titles = m_compositor.windowTitles()).contains(kNoticeTitle); }))
        << titles.join(QStringLiteral(", ")).toStdString();
    expectEndsOnSigterm();
}

TEST_F(WaylandSession, LoginDialogWithoutASavedLoginAndSigtermWhileItIsOpen)
{
    writeSettings(0);
    startProgram(m_program);
    ASSERT_TRUE(eventually([&] { return log().contains(QStringLiteral("▽Start(KestrelApp::Form1::Login)")); }))
        << log().right(2000).toStdString();
    QStringList titles;
    EXPECT_TRUE(eventually([&] {
        titles = m_compositor.windowTitles();
        return titles.contains(kMainTitle) && titles.contains(QStringLiteral("ログイン"));
    })) << titles.join(QStringLiteral(", ")).toStdString();
    captureScreen(QStringLiteral("wayland-login-dialog"), 0.2);
    EXPECT_TRUE(m_sim.sessionId(kTel).isEmpty());
    EXPECT_TRUE(notifyCalls().isEmpty());
    expectEndsOnSigterm();
}

} // namespace
