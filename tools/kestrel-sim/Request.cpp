/*
 * Looks up multipart parts by name and builds JSON and HTML replies with their body bytes and
 * content type.
 */
#include "Request.h"

#include <QJsonDocument>

namespace KestrelSim {

// Gives the first part of that name or null; the pointer is valid only while parts stays
// unchanged.
const Part* Incoming::part(const char* name) const
{
    for (const Part& p : parts) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

Reply jsonReply(const QJsonObject& object, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

Reply htmlReply(const QString& html, int status)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = html.toUtf8();
    return reply;
}

} // namespace KestrelSim
