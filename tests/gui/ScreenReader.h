#pragma once

// The desktop's screen reader (Orca) on the test's X server, speaking through a speech-dispatcher of its own whose
// only output module writes each utterance as a line to a file: what a blind user would hear, with no sound device.

#include "WaitFor.h"
#include "XSession.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

namespace TesselaTest {

class ScreenReader
{
public:
    ~ScreenReader() { stop(); }

    // The programs it needs, or the first one missing.
    static QString missingTool()
    {
        for (const char* tool : {"orca", "speech-dispatcher", "dbus-daemon"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return QLatin1String(tool);
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/speech-dispatcher-modules/sd_generic")))
            return QStringLiteral("sd_generic (speech-dispatcher)");
        if (!QFileInfo(QLatin1String(kBusLauncher)).isExecutable())
            return QLatin1String(kBusLauncher);
        return {};
    }

    // Whether a screen reader already runs for this user: the reader refuses to start beside it (and this test
    // ends none it did not start).
    static bool anotherRuns()
    {
        bool found = false;
        runTool(QStringLiteral("pgrep"),
                {QStringLiteral("-u"), QString::number(::getuid()), QStringLiteral("-x"), QStringLiteral("orca")},
                &found);
        return found;
    }

    // Starts the speech server and the reader on the environment's display; true once the reader has spoken its
    // greeting.
    bool start(ScopedTestEnv& env)
    {
        const QString root = m_root = env.root() + QStringLiteral("/reader");
        const QString config = root + QStringLiteral("/speech");
        m_log = root + QStringLiteral("/spoken.txt");
        const QString socket = root + QStringLiteral("/speechd.sock");
        if (!QDir().mkpath(config + QStringLiteral("/modules")) || !QDir().mkpath(root + QStringLiteral("/home")) ||
            !QDir().mkpath(root + QStringLiteral("/logs")))
            return false;
        // The null device of ALSA takes the sound the module never makes; the module's command appends the text
        // (quoted by the module itself) to the log, whole: no chunks a cancelled utterance could cut short.
        const QByteArray server = "AddModule \"log\" \"sd_generic\" \"log.conf\"\n"
                                  "DefaultModule log\n"
                                  "AudioOutputMethod \"alsa\"\n"
                                  "AudioALSADevice \"null\"\n"
                                  "LogLevel 3\n"
                                  "LogDir \"" +
                                  QFile::encodeName(root) + "/logs\"\n";
        QByteArray module = "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> '" + QFile::encodeName(m_log) +
                            "'\"\n"
                            "GenericMaxChunkLength 100000\n"
                            "GenericDelimiters \"\"\n"
                            "DefaultVoice \"voice\"\n";
        // Every language a client may set: the module recodes the text to the language's character set, Latin-1
        // for a language it does not know.
        for (const char* language : {"c", "en", "en-us", "ja", "ja-jp"})
            module += "AddVoice \"" + QByteArray(language) + "\" \"MALE1\" \"voice\"\nGenericLanguage \"" + language +
                      "\" \"" + language + "\" \"utf-8\"\n";
        // A fresh user's settings but for the echo of each key: the reader answers every key press of the program
        // (which waits a tenth of a second for it) and must not fall behind on a busy machine.
        const QByteArray settings = "{\"general\": {\"enableKeyEcho\": false, \"enableEchoByCharacter\": false, "
                                    "\"enableEchoByWord\": false}, \"profiles\": {\"default\": {\"profile\": "
                                    "[\"Default\", \"default\"], \"pronunciations\": {}, \"keybindings\": {}}}, "
                                    "\"pronunciations\": {}, \"keybindings\": {}}\n";
        if (!write(config + QStringLiteral("/speechd.conf"), server) ||
            !write(config + QStringLiteral("/modules/log.conf"), module) ||
            !QDir().mkpath(root + QStringLiteral("/home/.local/share/orca")) ||
            !write(root + QStringLiteral("/home/.local/share/orca/user-settings.conf"), settings))
            return false;

        // A session bus and an accessibility bus of its own, for the program, the reader and the test's walker
        // alone: a reader hears every program on its bus, and the program of another test would be heard (and
        // slowed down by it, as it hands the reader each key press).
        const QString bus = QStringLiteral("unix:path=") + root + QStringLiteral("/session-bus");
        m_bus.setStandardOutputFile(QProcess::nullDevice());
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + bus});
        if (!m_bus.waitForStarted(10000) ||
            !waitFor([&] { return QFileInfo::exists(root + QStringLiteral("/session-bus")); }, 10000, 50))
            return false;
        env.set("DBUS_SESSION_BUS_ADDRESS", bus);
        QProcessEnvironment launcherEnvironment = QProcessEnvironment::systemEnvironment();
        // Its socket goes into a runtime folder of its own.
        QDir().mkpath(root + QStringLiteral("/runtime"));
        launcherEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        m_launcher.setProcessEnvironment(launcherEnvironment);
        m_launcher.setStandardOutputFile(QProcess::nullDevice());
        m_launcher.setStandardErrorFile(QProcess::nullDevice());
        m_launcher.start(QLatin1String(kBusLauncher), {QStringLiteral("--launch-immediately")});
        if (!m_launcher.waitForStarted(10000) ||
            !waitFor(
                [] {
                    return runTool(QStringLiteral("dbus-send"),
                                   {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                    QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                    QStringLiteral("org.a11y.Bus.GetAddress")})
                        .contains("unix:");
                },
                10000, 100))
            return false;

        m_speech.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_speech.setStandardOutputFile(QProcess::nullDevice());
        m_speech.start(QStringLiteral("speech-dispatcher"),
                       {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                        QStringLiteral("--config-dir"), config, QStringLiteral("--communication-method"),
                        QStringLiteral("unix_socket"), QStringLiteral("--socket-path"), socket,
                        QStringLiteral("--pid-file"), root + QStringLiteral("/speechd.pid")});
        if (!m_speech.waitForStarted(10000) || !waitFor([&] { return QFileInfo::exists(socket); }, 10000, 50))
            return false;

        // Its settings are a fresh user's; its own messages in English, whatever the program's language.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SPEECHD_ADDRESS"), QStringLiteral("unix_socket:") + socket);
        environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/.local/share"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("C"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_reader.setProcessEnvironment(environment);
        m_reader.setStandardOutputFile(QProcess::nullDevice());
        m_reader.setStandardErrorFile(root + QStringLiteral("/logs/orca.txt"));
        m_reader.start(QStringLiteral("orca"), QStringList());
        return m_reader.waitForStarted(10000) &&
               waitFor([&] { return spoken().contains(QStringLiteral("Screen reader on")); }, 30000, 100);
    }

    void stop()
    {
        for (QProcess* process : {&m_reader, &m_speech, &m_launcher, &m_bus})
            stopProcess(*process, 5000);
    }

    // Everything spoken so far, one utterance a line.
    QString spoken() const
    {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // For a failure's message: whether the reader and the speech server still run, and the end of the reader's
    // own messages.
    QString state() const
    {
        QFile errors(m_root + QStringLiteral("/logs/orca.txt"));
        const QString tail =
            errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll().right(2000)) : QString();
        return QStringLiteral("reader %1, speech server %2\n%3")
            .arg(m_reader.state() == QProcess::Running ? QStringLiteral("runs") : QStringLiteral("ended"),
                 m_speech.state() == QProcess::Running ? QStringLiteral("runs") : QStringLiteral("ended"), tail);
    }
    // From here on, what is spoken counts as new (see spokenSinceMark).
    void mark() { m_mark = spoken().size(); }
    QString spokenSinceMark() const { return spoken().mid(m_mark); }
    // Whether the pattern is matched by what is spoken after the mark within the time; the mark moves past the
    // match when it is.
    bool hears(const QRegularExpression& pattern, int milliseconds = 10000)
    {
        QRegularExpressionMatch match;
        const bool heard = waitFor(
            [&] {
                match = pattern.match(spokenSinceMark());
                return match.hasMatch();
            },
            milliseconds, 50);
        if (heard)
            m_mark += static_cast<int>(match.capturedEnd());
        return heard;
    }

private:
    static bool write(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
    }

    static constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";

    QProcess m_bus;
    QProcess m_launcher;
    QProcess m_speech;
    QProcess m_reader;
    QString m_root;
    QString m_log;
    int m_mark = 0;
};

} // namespace TesselaTest
