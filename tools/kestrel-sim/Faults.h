#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace KestrelSim {

// Faults armed by tests for the next requests of a path (or of any path), used up one request at a time.
class Faults
{
public:
    enum class Kind { Busy, Http500, Close, Respond, Huge, Trickle, Stall, EndSession };
    struct Fault
    {
        Kind kind = Kind::Busy;
        QString path; // empty: any
        int remaining = 1;
        int status = 200;
        QByteArray body;
        QByteArray contentType;
        // Huge and Trickle: a JSON answer padded to this many bytes.
        qint64 size = 0;
        // Huge: sent in chunks without announcing its length.
        bool chunked = false;
        // Trickle: the pace of the answer.
        int bytesPerSecond = 0;
        // Stall: how long the connection is held without a byte before it is shut down.
        int stallMilliseconds = 0;
        // The name the request log and the counters give it; empty: the kind's name.
        QString label{};
    };

    void add(const Fault& fault);
    void addDelay(const QString& path, int count, int milliseconds);
    void clear();

    // The delay for this request in milliseconds (0: none), used up.
    int takeDelay(const QString& path);
    // The fault for this request, used up.
    std::optional<Fault> take(const QString& path);

    static QString name(Kind kind);
    static QString name(const Fault& fault) { return fault.label.isEmpty() ? name(fault.kind) : fault.label; }

private:
    struct Delay
    {
        QString path;
        int remaining = 1;
        int milliseconds = 0;
    };

    std::mutex m_mutex;
    std::vector<Fault> m_faults;
    std::vector<Delay> m_delays;
};

} // namespace KestrelSim
