/*
 * Plays the adapter's side of a window-message exchange with one client. start opens the endpoint
 * and publishes its handle in the registry; from then on the event loop drives everything.
 * Messages from the client reach onMessage, which records and answers them, while lines from the
 * control socket reach command, which posts messages, sets up later replies or drops fax files.
 * Both paths share m_client, which comes from the registry at start or from a later
 * WM_APP_ferroxHWND; 0 means that no client is known.
 */
#include "Adapter.h"

#include "ControlSocket.h"
#include "FaxImage.h"

#include "foundation/RegCls.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <unistd.h>

namespace FerroxSim {

using KestrelApp::Platform::RegistryKey;
using KestrelApp::Platform::RegistryRoot;
using KestrelApp::Platform::RegStatus;

namespace {

// The names messageName can turn a number back into. A message not listed here is recorded by its
// number.
const char* const kMessageNames[] = {
    "WM_USER_START", "WM_USER_STATUS", "WM_USER_KESTREL", "WM_USER_CONFIG", "WM_USER_EXIT",
    "WM_APP_FERROX_Enabled", "WM_APP_ferroxHWND", "WM_APP_CONFIG", "WM_APP_CONNECT_CHK", "WM_APP_EXIT",
};

// Message numbers are assigned by name at run time, so they cannot be case labels. The comparisons
// in onMessage rely on a name giving the same number each time.
quint32 id(const char* name)
{
    return KestrelApp::Platform::registerWindowMessage(QLatin1String(name));
}

RegistryKey clientKey()
{
    return RegistryKey(RegistryRoot::CurrentUser, QLatin1String(KestrelApp::Platform::kKestrelKeyPath));
}

// key=value words after the command name.
QString option(const QStringList& words, const QString& name, const QString& fallback = {})
{
    // The equals sign belongs to the prefix, so "to" does not match "total=5". The first match
    // wins, and "name=" gives an empty text, not the fallback.
    const QString prefix = name + QLatin1Char('=');
    for (const QString& word : words) {
        if (word.startsWith(prefix))
            return word.mid(prefix.size());
    }
    return fallback;
}

// On failure number is set to 0, not left as it was, so callers must look at the result first.
bool toNumber(const QString& text, qint64& number)
{
    bool ok = false;
    number = text.toLongLong(&ok);
    return ok;
}

} // namespace

Adapter::Adapter(AdapterOptions options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    connect(&m_endpoint, &KestrelApp::Platform::MessageEndpoint::messageReceived, this, &Adapter::onMessage);
}

Adapter::~Adapter() = default;

// The endpoint has to be open before anything else, because the watched file and the published
// registry value are both made from its handle.
bool Adapter::start(QString& error)
{
    if (!m_endpoint.open()) {
        error = QStringLiteral("the window-message endpoint cannot be opened");
        return false;
    }
    m_endpointFile = KestrelApp::Platform::joinPath(KestrelApp::Platform::windowMessageFolder(),
                                                    QString::number(m_endpoint.handle()));
    m_control = new ControlServer([this](const QByteArray& line) { return command(line); }, this);
    QString controlError;
    // Without a control socket the adapter still serves its client, so this is only a warning.
    if (!m_control->listen(m_options.controlPath, controlError))
        qWarning("ferrox: no control socket: %s", qPrintable(controlError));

    // A stand-in left behind by an ended test must not run on: when its message folder is gone, so is its
    // client.
    m_watch = new QTimer(this);
    // Checked once a second.
    connect(m_watch, &QTimer::timeout, this, [this] {
        if (!QFileInfo::exists(m_endpointFile))
            QCoreApplication::exit(0);
    });
    m_watch->start(1000);

    // The handle is written only after create() has succeeded, and the chain stops at the first
    // failure, so errorText() belongs to the step that failed.
    RegistryKey key = clientKey();
    if (key.create() != RegStatus::Ok ||
        key.writeNumber(QLatin1String(KestrelApp::RegValue::FaxAdpHWND), static_cast<qint32>(m_endpoint.handle())) !=
            RegStatus::Ok ||
        key.writeString(QLatin1String(KestrelApp::RegValue::PstnNo), m_options.pstnNo) != RegStatus::Ok) {
        error = QStringLiteral("the shared registry values cannot be written: %1").arg(key.errorText());
        return false;
    }
    // The client's handle is read as text. A missing value leaves m_client at 0 and a text that is
    // no number gives 0; announce then sends nothing and the client can still make itself known by
    // message.
    QString client;
    if (key.readString(QLatin1String(KestrelApp::RegValue::WndHWND), client) == RegStatus::Ok)
        m_client = client.toUInt();
    announce();
    return true;
}

void Adapter::announce()
{
    if (m_client == 0)
        return;
    // lParam carries our own handle, so the client learns where to send its messages.
    post(id("WM_USER_START"), 0, static_cast<qint32>(m_endpoint.handle()));
    // A negative startStatus leaves the client with the start message alone, for tests that send
    // the state later through "status".
    if (m_options.startStatus >= 0)
        post(id("WM_USER_STATUS"), static_cast<quint32>(m_options.startStatus), 0);
}

bool Adapter::post(quint32 message, quint32 wParam, qint32 lParam)
{
    return KestrelApp::Platform::postWindowMessage(m_client, message, wParam, lParam);
}

QString Adapter::messageName(quint32 message) const
{
    for (const char* name : kMessageNames) {
        if (id(name) == message)
            return QLatin1String(name);
    }
    return QString::number(message);
}

void Adapter::onMessage(quint32 message, quint32 wParam, qint32 lParam)
{
    // Recorded before it is handled, so messages without a branch below show up in "state" too. An
    // entry reads like "WM_APP_FERROX_Enabled 1 0": name, wParam, lParam.
    m_received.append(QStringLiteral("%1 %2 %3").arg(messageName(message)).arg(wParam).arg(lParam));
    if (message == id("WM_APP_ferroxHWND")) {
        // Later posts go to this window, replacing the one found in the registry. No start message
        // is sent in return; the "start" command does that.
        m_client = wParam;
    } else if (message == id("WM_APP_FERROX_Enabled")) {
        m_enabled = static_cast<int>(wParam);
    } else if (message == id("WM_APP_CONNECT_CHK")) {
        // The port check ends with the modem found (ready) or no port found at all.
        if (m_portCheckOk)
            post(id("WM_USER_STATUS"), 1, 0);
        else
            post(id("WM_USER_STATUS"), 90, 10001);
    } else if (message == id("WM_APP_CONFIG")) {
        // The settings window closed: 20 reports settings without error.
        post(id("WM_USER_CONFIG"), 1, m_configResult);
    } else if (message == id("WM_APP_EXIT")) {
        finish();
    }
}

void Adapter::finish()
{
    RegistryKey key = clientKey();
    QString current;
    // Only our own handle is withdrawn; another adapter may have published its own meanwhile.
    if (key.readString(QLatin1String(KestrelApp::RegValue::FaxAdpHWND), current) == RegStatus::Ok &&
        current.toUInt() == m_endpoint.handle())
        key.writeNumber(QLatin1String(KestrelApp::RegValue::FaxAdpHWND), 0);
    // This only asks the event loop to end; exec() returns in main once control is back there.
    QCoreApplication::exit(0);
}

// Writes a fax file into the folder the client published, then tells the client. With
// stamp=20260305070809, "waiting-fax to=123" makes MLSF20260305070809_123.tif and "received-fax
// from=123" makes 20260305070809_123_N.tif. The arguments are checked before anything is written.
QByteArray Adapter::dropFax(const QStringList& words, bool outgoing)
{
    const char* pathValue = outgoing ? KestrelApp::RegValue::SendPath : KestrelApp::RegValue::RecvPath;
    QString folder;
    if (clientKey().readString(QLatin1String(pathValue), folder) != RegStatus::Ok || folder.isEmpty())
        return QByteArray("error no ") + pathValue;
    const QString number = option(words, outgoing ? QStringLiteral("to") : QStringLiteral("from"));
    if (number.isEmpty())
        return outgoing ? "error to=<number> is missing" : "error from=<number> is missing";
    const QString stamp =
        option(words, QStringLiteral("stamp"), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    // The limit of 99 also keeps the later cast to int within range.
    qint64 pages = 1;
    if (!toNumber(option(words, QStringLiteral("pages"), QStringLiteral("1")), pages) || pages < 1 || pages > 99)
        return "error pages=<1..99>";
    QString name = option(words, QStringLiteral("name"));
    if (name.isEmpty()) {
        // Passing both values to one arg() call fills the places in a single pass, so a percent
        // sign in the stamp is not taken for another place.
        name = outgoing ? QStringLiteral("MLSF%1_%2.tif").arg(stamp, number)
                        : QStringLiteral("%1_%2_N.tif").arg(stamp, number);
    }
    // Checked after the default name is built, so a slash that came in through stamp or the number
    // is refused as well.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
        return "error the name must stay in the folder";
    const QString path = KestrelApp::Platform::joinPath(folder, name);
    QString error;
    if (!writeFaxImage(path, static_cast<int>(pages), error))
        return "error " + error.toUtf8();
    // Posted after the file is complete, so a client that looks at once finds it. notify=0 leaves
    // the message out. The answer reports on the file, not on the message.
    if (option(words, QStringLiteral("notify"), QStringLiteral("1")) != QLatin1String("0"))
        post(id("WM_USER_KESTREL"), outgoing ? 2 : 3, 0);
    return "ok " + path.toUtf8();
}

// Compact JSON holds no line break, which keeps the answer on the one line the control channel
// carries. "enabled" stays -1 until the client has sent its flag.
QByteArray Adapter::stateText() const
{
    QJsonObject state;
    state.insert(QStringLiteral("pid"), static_cast<qint64>(::getpid()));
    state.insert(QStringLiteral("handle"), static_cast<qint64>(m_endpoint.handle()));
    state.insert(QStringLiteral("client"), static_cast<qint64>(m_client));
    state.insert(QStringLiteral("enabled"), m_enabled);
    state.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(m_options.arguments));
    state.insert(QStringLiteral("received"), QJsonArray::fromStringList(m_received));
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

// Splits at spaces, so no value can contain one. The word count and the number checks are part of
// each condition: a known command with wrong arguments, such as "status 1", falls through to the
// unknown-command answer.
QByteArray Adapter::command(const QByteArray& line)
{
    const QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return "error empty command";
    const QString& name = words.first();
    qint64 a = 0;
    qint64 b = 0;
    if (name == QLatin1String("ping"))
        return "ok " + QByteArray::number(m_endpoint.handle());
    if (name == QLatin1String("state"))
        return "ok " + stateText();
    if (name == QLatin1String("waiting-fax"))
        return dropFax(words, true);
    if (name == QLatin1String("received-fax"))
        return dropFax(words, false);
    if (name == QLatin1String("start")) {
        if (m_client == 0)
            return "error no client window known";
        announce();
        return "ok";
    }
    // The first number becomes wParam and the second lParam: "status 90 10001" sends what a failed
    // port check sends.
    if (name == QLatin1String("status") && words.size() == 3 && toNumber(words[1], a) && toNumber(words[2], b))
        return post(id("WM_USER_STATUS"), static_cast<quint32>(a), static_cast<qint32>(b)) ? "ok" : "error not posted";
    if (name == QLatin1String("kestrel") && words.size() == 2 && toNumber(words[1], a))
        return post(id("WM_USER_KESTREL"), static_cast<quint32>(a), 0) ? "ok" : "error not posted";
    if (name == QLatin1String("config") && words.size() == 2 && toNumber(words[1], a))
        return post(id("WM_USER_CONFIG"), 1, static_cast<qint32>(a)) ? "ok" : "error not posted";
    // Sends nothing now; it sets the answer to later WM_APP_CONNECT_CHK messages. Any word other
    // than "fail" means the modem is found.
    if (name == QLatin1String("port-check") && words.size() == 2) {
        m_portCheckOk = words[1] != QLatin1String("fail");
        return "ok";
    }
    // Kept for the reply to WM_APP_CONFIG, whereas "config" above posts its value at once.
    if (name == QLatin1String("config-result") && words.size() == 2 && toNumber(words[1], a)) {
        m_configResult = static_cast<int>(a);
        return "ok";
    }
    if (name == QLatin1String("pstn") && words.size() <= 2) {
        // "pstn" without a number stores an empty text.
        const QString number = words.size() == 2 ? words[1] : QString();
        RegistryKey key = clientKey();
        return key.writeString(QLatin1String(KestrelApp::RegValue::PstnNo), number) == RegStatus::Ok
                   ? QByteArray("ok")
                   : "error " + key.errorText().toUtf8();
    }
    if (name == QLatin1String("exit")) {
        // Runs from the event loop after this call has returned, so the control socket can still
        // send the "ok".
        QTimer::singleShot(0, this, [this] { finish(); });
        return "ok";
    }
    return "error unknown command: " + line;
}

} // namespace FerroxSim
