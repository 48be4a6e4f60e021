#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace TesselaTest {

class ScopedTestEnv;

// The three server folders, named as the protocol's "data_type" names them.
enum class SimFolder {
    Fax,  // received faxes, "fax"
    Send, // fax-send results, "send"
    Msg,  // voice messages, "msg"
};
QString simFolderName(SimFolder folder);

// How a failed request ends (control command "fail").
enum class SimFailMode {
    Http500, // status 500 with a plain-text body
    Close,   // the connection is closed without an answer
};

// A running kestrel-sim: a local Kestrel service on 127.0.0.1 with its own test CA, started on a free port
// when constructed and stopped when destroyed. Every control command is sent to the simulator's control port
// and answers a JSON object; "ok" tells whether the command was carried out (see tools/kestrel-sim/PROTOCOL.md).
//
//     KestrelSim sim;
//     ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
//     ScopedTestEnv env;
//     sim.applyTo(env);
//     sim.addAccount("0312345678", "pass word");
//     sim.addMessage("0312345678", SimFolder::Fax, {{"pages", 3}});
class KestrelSim
{
public:
    // extraArgs go to the simulator's command line after the port and state-folder options (e.g. "--demo").
    explicit KestrelSim(const QStringList& extraArgs = {});
    ~KestrelSim();
    KestrelSim(const KestrelSim&) = delete;
    KestrelSim& operator=(const KestrelSim&) = delete;

    // False when the simulator could not be started; errorText() says why.
    bool isRunning() const;
    QString errorText() const { return m_error; }

    int port() const { return m_port; }
    int controlPort() const { return m_controlPort; }
    // "127.0.0.1:PORT", the form TESSELA_SERVICE_HOST takes.
    QString host() const;
    // "https://127.0.0.1:PORT"
    QString baseUrl() const;
    // The PEM file of the simulator's test CA.
    QString caFile() const { return m_caFile; }
    // Sets TESSELA_SERVICE_HOST and TESSELA_CA_FILE in the test's environment.
    void applyTo(ScopedTestEnv& env) const;

    // Sends one control command. The answer object; on a transport or parse failure an object with
    // "ok": false and "error" describing it.
    QJsonObject control(const QString& command, const QJsonObject& args = {}) const;

    // ---- accounts ----
    // fields: "enabled" (bool, default true), "suspended" (bool, default false), "service_point" (default 1000),
    // "limit" (text, default "2099/12/31").
    bool addAccount(const QString& tel, const QString& password, const QJsonObject& fields = {});
    // changes: any of "password", "enabled", "suspended", "service_point", "limit".
    bool modifyAccount(const QString& tel, const QJsonObject& changes);
    // The account's whole state: "tel", "enabled", "suspended", "service_point", "limit",
    // "session" ({"login_id", "session_id"} or null), "flags" ({"fax", "voice", "send_result"}),
    // "folders" ({"fax": [...], "send": [...], "msg": [...]}, records as the service lists them, newest first),
    // "pending_sends" ([{"destination_number", "reserve_datetime", "pages", "file_size"}]).
    // Empty object when the account does not exist.
    QJsonObject account(const QString& tel) const;
    // The records of one folder, newest first, exactly as "/update" would list them.
    QJsonArray folder(const QString& tel, SimFolder folder) const;
    // The current session's login id and session id, or empty texts when the account has no session.
    QString loginId(const QString& tel) const;
    QString sessionId(const QString& tel) const;

    // ---- messages and arrivals ----
    // Adds a message to a folder and returns its id ("" on failure). fields (all optional):
    //   "number" (other party), "displayname", "datetime" (text exactly as the service writes it; default:
    //   now), "is_read" (bool), "pages" (fax and send), "seconds" (msg), "error_code" (send), "report" (send:
    //   report text), "filepath", "notify" (bool, default true: raises the folder's arrival flag),
    //   "record" (object: keys replacing or adding record keys verbatim), "omit" (array of record keys to leave
    //   out).
    QString addMessage(const QString& tel, SimFolder folder, const QJsonObject& fields = {});
    // A new message with default contents and the arrival flag raised; returns its id.
    QString addArrival(const QString& tel, SimFolder folder);
    // Raises arrival flags without adding messages.
    bool raiseFlags(const QString& tel, bool fax, bool voice, bool sendResult);
    // Ends the account's session as a login elsewhere would.
    bool endSession(const QString& tel);
    // Turns pending "/send" reservations into send results now; returns how many (-1 on failure).
    int completeSends(const QString& tel = {}, int errorCode = 0);
    // values: any of "Interval", "InfoInterval", "FaxInterval", "LoginInterval" (numbers) and "UpdTime" (text;
    // "" returns to the current time).
    bool setEnv(const QJsonObject& values);

    // ---- faults (path: "/ts/new", "/sendlist", ...; empty: any request to the service port) ----
    // The next count requests answer {"result":false,"msg":"System Busy","session_result":true}.
    bool busyNext(int count, const QString& path = {});
    bool failNext(int count, SimFailMode mode, const QString& path = {});
    // The next count requests are answered normally after waiting ms milliseconds.
    bool delayNext(int count, int ms, const QString& path = {});
    // The next count requests answer exactly this body.
    bool respondNext(int count, const QByteArray& body, const QString& path = {}, int status = 200,
                     const QString& contentType = QStringLiteral("application/json"));
    // The next count requests answer a body that is not JSON / JSON that is not an object.
    bool malformedNext(int count, const QString& path = {});
    bool nonObjectNext(int count, const QString& path = {});
    // The next count requests answer a well-formed JSON object padded to exactly bytes, sent with its length or
    // (chunked) without announcing it.
    bool hugeNext(int count, qint64 bytes, bool chunked, const QString& path = {});
    // The next count requests answer such an object of bytes, one byte at a time at bytesPerSecond.
    bool trickleNext(int count, int bytesPerSecond, qint64 bytes, const QString& path = {});
    bool clearFaults();

    // ---- what the service received ----
    // Requests in arrival order, optionally only those of one path. Each: "seq", "method", "path", "query",
    // "content_type", "body" (raw form body; "" for multipart), "fields" ([[name, value], ...] in body order,
    // values percent-decoded from code page 932 to text), "parts" ([{"name", "filename", "content_type", "size",
    // "value" (text parts: the bytes as sent, read as code page 932), "sha256" and "pages" (file parts)}]),
    // "status" (the HTTP status answered), "fault" (the injected fault, or "").
    QJsonArray received(const QString& path = {}) const;
    // The value of the first field of that name in a received request ("" when absent).
    static QString field(const QJsonObject& request, const QString& name);
    // All values of that name, in order (for "id_list[]" and "receive_id[]").
    static QStringList fields(const QJsonObject& request, const QString& name);
    static QJsonObject part(const QJsonObject& request, const QString& name);
    bool clearReceived();
    // Forgets accounts, messages, faults and received requests.
    bool reset();

private:
    bool start(const QStringList& extraArgs);
    bool ok(const QString& command, const QJsonObject& args);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    int m_controlPort = 0;
    QString m_caFile;
    QString m_error;
};

} // namespace TesselaTest
