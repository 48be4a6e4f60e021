#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace KestrelApp {

class KestrelHttp;

// Fetches the service's send-list page for the progress window. It has a transport of its own (the same
// HTTPS client, certificate checks and time limits as every service request), so a reload never disturbs
// the answer of a request the service client is in the middle of.
class SendListPage
{
public:
    SendListPage();
    ~SendListPage();
    SendListPage(const SendListPage&) = delete;
    SendListPage& operator=(const SendListPage&) = delete;

    // "https://<service host>/sendlist?C1=<code of the number>&C2=<code of the password>", the codes made by the
    // credential scrambler from the code page 932 texts.
    static QString Address(const QString& telNumber, const QString& password);

    // The page's text; false with the reason when no page arrived (transport failure or an error status).
    bool Fetch(const QString& url, QString& html, QString& error);

private:
    std::unique_ptr<KestrelHttp> m_http;
};

} // namespace KestrelApp
