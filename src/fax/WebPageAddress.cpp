/*
 * Builds the web addresses from the service host and a fixed path, in two forms: page for plain
 * pages, identified for those that carry the scrambled number and password.
 */
#include "fax/WebPageAddress.h"

#include "foundation/Crypt.h"
#include "platform/Cp932.h"
#include "service/ServiceHost.h"

#include <QByteArray>

namespace KestrelApp::WebPageAddress {

namespace {

QString page(const char* path)
{
    return QString::fromLatin1("https://" + ServiceHost() + path);
}

QString identified(const char* path, const QString& telNumber, const QString& password)
{
    // The code texts use only characters a query may hold unencoded, so no percent-encoding
    // follows. Crypt_GetCode gives "" for an empty or too long text, which leaves the parameter
    // present but empty, as in "?C1=&C2=".
    return QString::fromLatin1("https://" + ServiceHost() + path +
                               "?C1=" + Crypt_GetCode(Platform::toCp932(telNumber)) +
                               "&C2=" + Crypt_GetCode(Platform::toCp932(password)));
}

} // namespace

QString Start(const QString& telNumber, const QString& password)
{
    return identified("/start", telNumber, password);
}

QString Login()
{
    return page("/login");
}

QString FileFax(const QString& telNumber, const QString& password)
{
    return identified("/filefax", telNumber, password);
}

QString SendList(const QString& telNumber, const QString& password)
{
    return identified("/sendlist", telNumber, password);
}

QString Help()
{
    return page("/information/help/ts/");
}

} // namespace KestrelApp::WebPageAddress
