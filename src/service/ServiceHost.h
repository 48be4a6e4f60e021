#pragma once

#include <QByteArray>

namespace KestrelApp {

// The service host is a build setting; TESSELA_SERVICE_HOST ("host[:port]") replaces it at run time, which is
// how tests and the demo reach a local service.
QByteArray ServiceHost();
// The service base: the host followed by the path segment "/ts". The main window hands the same value to
// SetHttpDomainName.
QByteArray ServiceBase();
// "https://", the service base and the endpoint path ("/login", "/data", ...).
QByteArray ServiceUrl(const char* path);

} // namespace KestrelApp
