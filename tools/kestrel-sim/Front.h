#pragma once

#include "Chaos.h"
#include "Faults.h"
#include "RequestLog.h"
#include "Service.h"

#include <QString>

namespace httplib {
class Server;
}

namespace KestrelSim {

// Everything the two ports share.
struct Simulator
{
    Service service;
    Faults faults;
    Chaos chaos;
    FaultCounters counters;
    RequestLog log;
    int port = 0;
    int controlPort = 0;
    QString caFile;
    bool verbose = false;
};

// Routes every request of the service port through the request log, the armed faults and the service.
void installServiceRoutes(httplib::Server& server, Simulator& sim);
// The control port: POST /<command> with a JSON object.
void installControlRoutes(httplib::Server& server, Simulator& sim);

} // namespace KestrelSim
