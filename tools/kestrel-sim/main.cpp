// kestrel-sim: a local Kestrel service on 127.0.0.1 for the tests and the demo. See PROTOCOL.md.
#include "Certificates.h"
#include "Front.h"

#include <httplib.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Defaults apply to whatever the command line leaves out. An empty stateDir asks for a temporary
// folder, and empty certificate paths ask for a generated identity.
struct Options
{
    // Port 0 lets the system pick a free port; the one chosen is printed at start.
    int port = 0;
    int controlPort = 0;
    std::string stateDir;
    std::string certFile;
    std::string keyFile;
    std::string caFile;
    bool demo = false;
    QString demoTel = QStringLiteral("0312345678");
    QString demoPassword = QStringLiteral("demo");
    int demoInterval = 60;
    bool verbose = false;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: kestrel-sim [--port N] [--control-port N] [--state-dir DIR]\n"
                 "                   [--cert FILE --key FILE --ca FILE]\n"
                 "                   [--demo] [--demo-tel TEL] [--demo-password PASSWORD] [--demo-interval SECONDS]\n"
                 "                   [--verbose]\n");
}

// The whole text must be a number from 0 to 65535. "80x" fails because strtol stops at the "x",
// and a number too large for long is clamped and fails the range check. The port is left untouched
// on failure.
bool parsePort(const char* text, int& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Flags without a value are tested first. Past the hasValue check below, argv[++i] stays
        // inside the array, so new options that take a value belong after it.
        const bool hasValue = i + 1 < argc;
        if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (!hasValue) {
            return false;
        } else if (arg == "--port") {
            if (!parsePort(argv[++i], options.port))
                return false;
        } else if (arg == "--control-port") {
            if (!parsePort(argv[++i], options.controlPort))
                return false;
        } else if (arg == "--state-dir") {
            options.stateDir = argv[++i];
        } else if (arg == "--cert") {
            options.certFile = argv[++i];
        } else if (arg == "--key") {
            options.keyFile = argv[++i];
        } else if (arg == "--ca") {
            options.caFile = argv[++i];
        } else if (arg == "--demo-tel") {
            options.demoTel = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--demo-password") {
            options.demoPassword = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--demo-interval") {
            options.demoInterval = std::atoi(argv[++i]);
            // atoi gives 0 for text that is not a number, so "abc" is refused along with 0 and
            // negative intervals.
            if (options.demoInterval < 1)
                return false;
        } else {
            return false;
        }
    }
    // The certificate, key and CA files go together: all three or none. main relies on this when
    // it looks at certFile alone.
    const bool given = !options.certFile.empty() || !options.keyFile.empty() || !options.caFile.empty();
    const bool complete = !options.certFile.empty() && !options.keyFile.empty() && !options.caFile.empty();
    return !given || complete;
}

// Returns the port really bound, or a negative number on failure, for both kinds of request. Only
// the loopback interface is used.
int bind(httplib::Server& server, int port)
{
    if (port == 0)
        return server.bind_to_any_port("127.0.0.1");
    return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

} // namespace

// Exits with 2 for bad options, 1 when the setup fails and 0 after a stop signal.
int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    // A client that goes away mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The stop signals are taken by the main thread alone (sigwait below); every thread inherits the mask.
    sigset_t stopSignals;
    // The mask must be set before the first thread starts. A thread with these signals unblocked
    // could take one, and its default action would end the process without the orderly stop below.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared at this level because the temporary folder is deleted together with this object; it
    // has to outlast the servers, which are joined before main returns.
    std::unique_ptr<QTemporaryDir> ownState;
    std::string stateDir = options.stateDir;
    if (stateDir.empty()) {
        ownState = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrel-sim-XXXXXX"));
        if (!ownState->isValid()) {
            std::fprintf(stderr, "kestrel-sim: cannot create a state folder\n");
            return 1;
        }
        stateDir = ownState->path().toStdString();
    } else if (!QDir().mkpath(QString::fromStdString(stateDir))) {
        std::fprintf(stderr, "kestrel-sim: cannot create %s\n", stateDir.c_str());
        return 1;
    }

    KestrelSim::ServerIdentity identity;
    std::string error;
    const bool haveIdentity = options.certFile.empty()
                                  ? identity.generate(stateDir, error)
                                  : identity.load(options.certFile, options.keyFile, options.caFile, error);
    if (!haveIdentity) {
        std::fprintf(stderr, "kestrel-sim: %s\n", error.c_str());
        return 1;
    }

    KestrelSim::Simulator sim;
    sim.verbose = options.verbose;
    // Made absolute so that a reader of the printed path can open it from another working
    // directory.
    sim.caFile = QFileInfo(QString::fromStdString(identity.caFile())).absoluteFilePath();
    httplib::SSLServer service(identity.certificate(), identity.key());
    httplib::Server control;
    if (!service.is_valid()) {
        std::fprintf(stderr, "kestrel-sim: the TLS server cannot be set up\n");
        return 1;
    }
    KestrelSim::installServiceRoutes(service, sim);
    KestrelSim::installControlRoutes(control, sim);
    // Binding happens here and serving later, in the threads, so the real port numbers are known
    // before anything is printed.
    sim.port = bind(service, options.port);
    sim.controlPort = bind(control, options.controlPort);
    if (sim.port <= 0 || sim.controlPort <= 0) {
        std::fprintf(stderr, "kestrel-sim: cannot listen on 127.0.0.1 (port in use?)\n");
        return 1;
    }
    if (options.demo)
        sim.service.startDemo(options.demoTel, options.demoPassword, options.demoInterval);

    // The ready line comes last, so whoever reads it has already received both ports and the CA
    // path.
    std::printf("KESTREL_SIM_PORT=%d\nKESTREL_SIM_CONTROL_PORT=%d\nKESTREL_SIM_CA_FILE=%s\nKESTREL_SIM_READY\n",
                sim.port, sim.controlPort, sim.caFile.toLocal8Bit().constData());
    // Output to a pipe is buffered in full; without the flush a waiting parent process would not
    // see these lines.
    std::fflush(stdout);

    // The threads use main's locals by reference, so they must be joined before those go out of
    // scope.
    std::thread serviceThread([&] { service.listen_after_bind(); });
    std::thread controlThread([&] { control.listen_after_bind(); });
    std::mutex tickMutex;
    std::condition_variable tickWake;
    bool stopping = false;
    std::thread ticker([&] {
        std::unique_lock lock(tickMutex);
        // Wakes once a second to tick and returns early when stopping is set. The tick runs with
        // tickMutex held, so a shutdown waits for a running tick to finish.
        while (!tickWake.wait_for(lock, std::chrono::seconds(1), [&] { return stopping; }))
            sim.service.tick();
    });

    int signal = 0;
    sigwait(&stopSignals, &signal);
    {
        std::lock_guard lock(tickMutex);
        // Set under the mutex, so the ticker cannot miss the change between testing the flag and
        // going to sleep.
        stopping = true;
    }
    tickWake.notify_all();
    // stop makes the listen calls return; joining the server threads before it would wait forever.
    service.stop();
    control.stop();
    serviceThread.join();
    controlThread.join();
    ticker.join();
    return 0;
}
