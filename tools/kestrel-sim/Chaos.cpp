/*
 * Decides at random, but repeatably from a seed, which requests meet a fault and builds that
 * fault, and also counts requests and faults. configure checks all its arguments before it
 * installs them, and draw then maps one random number per request onto the rates laid end to end
 * and lets make fill in the details. Settings and generator are shared between threads under one
 * mutex, while the counters have a mutex of their own.
 */
#include "Chaos.h"

#include <QJsonArray>

namespace KestrelSim {

namespace {

// About one request in eight meets trouble when no rates are given.
const std::map<QString, double>& defaultRates()
{
    // configure accepts only kinds that have an entry here, and draw only meets those listed in
    // kinds(), so a new kind must go into both. The rates add up to 0.123.
    static const std::map<QString, double> rates = {
        {QStringLiteral("close"), 0.02},       {QStringLiteral("http5xx"), 0.02},
        {QStringLiteral("stall"), 0.003},      {QStringLiteral("malformed_json"), 0.015},
        {QStringLiteral("non_object"), 0.015}, {QStringLiteral("html"), 0.015},
        {QStringLiteral("huge"), 0.005},       {QStringLiteral("huge_array"), 0.01},
        {QStringLiteral("session_end"), 0.02},
    };
    return rates;
}

// A JSON object the size of bytes whose lists hold nothing but empty records: every folder answer's list key is
// there, so the list reader meets the whole array. Only a list says "result": true; to any other request that would
// claim the service did what it never did (took an upload, marked or deleted a message).
QByteArray hugeArray(qint64 bytes, bool list)
{
    // Both heads already hold the first empty record, so each one added later can start with a
    // comma.
    const QByteArray head = list ? R"({"result":true,"msg":"","session_result":true,"messages":[],"faxes":[{})"
                                 : R"({"result":false,"msg":"","session_result":true,"messages":[],"faxes":[{})";
    static const QByteArray tail = "]}";
    QByteArray body = head;
    body.reserve(static_cast<qsizetype>(std::max<qint64>(bytes, head.size() + tail.size())));
    // Stops before the size is passed, so the result is at most 2 bytes short of it. With room for
    // 10 more bytes, three records take 9. A size smaller than head and tail gives just those two.
    while (body.size() + 3 + tail.size() <= bytes)
        body.append(",{}");
    return body + tail;
}

} // namespace

QString sessionTel(const Incoming& request)
{
    // In an upload the number comes from a part and is percent-decoded here. Either way the
    // account number counts only when login_id is there too.
    if (request.multipart) {
        const Part* login = request.part("login_id");
        const Part* tel = request.part("ks_telnumber");
        return login && tel ? QString::fromLatin1(percentDecode(tel->content)) : QString();
    }
    return request.fields.has("login_id") ? request.fields.text("ks_telnumber") : QString();
}

const std::vector<QString>& Chaos::kinds()
{
    // The order matters for repeating a run: draw stacks the rates in this order, so moving a kind
    // changes which fault a given number selects.
    static const std::vector<QString> all = {
        QStringLiteral("close"),          QStringLiteral("http5xx"),    QStringLiteral("stall"),
        QStringLiteral("malformed_json"), QStringLiteral("non_object"), QStringLiteral("html"),
        QStringLiteral("huge"),           QStringLiteral("huge_array"), QStringLiteral("session_end"),
    };
    return all;
}

bool Chaos::configure(const QJsonObject& args, QString& error)
{
    // Everything is checked on local copies, so bad arguments leave the current settings and the
    // running sequence untouched.
    std::map<QString, double> rates = defaultRates();
    if (args.contains(QLatin1String("rates"))) {
        if (!args.value(QLatin1String("rates")).isObject()) {
            error = QStringLiteral("\"rates\" must be an object of kind: rate");
            return false;
        }
        const QJsonObject given = args.value(QLatin1String("rates")).toObject();
        // Kinds left out of a given object are off.
        for (auto& [kind, rate] : rates)
            rate = 0;
        for (auto it = given.begin(); it != given.end(); ++it) {
            if (!rates.count(it.key())) {
                error = QStringLiteral("unknown fault kind \"%1\"").arg(it.key());
                return false;
            }
            // A value that is no number becomes -1 and fails the range check, which is written so
            // that NaN fails as well.
            const double rate = it.value().toDouble(-1);
            if (!(rate >= 0 && rate <= 1)) {
                error = QStringLiteral("the rate of \"%1\" must be from 0 to 1").arg(it.key());
                return false;
            }
            rates[it.key()] = rate;
        }
    }
    // The rates are shares of [0, 1), so together they must fit into it. What they leave free is
    // the chance of no fault.
    double total = 0;
    for (const auto& [kind, rate] : rates)
        total += rate;
    if (total > 1) {
        error = QStringLiteral("the rates add up to more than 1");
        return false;
    }
    // Arguments left out take these defaults, not the values of an earlier configure.
    const qint64 seed = args.value(QLatin1String("seed")).toInteger(1);
    const int stall = args.value(QLatin1String("stall_ms")).toInt(35000);
    const qint64 huge = args.value(QLatin1String("huge_bytes")).toInteger(6 * 1024 * 1024);
    const qint64 array = args.value(QLatin1String("huge_array_bytes")).toInteger(2 * 1024 * 1024);
    // hugeArray builds its whole body in memory, hence the upper limit of 256 MiB. The "huge" kind
    // passes on only a size and has no such limit here.
    if (stall < 0 || huge < 1 || array < 1 || array > 256 * 1024 * 1024) {
        error = QStringLiteral("\"stall_ms\" must be 0 or more, \"huge_bytes\" and \"huge_array_bytes\" 1 or more");
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_on = true;
    m_seed = static_cast<quint64>(seed);
    // Starts the sequence from its beginning, even when the seed is the same as before.
    m_random.seed(m_seed);
    m_rates = rates;
    m_stallMilliseconds = stall;
    m_hugeBytes = huge;
    m_hugeArrayBytes = array;
    return true;
}

void Chaos::stop()
{
    std::lock_guard lock(m_mutex);
    // Only the switch changes; settings() still reports the last seed, rates and sizes.
    m_on = false;
}

QJsonObject Chaos::settings()
{
    std::lock_guard lock(m_mutex);
    QJsonObject rates;
    for (const auto& [kind, rate] : m_rates)
        rates.insert(kind, rate);
    return {{QStringLiteral("on"), m_on},
            {QStringLiteral("seed"), static_cast<qint64>(m_seed)},
            {QStringLiteral("rates"), rates},
            {QStringLiteral("stall_ms"), m_stallMilliseconds},
            {QStringLiteral("huge_bytes"), m_hugeBytes},
            {QStringLiteral("huge_array_bytes"), m_hugeArrayBytes}};
}

std::optional<Faults::Fault> Chaos::draw(const Incoming& request)
{
    std::lock_guard lock(m_mutex);
    if (!m_on)
        return std::nullopt;
    // Every request takes exactly one number, whatever it meets, so a run is repeated by its seed.
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    // With the default rates, close covers 0 to 0.02, http5xx 0.02 to 0.04 and stall 0.04 to
    // 0.043. A number of 0.041 thus gives a stall, and 0.5 passes every edge and gives no fault.
    double edge = 0;
    for (const QString& kind : kinds()) {
        edge += m_rates[kind];
        if (u >= edge)
            continue;
        // Only a request naming its session and account can have that session ended under it.
        if (kind == QLatin1String("session_end") && sessionTel(request).isEmpty())
            return std::nullopt;
        return make(kind, request.path);
    }
    return std::nullopt;
}

// Must be called with m_mutex held, as draw does: it reads the settings and, for some kinds, takes
// a further number from m_random. A kind matching none of the names ends in the last branch and
// ends the session.
Faults::Fault Chaos::make(const QString& kind, const QString& path)
{
    Faults::Fault fault;
    fault.label = kind;
    if (kind == QLatin1String("close")) {
        fault.kind = Faults::Kind::Close;
    } else if (kind == QLatin1String("http5xx")) {
        static const int statuses[] = {500, 502, 503, 504};
        fault.kind = Faults::Kind::Respond;
        fault.status = statuses[std::uniform_int_distribution<int>(0, 3)(m_random)];
        fault.contentType = "text/plain; charset=utf-8";
        fault.body = "Service Temporarily Unavailable\n";
    } else if (kind == QLatin1String("stall")) {
        fault.kind = Faults::Kind::Stall;
        fault.stallMilliseconds = m_stallMilliseconds;
    } else if (kind == QLatin1String("malformed_json")) {
        fault.kind = Faults::Kind::Respond;
        fault.contentType = "application/json";
        // Breaks off inside a string, so no JSON parser can accept it.
        fault.body = R"({"result":true,"session_result":true,"faxes":[{"receive_id":"1)";
    } else if (kind == QLatin1String("non_object")) {
        fault.kind = Faults::Kind::Respond;
        fault.contentType = "application/json";
        // Valid JSON, but with an array instead of an object at the top.
        fault.body = R"(["result",true])";
    } else if (kind == QLatin1String("html")) {
        fault.kind = Faults::Kind::Respond;
        fault.contentType = "text/html; charset=utf-8";
        fault.body = "<html><body>Service Unavailable</body></html>";
    } else if (kind == QLatin1String("huge")) {
        fault.kind = Faults::Kind::Huge;
        fault.size = m_hugeBytes;
        fault.chunked = std::uniform_int_distribution<int>(0, 1)(m_random) == 1;
    } else if (kind == QLatin1String("huge_array")) {
        fault.kind = Faults::Kind::Respond;
        fault.contentType = "application/json";
        // These two paths are the list requests; the others get the body with "result": false.
        fault.body =
            hugeArray(m_hugeArrayBytes, path == QLatin1String("/ts/update") || path == QLatin1String("/ts/diff"));
    } else {
        fault.kind = Faults::Kind::EndSession;
    }
    return fault;
}

void FaultCounters::request()
{
    std::lock_guard lock(m_mutex);
    ++m_requests;
}

void FaultCounters::fault(const QString& name)
{
    std::lock_guard lock(m_mutex);
    ++m_faults[name];
}

void FaultCounters::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests = 0;
    m_faults.clear();
}

QJsonObject FaultCounters::json()
{
    std::lock_guard lock(m_mutex);
    QJsonObject faults;
    // Summed from the map while the lock is held, so the total always matches the single counts
    // returned with it.
    qint64 total = 0;
    for (const auto& [name, count] : m_faults) {
        faults.insert(name, count);
        total += count;
    }
    return {{QStringLiteral("requests"), m_requests},
            {QStringLiteral("faults_total"), total},
            {QStringLiteral("faults"), faults}};
}

} // namespace KestrelSim
