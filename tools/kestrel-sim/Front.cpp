#include "Front.h"

#include "Control.h"
#include "Texts.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonParseError>

#include <chrono>
#include <cstdio>
#include <sys/socket.h>
#include <thread>

namespace KestrelSim {

namespace {

QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

Incoming readRequest(const httplib::Request& req, const httplib::ContentReader* reader)
{
    Incoming in;
    in.method = bytes(req.method);
    in.path = QString::fromStdString(req.path);
    const auto question = req.target.find('?');
    if (question != std::string::npos)
        in.query = bytes(req.target.substr(question + 1));
    in.contentType = bytes(req.get_header_value("Content-Type"));
    if (reader && req.is_multipart_form_data()) {
        in.multipart = true;
        (*reader)(
            [&](const httplib::MultipartFormData& file) {
                in.parts.append({bytes(file.name), bytes(file.filename), bytes(file.content_type), {}});
                return true;
            },
            [&](const char* data, size_t length) {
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
    const int fd = req.ssl ? SSL_get_fd(req.ssl) : -1;
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
    } else {
        // No socket to reach: promise a body and break off before it.
        res.set_content_provider(1024, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
    }
    res.status = 500;
}

void serve(Simulator& sim, const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader)
{
    const Incoming in = readRequest(req, reader);
    const qint64 seq = sim.log.add(in);
    if (const int ms = sim.faults.takeDelay(in.path); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    QString faultName;
    if (const auto fault = sim.faults.take(in.path)) {
        faultName = Faults::name(fault->kind);
        switch (fault->kind) {
        case Faults::Kind::Busy:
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
        case Faults::Kind::Respond: {
            Reply reply;
            reply.status = fault->status;
            reply.contentType = fault->contentType;
            reply.body = fault->body;
            write(reply, res);
            break;
        }
        }
    } else {
        write(sim.service.handle(in), res);
    }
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
    server.Post(".*", [&sim](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) { serve(sim, req, res, &reader); });
    server.Get(".*", [&sim](const httplib::Request& req, httplib::Response& res) { serve(sim, req, res, nullptr); });
}

void installControlRoutes(httplib::Server& server, Simulator& sim)
{
    server.set_payload_max_length(64 * 1024 * 1024);
    server.Post(R"(/([a-z_]+))", [&sim](const httplib::Request& req, httplib::Response& res) {
        QJsonObject answer;
        QJsonObject args;
        QJsonParseError error{};
        const QByteArray body = bytes(req.body).trimmed();
        const QJsonDocument doc = body.isEmpty() ? QJsonDocument(QJsonObject()) : QJsonDocument::fromJson(body, &error);
        if (!body.isEmpty() && (error.error != QJsonParseError::NoError || !doc.isObject())) {
            answer = failed(QStringLiteral("the body is not a JSON object"));
            res.status = 400;
        } else {
            answer = runControl(sim, QString::fromStdString(req.matches[1].str()), doc.object());
            res.status = answer.contains(QLatin1String("unknown_command")) ? 404 : 200;
            answer.remove(QStringLiteral("unknown_command"));
        }
        const QByteArray out = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        res.set_content(out.constData(), static_cast<size_t>(out.size()), "application/json; charset=utf-8");
    });
}

} // namespace KestrelSim
