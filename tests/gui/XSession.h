#pragma once

// An X server of our own with a stacking window manager, the real program on it, and key presses sent the way a
// keyboard sends them (xdotool). For the tests that use the program as a person does.

#include "WaitFor.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace TesselaTest {

// Runs a tool to its end; its output, or empty when it failed.
inline QByteArray runTool(const QString& program, const QStringList& arguments, bool* ok = nullptr,
                          int milliseconds = 15000)
{
    QProcess process;
    process.start(program, arguments);
    const bool done = process.waitForFinished(milliseconds) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (ok)
        *ok = done;
    return process.readAllStandardOutput();
}

class XSession
{
public:
    ~XSession() { stop(); }

    // The tools it needs, or the first one missing.
    static QString missingTool()
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "import"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return QLatin1String(tool);
        return {};
    }

    // Why is told when it does not start: which part failed, and what the X server said.
    // An X server with openbox managing it. A session that does not come up (seldom, under the load of the whole
    // suite, openbox ends without a word on a new server) is stopped and started once more on a server of its own;
    // the first attempt's reason is kept with the second's.
    bool start(ScopedTestEnv& env, const QSize& screen = QSize(1280, 1024), QString* why = nullptr)
    {
        QString first;
        if (startOnce(env, screen, &first))
            return true;
        stop();
        QString second;
        if (startOnce(env, screen, &second))
            return true;
        if (why)
            *why = first + QStringLiteral("; once more: ") + second;
        return false;
    }

    bool startOnce(ScopedTestEnv& env, const QSize& screen, QString* why)
    {
        const auto failed = [&](const QString& part) {
            if (why)
                *why = part + QStringLiteral(" (the X server ") +
                       (m_server.state() == QProcess::Running ? QStringLiteral("runs") : QStringLiteral("ended")) +
                       QStringLiteral("): ") + QString::fromLocal8Bit(m_server.readAllStandardError().right(2000));
            return false;
        };
        m_server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
        if (!m_server.waitForStarted(10000) || !waitFor([&] { return m_server.canReadLine(); }, 10000, 50))
            return failed(QStringLiteral("Xvfb named no display"));
        const QString display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
        env.set("DISPLAY", display);
        m_manager.setStandardOutputFile(QProcess::nullDevice());
        const QString managerLog = env.root() + QStringLiteral("/openbox.log");
        m_manager.setStandardErrorFile(managerLog);
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_manager.waitForStarted(10000))
            return failed(QStringLiteral("openbox did not start on ") + display);
        const bool managing = waitFor(
            [] {
                return runTool(QStringLiteral("xprop"),
                               {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains("window id");
            },
            10000, 100);
        return managing || failed(QStringLiteral("openbox does not manage ") + display + QStringLiteral(" (") +
                                  (m_manager.state() == QProcess::Running ? QStringLiteral("it runs")
                                                                          : QStringLiteral("it ended")) +
                                  QStringLiteral(", it said: ") +
                                  QString::fromLocal8Bit(readFile(managerLog).right(2000)) + QLatin1Char(')'));
    }

    void stop()
    {
        for (QProcess* process : {&m_manager, &m_server})
            stopProcess(*process);
    }

    // The window that has the keyboard: its title, empty when none has.
    static QString activeWindowName()
    {
        bool ok = false;
        const QByteArray name = runTool(QStringLiteral("xdotool"),
                                        {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}, &ok);
        return ok ? QString::fromUtf8(name).trimmed() : QString();
    }

    // Key presses, as the keyboard sends them to whichever window has the focus.
    static void keys(const QStringList& keys)
    {
        runTool(QStringLiteral("xdotool"),
                QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + keys);
    }
    static void type(const QString& text)
    {
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }

    static bool screenshot(const QString& path)
    {
        bool ok = false;
        runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, &ok);
        return ok;
    }

    // The screen, or the part of it that crop names (import's WxH+X+Y), saved once the windows have painted: two
    // captures in a row agree. False when it never settled within the time.
    static bool stillScreenshot(const QString& path, const QString& crop = {}, int milliseconds = 10000)
    {
        QStringList arguments{QStringLiteral("-window"), QStringLiteral("root")};
        if (!crop.isEmpty())
            arguments << QStringLiteral("-crop") << crop;
        arguments << path;
        QImage previous;
        return waitFor(
            [&] {
                bool ok = false;
                runTool(QStringLiteral("import"), arguments, &ok);
                const QImage shot = ok ? QImage(path) : QImage();
                const bool still = !shot.isNull() && shot == previous;
                previous = shot;
                return still;
            },
            milliseconds, 100);
    }

private:
    QProcess m_server;
    QProcess m_manager;
};

} // namespace TesselaTest
