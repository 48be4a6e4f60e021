/*
 * Runs the service simulator as a child process and steers it with JSON commands over a loopback
 * HTTP port. start() launches the program and learns its ports and CA file from the lines it
 * prints; until that has worked, control() answers with a failure object. The account, message,
 * fault and request-log methods are thin wrappers that build arguments, call control() and pick
 * one value from the answer. Errors therefore surface as false, -1 or an empty value, not as
 * exceptions. Calls block, and nothing is cached between them, so each query shows the simulator's
 * state at that moment.
 */
#include "support/KestrelSim.h"

#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace TesselaTest {

namespace {

// Has the shape of a refusal by the simulator, so callers treat a broken connection and a refused
// command alike: "ok" is false and the other keys are absent.
QJsonObject failure(const QString& error)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// One blocking HTTP/1.1 exchange with the control port; the answer's body, or empty with error set.
QByteArray postControl(int port, const QByteArray& path, const QByteArray& body, QString& error)
{
    // Close-on-exec keeps the socket from leaking into programs the test starts meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    // The limit of 30 seconds applies to each single send or receive, not to the whole exchange.
    // When it runs out, the call fails and ends up in the error branches below.
    const timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = QStringLiteral("connect: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return {};
    }
    // "Connection: close" matters for the read loop: the end of the answer is recognised by the
    // peer closing, as the answer's own length header is not read.
    const QByteArray request =
        "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    qsizetype sent = 0;
    while (sent < request.size()) {
        // The kernel may take part of the request, so the rest is sent in further rounds.
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end the
        // test program.
        const ssize_t n =
            ::send(fd, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            error = QStringLiteral("send failed");
            ::close(fd);
            return {};
        }
        sent += n;
    }
    QByteArray response;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            error = QStringLiteral("no answer from the control port");
            ::close(fd);
            return {};
        }
        if (n == 0)
            break;
        response.append(buffer, n);
    }
    ::close(fd);
    // The status line is not looked at: whatever follows the blank line is handed on, and
    // control() judges it by its JSON.
    const qsizetype headerEnd = response.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        error = QStringLiteral("malformed answer from the control port");
        return {};
    }
    return response.mid(headerEnd + 4);
}

} // namespace

// These names are part of the control protocol, both as arguments and as keys of the account's
// "folders" object. The switch has no default, so compilers can warn when an enumerator is added
// without a name.
QString simFolderName(SimFolder folder)
{
    switch (folder) {
    case SimFolder::Fax:
        return QStringLiteral("fax");
    case SimFolder::Send:
        return QStringLiteral("send");
    case SimFolder::Msg:
        return QStringLiteral("msg");
    }
    return {};
}

KestrelSim::KestrelSim(const QStringList& extraArgs)
{
    // A constructor cannot return the result, so a failed start shows up through isRunning() and
    // the stored error text.
    start(extraArgs);
}

KestrelSim::~KestrelSim()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // The simulator gets five seconds to end by itself before it is killed. Waiting again
        // after kill() makes sure that the process is gone before the QProcess object is
        // destroyed.
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

bool KestrelSim::start(const QStringList& extraArgs)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    const QString program = QStringLiteral(TESSELA_BINARY_DIR "/tools/kestrel-sim/kestrel-sim");
    const QString errorFile = m_dir.filePath(QStringLiteral("stderr.txt"));
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    // Port 0 lets the system choose free ports, so several simulators can run side by side. The
    // ports really taken are read from the start-up lines below.
    m_process->setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control-port"),
                                        QStringLiteral("0"), QStringLiteral("--state-dir"),
                                        m_dir.filePath(QStringLiteral("state"))} +
                            extraArgs);
    // Standard error goes to a file, so a talkative child cannot block on a full pipe, and the
    // text can be quoted when the start fails.
    m_process->setStandardErrorFile(errorFile);
    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString());
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(20000);
    // Output arrives in pieces that may split a line, so the marker is searched in everything
    // collected so far. The deadline covers the whole wait: after 15 seconds of slow output, the
    // next read may take 5 more at most.
    while (!out.contains("KESTREL_SIM_READY\n")) {
        // waitForReadyRead() also gives false when the process ends, so a crash at start-up is
        // reported without waiting out the deadline.
        if (deadline.hasExpired() || !m_process->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            QFile errors(errorFile);
            errors.open(QIODevice::ReadOnly);
            m_error = QStringLiteral("kestrel-sim did not get ready: %1").arg(QString::fromLocal8Bit(errors.readAll()));
            return false;
        }
        out += m_process->readAllStandardOutput();
    }
    // The numbers passed to mid() are the prefix lengths: "KESTREL_SIM_PORT=" has 17 characters,
    // so "KESTREL_SIM_PORT=40123" yields 40123. A change to a prefix needs its number changed too.
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("KESTREL_SIM_PORT="))
            m_port = line.mid(17).toInt();
        else if (line.startsWith("KESTREL_SIM_CONTROL_PORT="))
            m_controlPort = line.mid(25).toInt();
        else if (line.startsWith("KESTREL_SIM_CA_FILE="))
            m_caFile = QString::fromLocal8Bit(line.mid(20));
    }
    // toInt() gives 0 for text that is no number, so a garbled port is caught here as well.
    if (m_port <= 0 || m_controlPort <= 0 || m_caFile.isEmpty()) {
        m_error = QStringLiteral("unexpected start-up lines: %1").arg(QString::fromLocal8Bit(out));
        return false;
    }
    return true;
}

// Being alive is not enough: a process that has not announced its service port does not count as
// running.
bool KestrelSim::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running && m_port > 0;
}

QString KestrelSim::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString KestrelSim::baseUrl() const
{
    return QStringLiteral("https://") + host();
}

// The two settings belong together: the host leads clients to this simulator, and the CA file lets
// them accept its certificate.
void KestrelSim::applyTo(ScopedTestEnv& env) const
{
    env.set("TESSELA_SERVICE_HOST", host());
    env.set("TESSELA_CA_FILE", m_caFile);
}

// The command becomes the request path and args the JSON body. Three kinds of trouble are turned
// into a failure object: no control port, a failed exchange, and an answer that is no JSON object.
// A refusal by the simulator is passed on as it came.
QJsonObject KestrelSim::control(const QString& command, const QJsonObject& args) const
{
    if (m_controlPort <= 0)
        return failure(QStringLiteral("kestrel-sim is not running"));
    QString error;
    const QByteArray body =
        postControl(m_controlPort, "/" + command.toUtf8(), QJsonDocument(args).toJson(QJsonDocument::Compact), error);
    if (!error.isEmpty())
        return failure(error);
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return failure(QStringLiteral("the control answer is not a JSON object: %1").arg(QString::fromUtf8(body)));
    return doc.object();
}

bool KestrelSim::ok(const QString& command, const QJsonObject& args)
{
    // A missing or non-boolean "ok" counts as false.
    return control(command, args).value(QLatin1String("ok")).toBool();
}

bool KestrelSim::addAccount(const QString& tel, const QString& password, const QJsonObject& fields)
{
    // insert() replaces an existing key, so the tel and password parameters win over entries of
    // the same name in fields.
    QJsonObject args = fields;
    args.insert(QStringLiteral("tel"), tel);
    args.insert(QStringLiteral("password"), password);
    return ok(QStringLiteral("add_account"), args);
}

bool KestrelSim::modifyAccount(const QString& tel, const QJsonObject& changes)
{
    QJsonObject args = changes;
    args.insert(QStringLiteral("tel"), tel);
    return ok(QStringLiteral("modify_account"), args);
}

// A failed query ends in an empty object, because absent keys convert to empty values all along
// the chain. The methods reading folders and session ids build on this.
QJsonObject KestrelSim::account(const QString& tel) const
{
    return control(QStringLiteral("get_account"), {{QStringLiteral("tel"), tel}})
        .value(QLatin1String("account"))
        .toObject();
}

QJsonArray KestrelSim::folder(const QString& tel, SimFolder folder) const
{
    return account(tel).value(QLatin1String("folders")).toObject().value(simFolderName(folder)).toArray();
}

QString KestrelSim::loginId(const QString& tel) const
{
    return account(tel).value(QLatin1String("session")).toObject().value(QLatin1String("login_id")).toString();
}

QString KestrelSim::sessionId(const QString& tel) const
{
    return account(tel).value(QLatin1String("session")).toObject().value(QLatin1String("session_id")).toString();
}

// Gives the id the simulator assigned, or an empty string when the command failed.
QString KestrelSim::addMessage(const QString& tel, SimFolder folder, const QJsonObject& fields)
{
    QJsonObject args = fields;
    args.insert(QStringLiteral("tel"), tel);
    args.insert(QStringLiteral("folder"), simFolderName(folder));
    return control(QStringLiteral("add_message"), args).value(QLatin1String("id")).toString();
}

QString KestrelSim::addArrival(const QString& tel, SimFolder folder)
{
    return control(QStringLiteral("add_arrival"),
                   {{QStringLiteral("tel"), tel}, {QStringLiteral("folder"), simFolderName(folder)}})
        .value(QLatin1String("id"))
        .toString();
}

bool KestrelSim::raiseFlags(const QString& tel, bool fax, bool voice, bool sendResult)
{
    return ok(QStringLiteral("raise_flags"), {{QStringLiteral("tel"), tel},
                                              {QStringLiteral("fax"), fax},
                                              {QStringLiteral("voice"), voice},
                                              {QStringLiteral("send_result"), sendResult}});
}

bool KestrelSim::endSession(const QString& tel)
{
    return ok(QStringLiteral("end_session"), {{QStringLiteral("tel"), tel}});
}

int KestrelSim::completeSends(const QString& tel, int errorCode)
{
    QJsonObject args{{QStringLiteral("error_code"), errorCode}};
    // An empty number is left out of the request instead of being sent as an empty string.
    if (!tel.isEmpty())
        args.insert(QStringLiteral("tel"), tel);
    const QJsonObject answer = control(QStringLiteral("complete_sends"), args);
    // -1 keeps a failed command apart from a successful one that found nothing to complete, which
    // gives 0.
    return answer.value(QLatin1String("ok")).toBool() ? answer.value(QLatin1String("completed")).toInt() : -1;
}

bool KestrelSim::setEnv(const QJsonObject& values)
{
    return ok(QStringLiteral("set_env"), values);
}

bool KestrelSim::busyNext(int count, const QString& path)
{
    // Unlike the number in completeSends(), the path is sent even when it is empty; the other
    // fault commands do the same.
    return ok(QStringLiteral("busy"), {{QStringLiteral("count"), count}, {QStringLiteral("path"), path}});
}

bool KestrelSim::failNext(int count, SimFailMode mode, const QString& path)
{
    // Close is the one mode tested for; another value goes out as "http500".
    return ok(
        QStringLiteral("fail"),
        {{QStringLiteral("count"), count},
         {QStringLiteral("path"), path},
         {QStringLiteral("mode"), mode == SimFailMode::Close ? QStringLiteral("close") : QStringLiteral("http500")}});
}

bool KestrelSim::delayNext(int count, int ms, const QString& path)
{
    return ok(QStringLiteral("delay"),
              {{QStringLiteral("count"), count}, {QStringLiteral("ms"), ms}, {QStringLiteral("path"), path}});
}

bool KestrelSim::respondNext(int count, const QByteArray& body, const QString& path, int status,
                             const QString& contentType)
{
    // The body travels as a JSON string inside the command, so it has to be valid UTF-8 text;
    // arbitrary bytes would not survive the conversion.
    return ok(QStringLiteral("respond"), {{QStringLiteral("count"), count},
                                          {QStringLiteral("path"), path},
                                          {QStringLiteral("body"), QString::fromUtf8(body)},
                                          {QStringLiteral("status"), status},
                                          {QStringLiteral("content_type"), contentType}});
}

bool KestrelSim::hugeNext(int count, qint64 bytes, bool chunked, const QString& path)
{
    return ok(QStringLiteral("huge"), {{QStringLiteral("count"), count},
                                       {QStringLiteral("path"), path},
                                       {QStringLiteral("bytes"), bytes},
                                       {QStringLiteral("chunked"), chunked}});
}

bool KestrelSim::trickleNext(int count, int bytesPerSecond, qint64 bytes, const QString& path)
{
    return ok(QStringLiteral("trickle"), {{QStringLiteral("count"), count},
                                          {QStringLiteral("path"), path},
                                          {QStringLiteral("bytes_per_second"), bytesPerSecond},
                                          {QStringLiteral("bytes"), bytes}});
}

bool KestrelSim::malformedNext(int count, const QString& path)
{
    return ok(QStringLiteral("malformed"), {{QStringLiteral("count"), count}, {QStringLiteral("path"), path}});
}

bool KestrelSim::nonObjectNext(int count, const QString& path)
{
    return ok(QStringLiteral("non_object"), {{QStringLiteral("count"), count}, {QStringLiteral("path"), path}});
}

bool KestrelSim::clearFaults()
{
    return ok(QStringLiteral("clear_faults"), {});
}

// An empty array can mean that no request matched or that the control call failed.
QJsonArray KestrelSim::received(const QString& path) const
{
    return control(QStringLiteral("received"), {{QStringLiteral("path"), path}})
        .value(QLatin1String("requests"))
        .toArray();
}

// Gives the first value of a repeated field. An absent field and one with an empty value both come
// back empty; fields() tells them apart by the size of its list.
QString KestrelSim::field(const QJsonObject& request, const QString& name)
{
    const QStringList values = fields(request, name);
    return values.isEmpty() ? QString() : values.first();
}

// Form fields are recorded as an array of [name, value] pairs, since a name may occur more than
// once: [["id","1"],["id","2"]] gives "1" and "2" for "id", in that order.
QStringList KestrelSim::fields(const QJsonObject& request, const QString& name)
{
    QStringList values;
    for (const QJsonValue& pair : request.value(QLatin1String("fields")).toArray()) {
        const QJsonArray p = pair.toArray();
        if (p.at(0).toString() == name)
            values.append(p.at(1).toString());
    }
    return values;
}

// The first part of that name wins. An absent part gives an empty object, so a test can go on to
// read a value from it and simply gets an empty one.
QJsonObject KestrelSim::part(const QJsonObject& request, const QString& name)
{
    for (const QJsonValue& p : request.value(QLatin1String("parts")).toArray()) {
        if (p.toObject().value(QLatin1String("name")).toString() == name)
            return p.toObject();
    }
    return {};
}

bool KestrelSim::clearReceived()
{
    return ok(QStringLiteral("clear_received"), {});
}

bool KestrelSim::reset()
{
    return ok(QStringLiteral("reset"), {});
}

} // namespace TesselaTest
