/*
 * Carries out the simulator's control commands: runControl compares the command name with each
 * known one in turn and passes the arguments to the service, the fault list, the random faults,
 * the counters or the request log. Every answer is a JSON object with an "ok" flag, made by ok or
 * failed. Commands that plan a fault for coming requests mostly go through armFault, which fills
 * in the path and the count they have in common.
 */
#include "Control.h"

#include "Front.h"

namespace KestrelSim {

namespace {

// "" stays "any path"; a bare endpoint name ("new") means its service path.
QString pathArgument(const QJsonObject& args)
{
    // A missing path, or one that is not text, reads as empty too and so means any path.
    const QString path = args.value(QLatin1String("path")).toString();
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return path;
    return QStringLiteral("/ts/") + path;
}

int countArgument(const QJsonObject& args)
{
    // Gives 1 when the count is missing or not a whole number. Zero and negative numbers come
    // through unchanged, for the callers to refuse.
    return args.value(QLatin1String("count")).toInt(1);
}

QJsonObject armFault(Simulator& sim, const QJsonObject& args, Faults::Fault fault)
{
    // Overwrites path and remaining, so the {} and 1 that the callers put there are only
    // placeholders.
    fault.path = pathArgument(args);
    fault.remaining = countArgument(args);
    if (fault.remaining < 1)
        return failed(QStringLiteral("\"count\" must be at least 1"));
    sim.faults.add(fault);
    return ok();
}

} // namespace

QJsonObject ok(const QJsonObject& extra)
{
    QJsonObject answer = extra;
    // Inserted last, so it replaces an "ok" that extra may already hold.
    answer.insert(QStringLiteral("ok"), true);
    return answer;
}

QJsonObject failed(const QString& error)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// Arguments that a branch checks itself are checked before it arms anything, so a refused fault
// command leaves the planned faults as they were.
QJsonObject runControl(Simulator& sim, const QString& command, const QJsonObject& args)
{
    Service& service = sim.service;
    if (command == QLatin1String("ping")) {
        return ok({{QStringLiteral("port"), sim.port},
                   {QStringLiteral("control_port"), sim.controlPort},
                   {QStringLiteral("ca_file"), sim.caFile}});
    }
    if (command == QLatin1String("add_account"))
        return service.addAccount(args);
    if (command == QLatin1String("modify_account"))
        return service.modifyAccount(args);
    if (command == QLatin1String("get_account"))
        return service.getAccount(args);
    if (command == QLatin1String("add_message"))
        return service.addMessage(args);
    if (command == QLatin1String("add_arrival"))
        return service.addArrival(args);
    if (command == QLatin1String("raise_flags"))
        return service.raiseFlags(args);
    if (command == QLatin1String("end_session"))
        return service.endSession(args);
    if (command == QLatin1String("complete_sends"))
        return service.completeSends(args);
    if (command == QLatin1String("set_env"))
        return service.setEnv(args);
    if (command == QLatin1String("busy"))
        return armFault(sim, args, {Faults::Kind::Busy, {}, 1, 200, {}, {}});
    if (command == QLatin1String("fail")) {
        // A missing mode means "http500"; any other text than the two names is refused rather than
        // taken as the default.
        const QString mode = args.value(QLatin1String("mode")).toString(QStringLiteral("http500"));
        if (mode != QLatin1String("http500") && mode != QLatin1String("close"))
            return failed(QStringLiteral("\"mode\" must be \"http500\" or \"close\""));
        return armFault(
            sim, args,
            {mode == QLatin1String("close") ? Faults::Kind::Close : Faults::Kind::Http500, {}, 1, 500, {}, {}});
    }
    if (command == QLatin1String("delay")) {
        // A missing "ms" becomes -1 and is refused, while an explicit 0 is accepted. Delays go in
        // through addDelay and not through armFault, so the count is checked here as well.
        const int ms = args.value(QLatin1String("ms")).toInt(-1);
        if (ms < 0 || countArgument(args) < 1)
            return failed(QStringLiteral("\"ms\" (0 or more) and \"count\" (1 or more) are required"));
        sim.faults.addDelay(pathArgument(args), countArgument(args), ms);
        return ok();
    }
    if (command == QLatin1String("respond")) {
        // An empty text is accepted as a body; only a missing or non-text value is refused. Status
        // and content type fall back to 200 and JSON.
        if (!args.value(QLatin1String("body")).isString())
            return failed(QStringLiteral("\"body\" (text) is required"));
        return armFault(
            sim, args,
            {Faults::Kind::Respond,
             {},
             1,
             args.value(QLatin1String("status")).toInt(200),
             args.value(QLatin1String("body")).toString().toUtf8(),
             args.value(QLatin1String("content_type")).toString(QStringLiteral("application/json")).toUtf8()});
    }
    if (command == QLatin1String("malformed")) {
        // An HTML page sent with status 200, so a client notices the trouble only from the content
        // type or by parsing the body.
        return armFault(sim, args,
                        {Faults::Kind::Respond,
                         {},
                         1,
                         200,
                         "<html><body>Service Unavailable</body></html>",
                         "text/html; charset=utf-8"});
    }
    if (command == QLatin1String("non_object"))
        return armFault(sim, args, {Faults::Kind::Respond, {}, 1, 200, R"(["result",true])", "application/json"});
    if (command == QLatin1String("huge")) {
        Faults::Fault fault{Faults::Kind::Huge, {}, 1, 200, {}, "application/json"};
        // The default of 0 fails the check below, which makes "bytes" a required argument.
        fault.size = args.value(QLatin1String("bytes")).toInteger(0);
        fault.chunked = args.value(QLatin1String("chunked")).toBool(false);
        if (fault.size < 1)
            return failed(QStringLiteral("\"bytes\" (1 or more) is required"));
        return armFault(sim, args, fault);
    }
    if (command == QLatin1String("trickle")) {
        Faults::Fault fault{Faults::Kind::Trickle, {}, 1, 200, {}, "application/json"};
        fault.bytesPerSecond = args.value(QLatin1String("bytes_per_second")).toInt(0);
        // Unlike for "huge", the size is optional here. With the default of 64 and a rate of 8
        // bytes per second, the body is meant to take about 8 seconds.
        fault.size = args.value(QLatin1String("bytes")).toInteger(64);
        if (fault.bytesPerSecond < 1 || fault.bytesPerSecond > 1000000)
            return failed(QStringLiteral("\"bytes_per_second\" (1 to 1000000) is required"));
        return armFault(sim, args, fault);
    }
    if (command == QLatin1String("clear_faults")) {
        sim.faults.clear();
        return ok();
    }
    if (command == QLatin1String("chaos")) {
        // "off" wins over all other arguments of the same command: seed or rates sent along with
        // it are ignored.
        if (args.value(QLatin1String("off")).toBool(false)) {
            sim.chaos.stop();
            return ok({{QStringLiteral("chaos"), sim.chaos.settings()}});
        }
        QString error;
        // After a failure, random faults that were already running go on with their old settings.
        if (!sim.chaos.configure(args, error))
            return failed(error);
        return ok({{QStringLiteral("chaos"), sim.chaos.settings()}});
    }
    if (command == QLatin1String("counters")) {
        QJsonObject answer = sim.counters.json();
        answer.insert(QStringLiteral("chaos"), sim.chaos.settings());
        return ok(answer);
    }
    // The path works as for faults: "new" lists the requests to "/ts/new", and no path is passed
    // on as empty.
    if (command == QLatin1String("received"))
        return ok({{QStringLiteral("requests"), sim.log.list(pathArgument(args))}});
    if (command == QLatin1String("clear_received")) {
        sim.log.clear();
        return ok();
    }
    if (command == QLatin1String("reset")) {
        service.reset();
        sim.faults.clear();
        // Switches the random faults off but keeps their settings, so "counters" still shows the
        // last rates after a reset, with "on" false.
        sim.chaos.stop();
        sim.counters.clear();
        sim.log.clear();
        return ok();
    }
    QJsonObject unknown = failed(QStringLiteral("unknown command"));
    // Lets the caller tell a command that does not exist from a known one that failed, as both
    // have "ok" false.
    unknown.insert(QStringLiteral("unknown_command"), true);
    return unknown;
}

} // namespace KestrelSim
