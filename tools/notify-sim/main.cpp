// A desktop notification server for tests: it owns org.freedesktop.Notifications on the session bus, answers
// Notify and CloseNotification as a desktop's server does, and writes every call it receives and every signal it
// sends as one JSON object a line on its standard output, each call with the process id of the program that made
// it: the session bus is shared, and other programs on it notify too. It prints {"ready":true} once it owns the name.
//
// Commands, one a line on its standard input:
//   invoke ID KEY   the user chose the action KEY of notification ID (ActionInvoked)
// Ends when its standard input ends, or with SIGTERM.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void emitLine(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class NotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The closed reason of the notification protocol for a notification closed by CloseNotification.
    static constexpr uint ClosedByCall = 3;

    void invoke(uint id, const QString& key)
    {
        const bool open = m_open.contains(id);
        emitLine({{QStringLiteral("signal"), QStringLiteral("ActionInvoked")},
                  {QStringLiteral("id"), qint64(id)},
                  {QStringLiteral("key"), key},
                  {QStringLiteral("open"), open}});
        if (open)
            Q_EMIT ActionInvoked(id, key);
    }

public Q_SLOTS:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int expire)
    {
        // A notification that is still open is replaced in place; any other number gets a new one.
        const uint id = replaces != 0 && m_open.contains(replaces) ? replaces : m_next++;
        m_open.insert(id);
        emitLine({{QStringLiteral("call"), QStringLiteral("Notify")},
                  {QStringLiteral("pid"), callerPid()},
                  {QStringLiteral("id"), qint64(id)},
                  {QStringLiteral("app"), app},
                  {QStringLiteral("replaces"), qint64(replaces)},
                  {QStringLiteral("icon"), icon},
                  {QStringLiteral("summary"), summary},
                  {QStringLiteral("body"), body},
                  {QStringLiteral("actions"), QJsonArray::fromStringList(actions)},
                  {QStringLiteral("hints"), QJsonObject::fromVariantMap(hints)},
                  {QStringLiteral("expire"), expire}});
        return id;
    }
    void CloseNotification(uint id)
    {
        emitLine({{QStringLiteral("call"), QStringLiteral("CloseNotification")},
                  {QStringLiteral("pid"), callerPid()},
                  {QStringLiteral("id"), qint64(id)},
                  {QStringLiteral("open"), m_open.contains(id)}});
        close(id, ClosedByCall);
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Tessela tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notify-sim");
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    // The process that sent the call being answered (0 when the bus does not tell). Asked once per connection,
    // while it is there: a program's last call may come as it ends.
    qint64 callerPid()
    {
        const QString sender = message().service();
        const auto known = m_pids.constFind(sender);
        if (known != m_pids.constEnd())
            return *known;
        const QDBusReply<uint> pid = connection().interface()->servicePid(sender);
        if (!pid.isValid())
            return 0;
        m_pids.insert(sender, qint64(pid.value()));
        return qint64(pid.value());
    }

    void close(uint id, uint reason)
    {
        if (!m_open.remove(id))
            return;
        emitLine({{QStringLiteral("signal"), QStringLiteral("NotificationClosed")},
                  {QStringLiteral("id"), qint64(id)},
                  {QStringLiteral("reason"), qint64(reason)}});
        Q_EMIT NotificationClosed(id, reason);
    }

    QSet<uint> m_open;
    QHash<QString, qint64> m_pids;
    // Numbers start at a place of this server's own: a program still holding the number of an earlier server's
    // notice (one that ran before this one on the same bus) must not withdraw or answer to one of this server's.
    uint m_next = QRandomGenerator::global()->bounded(1u, 1u << 30);
};

void quitOnSignal(int)
{
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGTERM, quitOnSignal);
    std::signal(SIGINT, quitOnSignal);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::cerr << "notify-sim: no session bus: " << bus.lastError().message().toStdString() << '\n';
        return 1;
    }
    NotificationServer server;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        std::cerr << "notify-sim: cannot register the object\n";
        return 1;
    }
    // Never queued behind another server: a test must talk to this one or know at once that it cannot.
    const auto owned = bus.interface()->registerService(QStringLiteral("org.freedesktop.Notifications"),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (!owned.isValid() || owned.value() != QDBusConnectionInterface::ServiceRegistered) {
        std::cerr << "notify-sim: org.freedesktop.Notifications is owned by another server\n";
        return 1;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        static std::string pending;
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const QStringList words =
                QString::fromStdString(pending.substr(0, end)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() == 3 && words[0] == QLatin1String("invoke"))
                server.invoke(words[1].toUInt(), words[2]);
            else if (!words.isEmpty())
                emitLine({{QStringLiteral("error"), QStringLiteral("unknown command")}});
        }
    });

    emitLine({{QStringLiteral("ready"), true}});
    const int code = app.exec();
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    return code;
}

#include "main.moc"
