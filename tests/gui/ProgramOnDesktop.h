#pragma once

// The real program on an X server with a window manager, logged in to kestrel-sim, and what the desktop's
// accessibility bus reads from it (tests/gui/a11y_walk.py, the way a screen reader reads it).

#include "XSession.h"
#include "foundation/XmlCls.h"
#include "foundation/XmlPaths.h"
#include "support/KestrelSim.h"
#include "support/TestEnv.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

namespace TesselaTest {

inline const QString kProgram = QStringLiteral(TESSELA_BINARY_DIR "/src/tessela");
inline const QString kWalker = QStringLiteral(TESSELA_FIXTURES_DIR "/../gui/a11y_walk.py");
inline const QString kTel = QStringLiteral("0312345678");
inline const QString kPassword = QStringLiteral("pass1234");

inline QString python()
{
    // The distribution's interpreter, which has the accessibility bindings of the distribution's packages.
    return QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable() ? QStringLiteral("/usr/bin/python3")
                                                                        : QStringLiteral("python3");
}

inline bool accessibilityBusRuns()
{
    const QByteArray answer =
        runTool(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                 QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.a11y.Bus")});
    return answer.contains("boolean true");
}

// A folder's name without the unread count after it ("受信FAX(2)", "送信待ちFAX[1]").
inline QString withoutCount(QString name)
{
    return name.remove(QRegularExpression(QStringLiteral("[(\\[]\\d+[)\\]]$")));
}

// What the walker read: the showing objects of the program's windows and what it found wrong with them.
struct Tree
{
    QJsonArray objects;
    QStringList problems;

    QJsonObject find(const QString& role, const QString& name) const
    {
        for (const QJsonValue& value : objects) {
            const QJsonObject object = value.toObject();
            if (object[QStringLiteral("role")].toString() == role && object[QStringLiteral("name")].toString() == name)
                return object;
        }
        return {};
    }
    // A folder selector by its name without the count and the panel it is in.
    QJsonObject folder(const QString& name, const QString& panel) const
    {
        for (const QJsonValue& value : objects) {
            const QJsonObject object = value.toObject();
            if (object[QStringLiteral("role")].toString() == QStringLiteral("radio button") &&
                withoutCount(object[QStringLiteral("name")].toString()) == name &&
                object[QStringLiteral("description")].toString() == panel)
                return object;
        }
        return {};
    }
    bool has(const QString& role, const QString& name) const { return !find(role, name).isEmpty(); }
    static bool inState(const QJsonObject& object, const QString& state)
    {
        return object[QStringLiteral("states")].toArray().contains(state);
    }
    // The object that has the keyboard focus (empty when none has).
    QJsonObject focused() const
    {
        for (const QJsonValue& value : objects)
            if (inState(value.toObject(), QStringLiteral("focused")))
                return value.toObject();
        return {};
    }
    // Every object with that name, as "role[name]" lines (for a failure's message).
    std::string named(const QString& name) const
    {
        QStringList lines;
        for (const QJsonValue& value : objects)
            if (value[QStringLiteral("name")].toString() == name)
                lines << QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    std::string report() const { return problems.join(QLatin1Char('\n')).toStdString(); }
};

inline Tree readTree(qint64 pid)
{
    Tree tree;
    const QByteArray out = runTool(python(), {kWalker, QString::number(pid)}, nullptr, 60000);
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    tree.objects = root[QStringLiteral("objects")].toArray();
    for (const QJsonValue& problem : root[QStringLiteral("problems")].toArray())
        tree.problems << problem.toString();
    if (root.isEmpty())
        tree.problems << QStringLiteral("the walker gave no answer: ") + QString::fromUtf8(out.left(2000));
    return tree;
}

class ProgramOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString tool = XSession::missingTool(); !tool.isEmpty())
            GTEST_SKIP() << "needs " << tool.toStdString();
        if (QProcess::execute(python(), {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
            GTEST_SKIP() << "needs pyatspi";
        if (!accessibilityBusRuns())
            GTEST_SKIP() << "needs the accessibility bus (scripts/with-test-services starts it)";
        ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the tessela target first";
        ASSERT_TRUE(m_sim.isRunning()) << m_sim.errorText().toStdString();
        m_sim.applyTo(m_env);
        ASSERT_TRUE(m_sim.addAccount(kTel, kPassword));
        for (SimFolder folder : {SimFolder::Fax, SimFolder::Send, SimFolder::Msg})
            ASSERT_FALSE(m_sim.addMessage(kTel, folder, {{QStringLiteral("notify"), false}}).isEmpty());
        // Arrivals are looked for at every tick of the polling timer.
        ASSERT_TRUE(m_sim.setEnv({{QStringLiteral("Interval"), 10}}));
        const QString tmp = m_env.root() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        m_env.set("TMPDIR", tmp);
        m_env.set("QT_QPA_PLATFORM", QStringLiteral("xcb"));
        m_env.set("QT_ACCESSIBILITY", QStringLiteral("1"));
        m_env.set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", QStringLiteral("1"));
        m_env.set("TESSELA_MESSAGEBOX_LOG", m_env.root() + QStringLiteral("/message-boxes.txt"));

        KestrelApp::XmlCls settings;
        settings.DefaultSet();
        const QString file = KestrelApp::XmlPaths::accountSettingsFile(kTel);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        settings.SetXmlFileName(file);
        ASSERT_TRUE(settings.Kestrel_XmlWrite());

        prepareDesktop();
        if (HasFatalFailure() || IsSkipped())
            return;
        QString why;
        ASSERT_TRUE(m_x.start(m_env, m_screen, &why)) << "Xvfb with openbox did not start: " << why.toStdString();
        startOnDesktop();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(kProgram);
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }

    void TearDown() override { stopProcess(m_program, 20000); }

    // The desktop's settings the program is to find when it starts (its theme, its fonts).
    virtual void prepareDesktop() {}
    // What is to run on the desktop before the program starts (a screen reader).
    virtual void startOnDesktop() {}

    // Types the number and the password into the login dialog and presses Enter, as a user does, once the dialog
    // has the keyboard.
    void logInByKeys()
    {
        ASSERT_TRUE(waitFor([] { return XSession::activeWindowName() == QStringLiteral("ログイン"); }, 20000, 100))
            << "the login dialog does not have the keyboard: " << XSession::activeWindowName().toStdString();
        XSession::keys({QStringLiteral("ctrl+a")});
        XSession::type(kTel);
        XSession::keys({QStringLiteral("Tab")});
        XSession::type(kPassword);
        XSession::keys({QStringLiteral("Return")});
    }

    // Opens the options dialog from its menu, hands each of its seven pages in turn (1 to 7, read on the bus) to
    // the visitor, and closes it with Escape.
    void visitOptionsPages(const std::function<void(int page, const Tree& tree)>& visit)
    {
        const QString dialog = QStringLiteral("dialog"), options = QStringLiteral("環境設定");
        XSession::keys({QStringLiteral("alt+s"), QStringLiteral("e")});
        ASSERT_TRUE(treeWhen([&](const Tree& t) { return t.has(dialog, options); }).has(dialog, options));
        // Each page once its tab is the current one (the tab bar is read by the name of its current tab).
        const auto selectedTab = [](const Tree& t) {
            for (const QJsonValue& value : t.objects)
                if (value[QStringLiteral("role")].toString() == QStringLiteral("page tab list"))
                    return value[QStringLiteral("name")].toString();
            return QString();
        };
        QString previous;
        for (int page = 1; page <= 7; ++page) {
            const Tree tree = treeWhen([&](const Tree& t) {
                const QString tab = selectedTab(t);
                return !tab.isEmpty() && tab != previous;
            });
            previous = selectedTab(tree);
            ASSERT_FALSE(previous.isEmpty()) << "no page of the options dialog came up as page " << page;
            visit(page, tree);
            XSession::keys({QStringLiteral("ctrl+Tab")});
        }
        XSession::keys({QStringLiteral("Escape")});
        ASSERT_TRUE(waitFor([&] { return !readTree(m_program.processId()).has(dialog, options); }, 10000, 300));
    }

    // The tree once the condition holds on it (the last one read when it never does).
    Tree treeWhen(const std::function<bool(const Tree&)>& condition, int milliseconds = 20000)
    {
        Tree tree;
        waitFor(
            [&] {
                tree = readTree(m_program.processId());
                return condition(tree);
            },
            milliseconds, 300);
        return tree;
    }

    KestrelSim m_sim;
    ScopedTestEnv m_env;
    XSession m_x;
    QSize m_screen{1280, 1024};
    QProcess m_program;
};

} // namespace TesselaTest
