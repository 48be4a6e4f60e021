#pragma once

#include "Faults.h"
#include "Request.h"

#include <QJsonObject>
#include <QString>

#include <map>
#include <mutex>
#include <random>
#include <vector>

namespace KestrelSim {

// Faults drawn at random for every request of the service port, from a fixed seed and a rate per kind, for long
// runs that must meet every kind of trouble many times over and meet it again the same way when run again.
class Chaos
{
public:
    // The kinds, in the order their rates are laid out on [0, 1).
    static const std::vector<QString>& kinds();

    // Starts (or restarts, from the seed) with the control command's arguments; false with error on bad ones.
    bool configure(const QJsonObject& args, QString& error);
    void stop();
    // {"on", "seed", "rates", "stall_ms", "huge_bytes", "huge_array_bytes"}
    QJsonObject settings();

    // One draw per request: the fault it meets, or none.
    std::optional<Faults::Fault> draw(const Incoming& request);

private:
    Faults::Fault make(const QString& kind, const QString& path);

    std::mutex m_mutex;
    bool m_on = false;
    quint64 m_seed = 1;
    std::mt19937_64 m_random;
    std::map<QString, double> m_rates;
    int m_stallMilliseconds = 35000;
    qint64 m_hugeBytes = 6 * 1024 * 1024;
    qint64 m_hugeArrayBytes = 2 * 1024 * 1024;
};

// The account number of a request that names a session ("login_id" and "ks_telnumber", as form fields or, in an
// upload, as parts); empty for any other.
QString sessionTel(const Incoming& request);

// How many requests the service port received and how many met a fault, by the fault's name.
class FaultCounters
{
public:
    void request();
    void fault(const QString& name);
    void clear();
    // {"requests", "faults_total", "faults": {name: count}}
    QJsonObject json();

private:
    std::mutex m_mutex;
    qint64 m_requests = 0;
    std::map<QString, qint64> m_faults;
};

} // namespace KestrelSim
