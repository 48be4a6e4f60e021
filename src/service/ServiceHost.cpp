/*
 * Builds service addresses from a host read from the environment on each call, or the build's
 * default when that is unset or blank.
 */
#include "service/ServiceHost.h"

#include <QtGlobal>

namespace KestrelApp {

QByteArray ServiceHost()
{
    const QByteArray overridden = qgetenv("TESSELA_SERVICE_HOST").trimmed();
    if (!overridden.isEmpty())
        return overridden;
    return QByteArrayLiteral(TESSELA_DEFAULT_SERVICE_HOST);
}

QByteArray ServiceBase()
{
    return ServiceHost() + "/ts";
}

QByteArray ServiceUrl(const char* path)
{
    return "https://" + ServiceBase() + path;
}

} // namespace KestrelApp
