#pragma once

#include "FormData.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace KestrelSim {

// One part of a multipart/form-data body.
struct Part
{
    QByteArray name;
    QByteArray filename;
    QByteArray contentType;
    QByteArray content;
    bool isFile() const { return !filename.isEmpty(); }
};

// A request as the simulator's front end read it.
struct Incoming
{
    QByteArray method;
    QString path;
    QByteArray query; // raw, after "?"
    QByteArray contentType;
    QByteArray body; // raw body; empty for multipart
    bool multipart = false;
    QList<Part> parts;
    FormFields fields; // the url-encoded body's fields

    const Part* part(const char* name) const;
};

// What the service answers.
struct Reply
{
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

Reply jsonReply(const QJsonObject& object, int status = 200);
Reply htmlReply(const QString& html, int status = 200);

} // namespace KestrelSim
