#pragma once

#include "Request.h"

#include <QJsonArray>
#include <QJsonObject>

#include <deque>
#include <mutex>

namespace KestrelSim {

// What the service port received, for tests to assert exact requests. Holds the latest kLimit requests.
class RequestLog
{
public:
    static constexpr size_t kLimit = 2000;

    // Records a request and returns its sequence number.
    qint64 add(const Incoming& request);
    void setOutcome(qint64 seq, int status, const QString& fault);
    // The requests in arrival order; only those of path when it is not empty.
    QJsonArray list(const QString& path);
    void clear();

private:
    std::mutex m_mutex;
    std::deque<QJsonObject> m_entries;
    qint64 m_nextSeq = 1;
};

} // namespace KestrelSim
