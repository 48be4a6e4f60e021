// The real program on an X server without a compositing manager, once bare and once with a stacking window
// manager, and for comparison with a compositing manager: every window it opens over its main window shows on
// the screen as it draws itself. The screen is the server's own frame buffer (what a monitor or a
// screen-sharing server shows); each window's client rectangle there must hold the window's own image.

#include "FerroxSimFixture.h"
#include "WaitFor.h"
#include "foundation/XmlCls.h"
#include "foundation/XmlPaths.h"
#include "support/KestrelSim.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

const QString kProgram = QStringLiteral(TESSELA_BINARY_DIR "/src/tessela");
const QString kTel = QStringLiteral("0312345678");
const QString kPassword = QStringLiteral("pass1234");
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

bool eventually(const std::function<bool()>& condition, int milliseconds = 15000)
{
    return TesselaTest::waitFor(condition, milliseconds, 100);
}

// Runs a tool of the X server to its end; its output, or empty when it failed.
QByteArray run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool done =
        process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!done && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (ok)
        *ok = done;
    return done ? process.readAllStandardOutput() : QByteArray();
}

// The frame buffer file the server keeps with -fbdir: an XWD dump of the screen, updated as it is drawn.
QImage readFrameBuffer(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 100)
        return {};
    // The header fields in the order of the XWD format: 32-bit, most significant byte first.
    const auto field = [&](int index) { return qFromBigEndian<quint32>(data.constData() + 4 * index); };
    const quint32 headerSize = field(0), format = field(2), width = field(4), height = field(5), byteOrder = field(7),
                  bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14), greenMask = field(15),
                  blueMask = field(16), colours = field(19);
    if (format != 2 || bitsPerPixel != 32 || redMask != 0xff0000 || greenMask != 0xff00 || blueMask != 0xff)
        return {};
    const qint64 pixels = qint64(headerSize) + qint64(colours) * 12;
    if (pixels + qint64(bytesPerLine) * height > data.size())
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const char* line = data.constData() + pixels + qint64(bytesPerLine) * y;
        auto* out = reinterpret_cast<quint32*>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x)
            out[x] = byteOrder == 0 ? qFromLittleEndian<quint32>(line + 4 * x) : qFromBigEndian<quint32>(line + 4 * x);
    }
    return image;
}

// How the window's image and the screen agree in the window's rectangle. The two are taken one after the
// other, so a moving part (the progress window's animation) may differ; a window the screen does not show
// differs almost everywhere.
struct Agreement
{
    qint64 pixels = 0;
    qint64 differing = 0;
    int colours = 0; // in the window's own image: a window that drew nothing has one
    bool holds() const { return pixels > 0 && differing * 50 <= pixels && colours >= 3; }
};

Agreement compare(const QImage& screen, const QImage& window, const QRect& rect)
{
    Agreement result;
    if (screen.isNull() || window.isNull() || window.size() != rect.size())
        return result;
    QSet<QRgb> seen;
    for (int y = 0; y < rect.height(); ++y) {
        for (int x = 0; x < rect.width(); ++x) {
            const QPoint at = rect.topLeft() + QPoint(x, y);
            const QRgb own = window.pixel(x, y) & 0xffffff;
            if (seen.size() < 3)
                seen.insert(own);
            if (!screen.rect().contains(at))
                continue;
            ++result.pixels;
            if ((screen.pixel(at) & 0xffffff) != own)
                ++result.differing;
        }
    }
    result.colours = int(seen.size());
    return result;
}

// What runs on the X server besides the program.
enum class Session {
    Bare,                   // no window manager: windows are neither framed nor placed by anyone
    Openbox,                // a plain stacking window manager, no compositing
    OpenboxWithCompositing, // the same with a compositing manager, which draws every window onto the screen
};

std::string sessionName(Session session)
{
    switch (session) {
    case Session::Bare:
        return "NoWindowManager";
    case Session::Openbox:
        return "Openbox";
    case Session::OpenboxWithCompositing:
        return "OpenboxWithCompositing";
    }
    return {};
}

void PrintTo(Session session, std::ostream* out)
{
    *out << sessionName(session);
}

// An X server of our own, with the window and compositing managers the session asks for.
class Desktop
{
public:
    explicit Desktop(Session session) : m_session(session) {}
    ~Desktop() { stop(); }

    bool start(ScopedTestEnv& env, QString* why)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_fbDir = env.root() + QStringLiteral("/fb");
        QDir().mkpath(m_fbDir);
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-nocursor"), QStringLiteral("-fbdir"), m_fbDir,
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight)});
        if (!m_server.waitForStarted(10000) || !eventually([&] { return m_server.canReadLine(); }, 10000)) {
            *why = QStringLiteral("Xvfb named no display");
            return false;
        }
        env.set("DISPLAY", QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed()));
        if (m_session == Session::Bare)
            return true;
        m_manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_manager.setStandardOutputFile(QProcess::nullDevice());
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        const bool managing = m_manager.waitForStarted(10000) && eventually([] {
                                  return run(QStringLiteral("xprop"),
                                             {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                      .contains("window id");
                              });
        if (!managing) {
            *why = QStringLiteral("openbox did not start");
            return false;
        }
        if (m_session != Session::OpenboxWithCompositing)
            return true;
        m_compositor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_compositor.setStandardOutputFile(QProcess::nullDevice());
        m_compositor.start(QStringLiteral("xcompmgr"), {});
        // It announces nothing a tool can read: it must still be running once it has taken over the screen.
        const bool compositing = m_compositor.waitForStarted(10000) && !m_compositor.waitForFinished(1000);
        if (!compositing)
            *why = QStringLiteral("xcompmgr did not start");
        return compositing;
    }

    bool running() const
    {
        return m_server.state() == QProcess::Running &&
               (m_session == Session::Bare || m_manager.state() == QProcess::Running) &&
               (m_session != Session::OpenboxWithCompositing || m_compositor.state() == QProcess::Running);
    }

    void stop()
    {
        for (QProcess* process : {&m_compositor, &m_manager, &m_server})
            TesselaTest::stopProcess(*process);
    }

    QImage screen() const { return readFrameBuffer(m_fbDir + QStringLiteral("/Xvfb_screen0")); }

private:
    Session m_session;
    QString m_fbDir;
    QProcess m_server;
    QProcess m_manager;
    QProcess m_compositor;
};

// One top-level window of the program, found by its exact title.
struct Window
{
    QString id;
    QRect rect; // the client area, in screen coordinates
    explicit operator bool() const { return !id.isEmpty() && rect.isValid(); }
};

// The window's client rectangle on the screen, when it is viewable.
Window describeWindow(const QString& id)
{
    Window window;
    window.id = id;
    const QString info = QString::fromUtf8(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id}));
    const auto number = [&](const QString& label) {
        const QRegularExpressionMatch match = QRegularExpression(label + QStringLiteral(":\\s+(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    if (!info.contains(QStringLiteral("IsViewable")))
        return {};
    window.rect =
        QRect(number(QStringLiteral("Absolute upper-left X")), number(QStringLiteral("Absolute upper-left Y")),
              number(QStringLiteral("Width")), number(QStringLiteral("Height")));
    return window;
}

// An empty title finds the program's visible window without title text (WM_NAME empty), as the version dialog is.
Window findWindow(qint64 pid, const QString& title)
{
    const QStringList search{QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--pid"), QString::number(pid)};
    if (title.isEmpty()) {
        const QByteArray ids = run(QStringLiteral("xdotool"),
                                   search + QStringList{QStringLiteral("--classname"), QStringLiteral("^tessela$")});
        for (const QByteArray& line : ids.trimmed().split('\n')) {
            const QString id = QString::fromLatin1(line.trimmed());
            if (id.isEmpty())
                continue;
            const QByteArray name =
                run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_NAME")});
            // xprop writes an empty name as "WM_NAME(STRING) = " with nothing after it.
            const QByteArray value = name.mid(name.indexOf('=') + 1).trimmed();
            if (name.contains('=') && (value.isEmpty() || value == "\"\""))
                if (const Window window = describeWindow(id))
                    return window;
        }
        return {};
    }
    const QByteArray ids =
        run(QStringLiteral("xdotool"),
            search + QStringList{QStringLiteral("--name"),
                                 QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    const QList<QByteArray> lines = ids.trimmed().split('\n');
    if (lines.isEmpty() || lines.last().isEmpty())
        return {};
    return describeWindow(QString::fromLatin1(lines.last().trimmed()));
}

QImage windowImage(const Window& window, const QString& folder)
{
    const QString path = folder + QStringLiteral("/window.png");
    QFile::remove(path);
    bool ok = false;
    run(QStringLiteral("import"), {QStringLiteral("-window"), window.id, path}, &ok);
    return ok ? QImage(path).convertToFormat(QImage::Format_RGB32) : QImage();
}

class DesktopPaint : public ::testing::TestWithParam<Session>
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xprop", "import", "openbox", "xcompmgr"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << "needs " << tool;
        }
        ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
        ASSERT_TRUE(m_sim.isRunning()) << m_sim.errorText().toStdString();
        m_sim.applyTo(m_env);
        ASSERT_TRUE(m_sim.addAccount(kTel, kPassword));
        const QString tmp = m_env.root() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        m_env.set("TMPDIR", tmp);
        m_env.set("QT_QPA_PLATFORM", QStringLiteral("xcb"));
        m_env.set("TESSELA_CLOCK_SHIFT_FILE", clockShiftFile());
        // No session bus: the program must not wait on one to come up.
        m_env.set("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + m_env.root() + QStringLiteral("/no-bus"));
        ASSERT_TRUE(installFerroxSim(m_env.programDir()));
        // The adapter's modem driver, without which the program does not start this adapter version.
        QProcess driver;
        driver.start(ferroxSimProgram(), {QStringLiteral("--install-driver"), QStringLiteral("modem")});
        ASSERT_TRUE(driver.waitForFinished(10000) && driver.exitCode() == 0);

        // The account's settings: the fax-send progress window is shown, and faxes the adapter receives are
        // forwarded to the service.
        XmlCls settings;
        settings.DefaultSet();
        settings.nFaxSendProgress = 1;
        settings.nLocalRecvFaxForward = 1;
        const QString file = XmlPaths::accountSettingsFile(kTel);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        settings.SetXmlFileName(file);
        ASSERT_TRUE(settings.Kestrel_XmlWrite());

        QString why;
        m_desktop = std::make_unique<Desktop>(GetParam());
        ASSERT_TRUE(m_desktop->start(m_env, &why)) << why.toStdString();
    }

    void TearDown() override
    {
        TesselaTest::stopProcess(m_program, 20000);
        stopFerroxSim();
        m_desktop.reset();
    }

    QString clockShiftFile() const { return m_env.root() + QStringLiteral("/clock-shift"); }
    QString log() const
    {
        QString all;
        const QDir folder(m_env.programDir() + QStringLiteral("/TsLog"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            all += QString::fromUtf8(readFile(folder.filePath(name)));
        return all;
    }

    Window waitForWindow(const QString& title)
    {
        Window window;
        eventually([&] { return bool(window = findWindow(m_program.processId(), title)); });
        return window;
    }

    // The window's own image and the screen agree in its rectangle (allowing a moment for it to be drawn).
    void expectOnScreen(const QString& title, Window* found = nullptr)
    {
        SCOPED_TRACE(title.isEmpty() ? std::string("the window without title text") : title.toStdString());
        const Window window = waitForWindow(title);
        ASSERT_TRUE(window) << "no visible window"
                            << (m_desktop->running() ? "" : " (the X server or a manager of the desktop ended)");
        if (found)
            *found = window;
        Agreement agreement;
        QImage screen;
        const bool holds = eventually([&] {
            screen = m_desktop->screen();
            agreement = compare(screen, windowImage(window, m_env.root()), window.rect);
            return agreement.holds();
        });
        EXPECT_TRUE(holds) << agreement.differing << " of " << agreement.pixels
                           << " pixels differ from the window's own image, which has " << agreement.colours
                           << " colours";
        saveScreenshot(title, screen);
    }

    // With TESSELA_SCREENSHOT_DIR set, each checked screen is kept there for a person to look at.
    void saveScreenshot(const QString& title, const QImage& screen) const
    {
        const QString folder = qEnvironmentVariable("TESSELA_SCREENSHOT_DIR");
        if (folder.isEmpty() || screen.isNull())
            return;
        QDir().mkpath(folder);
        screen.save(QStringLiteral("%1/%2-%3.png")
                        .arg(folder, QString::fromStdString(sessionName(GetParam())),
                             title.isEmpty() ? QStringLiteral("untitled") : title));
    }

    void key(const Window& window, const QStringList& keys)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.id});
        run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
    }
    void type(const QString& text)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    KestrelSim m_sim;
    ScopedTestEnv m_env;
    std::unique_ptr<Desktop> m_desktop;
    QProcess m_program;
};

TEST_P(DesktopPaint, EveryWindowOverTheMainWindowShowsOnTheScreen)
{
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_program.start(kProgram);
    ASSERT_TRUE(m_program.waitForStarted(10000));

    // Start-up without a saved login: the login dialog over the main window.
    Window login;
    expectOnScreen(QStringLiteral("ログイン"), &login);
    ASSERT_TRUE(login);
    const Window main = waitForWindow(QStringLiteral("Tessela for Kestrel"));
    ASSERT_TRUE(main);
    EXPECT_TRUE(main.rect.contains(login.rect));

    // The status window opens as its file says, over the main window, once the adapter has started.
    const QRect area = main.rect;
    const QByteArray status = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XmlStatusCls>\n"
                                             "  <nX>%1</nX>\n  <nY>%2</nY>\n  <nView>1</nView>\n  <nTop>0</nTop>\n"
                                             "</XmlStatusCls>\n")
                                  .arg(area.x() + 20)
                                  .arg(area.y() + 40)
                                  .toUtf8();
    ASSERT_TRUE(writeFile(m_env.programDir() + QStringLiteral("/Status.xml"), status));

    // Logging in as a user types; the program then starts the adapter.
    key(login, {QStringLiteral("ctrl+a")});
    type(kTel);
    key(login, {QStringLiteral("Tab")});
    type(kPassword);
    key(login, {QStringLiteral("Return")});
    ASSERT_TRUE(eventually([&] { return !m_sim.sessionId(kTel).isEmpty(); })) << "the login did not reach the service";
    ASSERT_TRUE(eventually([] {
        bool ok = false;
        ferroxCtl(QStringLiteral("ping"), &ok);
        return ok;
    })) << "the adapter was not started";
    expectOnScreen(QStringLiteral("状態"));

    // The fax-send progress window, as the adapter reports a fax being made.
    ferroxCtl(QStringLiteral("status 10 11"));
    expectOnScreen(QStringLiteral("FAX送信状況"));

    // A message box: the adapter reports an error.
    ferroxCtl(QStringLiteral("status 90 10003"));
    Window box;
    expectOnScreen(QStringLiteral("Tessela"), &box);
    if (box) {
        key(box, {QStringLiteral("Return")});
        EXPECT_TRUE(eventually([&] { return !findWindow(m_program.processId(), QStringLiteral("Tessela")); }));
    }

    // The options and the version dialog, opened from their menus as a user does, and closed with Escape.
    const auto openAndClose = [&](const QStringList& keys, const QString& title) {
        key(main, keys);
        Window dialog;
        expectOnScreen(title, &dialog);
        if (!dialog)
            return;
        key(dialog, {QStringLiteral("Escape")});
        EXPECT_TRUE(eventually([&] { return !findWindow(m_program.processId(), title); }));
    };
    openAndClose({QStringLiteral("alt+s"), QStringLiteral("e")}, QStringLiteral("環境設定"));
    // The version dialog has no title text.
    openAndClose({QStringLiteral("alt+h"), QStringLiteral("a")}, QString());

    // The offline alert: after a fax the adapter received is forwarded, forwarding the next one fails, and
    // fails again once the program has been offline for the alert limit (30 minutes).
    ferroxCtl(QStringLiteral("received-fax from=0399999998"));
    ASSERT_TRUE(eventually([&] {
        for (const QJsonValue& request : m_sim.received())
            if (request[QStringLiteral("path")].toString().endsWith(QStringLiteral("/receive")))
                return log().contains(QStringLiteral("▲End(KestrelApp::Form1::ForwardLocalRecvFax)"));
        return false;
    })) << "the first received fax was not forwarded";
    ASSERT_TRUE(m_sim.failNext(1000, SimFailMode::Http500));
    const QByteArray received = ferroxCtl(QStringLiteral("received-fax from=0399999999"));
    ASSERT_TRUE(eventually([&] { return log().contains(QStringLiteral("【オフライン状態】に切替えます")); }))
        << received.toStdString() << "\n"
        << log().right(4000).toStdString();
    ASSERT_TRUE(writeFile(clockShiftFile(), "1860"));
    QTest::qWait(300);
    ferroxCtl(QStringLiteral("kestrel 3"));
    expectOnScreen(QStringLiteral("警告"));

    // The window and compositing managers were there all along.
    EXPECT_TRUE(m_desktop->running());
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopPaint,
                         ::testing::Values(Session::Bare, Session::Openbox, Session::OpenboxWithCompositing),
                         [](const ::testing::TestParamInfo<Session>& info) { return sessionName(info.param); });

} // namespace
