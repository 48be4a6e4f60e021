#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace KestrelApp::FaxMaking {

// One document of an outgoing fax, with how its greys become black and white: 文字 keeps strokes sharp, 写真
// dithers.
struct Document
{
    QString path;
    bool photo = false;
};

// The optional first page of an outgoing fax.
struct CoverSheet
{
    bool enabled = false;
    QString toName;
    QString toNumber;
    QString fromName;
    QString fromNumber;
    QString subject;
    QString message;
    QDateTime date;
};

// What one outgoing fax is made of.
struct Request
{
    QList<Document> documents;
    // 204×196 dpi; 204×98 dpi otherwise.
    bool fine = true;
    CoverSheet cover;
};

// The fax's page width, the A4 line of every fax machine, and its resolution across.
inline constexpr int PageWidth = 1728;
inline constexpr double XDpi = 204;
inline constexpr double FineYDpi = 196;
inline constexpr double StandardYDpi = 98;
inline double yDpi(bool fine)
{
    return fine ? FineYDpi : StandardYDpi;
}

} // namespace KestrelApp::FaxMaking
