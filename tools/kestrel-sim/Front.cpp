/*
 * Connects the two HTTP ports to the simulator. A request on the service port is read into an
 * Incoming, logged, perhaps delayed, and then either given a fault or handed to the service; its
 * outcome goes back into the log entry last. Huge and slow answers are produced by callbacks that
 * httplib runs after the handler has returned. The control port parses a JSON object and passes it
 * to runControl. Both ports work on the same Simulator, which the routes hold by reference, so it
 * must outlive the servers.
 */
#include "Front.h"

#include "Control.h"
#include "Texts.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <thread>

namespace KestrelSim {

namespace {

QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// With a reader the body has not been read yet and must be pulled in here; without one (GET)
// httplib has already put whatever there is into req.body.
Incoming readRequest(const httplib::Request& req, const httplib::ContentReader* reader)
{
    Incoming in;
    in.method = bytes(req.method);
    in.path = QString::fromStdString(req.path);
    // The query is cut from the raw target, so it keeps its percent-encoding.
    const auto question = req.target.find('?');
    if (question != std::string::npos)
        in.query = bytes(req.target.substr(question + 1));
    in.contentType = bytes(req.get_header_value("Content-Type"));
    if (reader && req.is_multipart_form_data()) {
        in.multipart = true;
        (*reader)(
            [&](const httplib::MultipartFormData& file) {
                // Called once at the start of a part; the content is left empty for the next
                // callback to fill.
                in.parts.append({bytes(file.name), bytes(file.filename), bytes(file.content_type), {}});
                return true;
            },
            [&](const char* data, size_t length) {
                // One part's data may come in several calls, so it is appended. A part's header
                // comes before its data, so the list is not empty here.
                in.parts.last().content.append(data, static_cast<qsizetype>(length));
                return true;
            });
    } else if (reader) {
        (*reader)([&](const char* data, size_t length) {
            in.body.append(data, static_cast<qsizetype>(length));
            return true;
        });
    } else {
        in.body = bytes(req.body);
    }
    // A form is read only when it says it is one, as a real service would.
    if (in.contentType.toLower().startsWith("application/x-www-form-urlencoded"))
        in.fields = FormFields::fromUrlEncoded(in.body);
    return in;
}

void write(const Reply& reply, httplib::Response& res)
{
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name.toStdString(), value.toStdString());
    res.set_content(reply.body.constData(), static_cast<size_t>(reply.body.size()), reply.contentType.toStdString());
}

// Ends the connection with no answer at all: the socket is shut down under the TLS layer.
void closeConnection(const httplib::Request& req, httplib::Response& res)
{
    // The descriptor still belongs to httplib, so it is shut down but not closed here; closing it
    // would let the number be reused while httplib still holds it.
    const int fd = req.ssl ? SSL_get_fd(req.ssl) : -1;
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
    } else {
        // No socket to reach: promise a body and break off before it.
        res.set_content_provider(1024, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
    }
    // This is the status serve writes to the log; on a socket already shut down the client does
    // not receive it.
    res.status = 500;
}

// A well-formed answer padded to exactly size bytes (at least its bare frame), produced piece by piece so that
// even a huge one never sits in memory whole.
class PaddedAnswer
{
public:
    // The frame is 44 bytes of head and 2 of tail, so a size below 46, including the default 0,
    // becomes 46.
    explicit PaddedAnswer(qint64 size) : m_size(std::max<qint64>(size, Head.size() + Tail.size())) {}

    qint64 size() const { return m_size; }

    // Up to length bytes starting at offset.
    QByteArray piece(qint64 offset, qint64 length) const
    {
        QByteArray out;
        // Clipped to the answer's end; an offset at or past it gives an empty piece.
        const qint64 end = std::min(m_size, offset + length);
        out.reserve(static_cast<qsizetype>(std::max<qint64>(0, end - offset)));
        for (qint64 i = offset; i < end; ++i)
            out.append(at(i));
        return out;
    }

private:
    static inline const QByteArray Head = R"({"result":true,"session_result":true,"pad":")";
    static inline const QByteArray Tail = R"("})";

    char at(qint64 i) const
    {
        if (i < Head.size())
            return Head.at(static_cast<qsizetype>(i));
        // With size 100 the head fills 0 to 43, the tail starts at 98, and the 54 bytes between
        // are "x". Since each byte depends only on its position, pieces can be cut anywhere and
        // still join into valid JSON.
        const qint64 fromTail = i - (m_size - Tail.size());
        return fromTail >= 0 ? Tail.at(static_cast<qsizetype>(fromTail)) : 'x';
    }

    qint64 m_size;
};

// How much of a huge answer is produced at a time.
constexpr qint64 Piece = 64 * 1024;

void writeHuge(const Faults::Fault& fault, httplib::Response& res)
{
    // The provider runs after this function has returned, so it shares ownership of the answer
    // instead of referring to a local.
    const auto answer = std::make_shared<PaddedAnswer>(fault.size);
    res.status = 200;
    if (fault.chunked) {
        res.set_chunked_content_provider("application/json", [answer](size_t offset, httplib::DataSink& sink) {
            // No length was announced, so the end has to be signalled with done(); until then
            // httplib keeps asking for more.
            if (static_cast<qint64>(offset) >= answer->size()) {
                sink.done();
                return true;
            }
            const QByteArray piece = answer->piece(static_cast<qint64>(offset), Piece);
            return sink.write(piece.constData(), static_cast<size_t>(piece.size()));
        });
    } else {
        // Here the length is announced and httplib calls until the offset reaches it. An answer of
        // 150000 bytes takes three calls: 65536, 65536 and 18928 bytes.
        res.set_content_provider(static_cast<size_t>(answer->size()), "application/json",
                                 [answer](size_t offset, size_t length, httplib::DataSink& sink) {
                                     const QByteArray piece =
                                         answer->piece(static_cast<qint64>(offset), std::min<qint64>(Piece, length));
                                     return sink.write(piece.constData(), static_cast<size_t>(piece.size()));
                                 });
    }
}

// The answer one byte at a time at the armed pace; a client that gives up ends it.
void writeTrickle(const Faults::Fault& fault, httplib::Response& res)
{
    const auto answer = std::make_shared<PaddedAnswer>(fault.size);
    // The pause between bytes: 4 bytes per second gives 250000 microseconds. A pace of 0 or less
    // counts as 1, which also avoids dividing by zero, and above 1000000 the division gives no
    // pause.
    const auto pause = std::chrono::microseconds(1000000 / std::max(1, fault.bytesPerSecond));
    res.status = 200;
    res.set_content_provider(static_cast<size_t>(answer->size()), "application/json",
                             [answer, pause](size_t offset, size_t, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(pause);
                                 const QByteArray piece = answer->piece(static_cast<qint64>(offset), 1);
                                 return sink.write(piece.constData(), static_cast<size_t>(piece.size()));
                             });
}

// Runs one service request from start to end. The sleeps for delays and stalls block the thread
// handling this request, and no lock is held here meanwhile.
void serve(Simulator& sim, const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader)
{
    const Incoming in = readRequest(req, reader);
    // Logged before any delay or fault, so a request that is still being held already shows in the
    // log.
    const qint64 seq = sim.log.add(in);
    sim.counters.request();
    // A delay is separate from a fault: one request can use up both, and is then counted under
    // both names.
    if (const int ms = sim.faults.takeDelay(in.path); ms > 0) {
        sim.counters.fault(QStringLiteral("delay"));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    QString faultName;
    std::optional<Faults::Fault> fault = sim.faults.take(in.path);
    // Chaos is asked only when no armed fault matched, so an armed fault takes precedence.
    if (!fault)
        fault = sim.chaos.draw(in);
    if (fault) {
        faultName = Faults::name(*fault);
        sim.counters.fault(faultName);
        switch (fault->kind) {
        case Faults::Kind::Busy:
            // Busy is a refusal inside a normal answer: HTTP status 200 with a false result, while
            // session_result stays true.
            write(jsonReply({{QStringLiteral("result"), false},
                             {QStringLiteral("msg"), Texts::busy},
                             {QStringLiteral("session_result"), true}}),
                  res);
            break;
        case Faults::Kind::Http500: {
            Reply reply;
            reply.status = 500;
            reply.contentType = "text/plain; charset=utf-8";
            reply.body = "Internal Server Error\n";
            write(reply, res);
            break;
        }
        case Faults::Kind::Close:
            closeConnection(req, res);
            break;
        // Status, type and body go out exactly as armed; the service never sees the request.
        case Faults::Kind::Respond: {
            Reply reply;
            reply.status = fault->status;
            reply.contentType = fault->contentType;
            reply.body = fault->body;
            write(reply, res);
            break;
        }
        case Faults::Kind::Huge:
            writeHuge(*fault, res);
            break;
        case Faults::Kind::Trickle:
            writeTrickle(*fault, res);
            break;
        case Faults::Kind::Stall:
            // The service took the request and never got to it: not a byte, then the connection goes.
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->stallMilliseconds));
            closeConnection(req, res);
            break;
        case Faults::Kind::EndSession:
            // The session ends just before the request is handled, as a login elsewhere would end it.
            sim.service.endSession({{QStringLiteral("tel"), sessionTel(in)}});
            // Unlike the other kinds, this one still lets the service answer the request.
            write(sim.service.handle(in), res);
            break;
        }
    } else {
        write(sim.service.handle(in), res);
    }
    // For huge and trickled answers this runs before the body is sent, so the log shows the chosen
    // status and not whether the client read it all.
    sim.log.setOutcome(seq, res.status, faultName);
    if (sim.verbose) {
        std::fprintf(stderr, "kestrel-sim: %s %s %d%s%s\n", req.method.c_str(), req.path.c_str(), res.status,
                     faultName.isEmpty() ? "" : " fault ", faultName.toUtf8().constData());
    }
}

} // namespace

void installServiceRoutes(httplib::Server& server, Simulator& sim)
{
    server.set_payload_max_length(64 * 1024 * 1024);
    // One request per connection: a client quietly sends a request again when a kept-alive connection closes
    // without an answer, which would swallow an armed "close" fault.
    server.set_keep_alive_max_count(1);
    // Taking a ContentReader makes httplib leave the body to readRequest, which needs it to
    // collect multipart parts itself.
    server.Post(".*", [&sim](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) { serve(sim, req, res, &reader); });
    server.Get(".*", [&sim](const httplib::Request& req, httplib::Response& res) { serve(sim, req, res, nullptr); });
}

void installControlRoutes(httplib::Server& server, Simulator& sim)
{
    server.set_payload_max_length(64 * 1024 * 1024);
    // The captured lower-case name is the command; a path with other characters does not match
    // this route.
    server.Post(R"(/([a-z_]+))", [&sim](const httplib::Request& req, httplib::Response& res) {
        QJsonObject answer;
        QJsonObject args;
        QJsonParseError error{};
        const QByteArray body = bytes(req.body).trimmed();
        // An empty or blank body counts as {}, so a command without arguments can be posted bare.
        // A body such as [1] parses but is no object and gets status 400.
        const QJsonDocument doc = body.isEmpty() ? QJsonDocument(QJsonObject()) : QJsonDocument::fromJson(body, &error);
        if (!body.isEmpty() && (error.error != QJsonParseError::NoError || !doc.isObject())) {
            answer = failed(QStringLiteral("the body is not a JSON object"));
            res.status = 400;
        } else {
            answer = runControl(sim, QString::fromStdString(req.matches[1].str()), doc.object());
            // The marker key only selects 404 and is removed before sending. Any other failed
            // command still answers 200, with the failure told by "ok".
            res.status = answer.contains(QLatin1String("unknown_command")) ? 404 : 200;
            answer.remove(QStringLiteral("unknown_command"));
        }
        const QByteArray out = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        res.set_content(out.constData(), static_cast<size_t>(out.size()), "application/json; charset=utf-8");
    });
}

} // namespace KestrelSim
