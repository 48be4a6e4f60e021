#pragma once

#include <QString>

namespace KestrelApp::Platform {

// How a job's end is learned at the CUPS scheduler. A scheduler that keeps no job history forgets a job as soon
// as it ends, so asking for the job's state afterwards finds nothing; a subscription to the queue's
// "job-completed" events, made before the job is sent and pulled with ippget, still tells how it ended.
class CupsJobWatch
{
public:
    // Subscribes to the queue's job ends; without a subscription (a scheduler that refuses one) the watch
    // can only ask for the job's state.
    explicit CupsJobWatch(const QString& printer);
    ~CupsJobWatch();
    CupsJobWatch(const CupsJobWatch&) = delete;
    CupsJobWatch& operator=(const CupsJobWatch&) = delete;

    bool subscribed() const { return m_subscription > 0; }

    // The job's state as the scheduler lists it (an ipp_jstate_t value); Gone when the scheduler no longer
    // lists the job, Unknown when it could not be asked.
    static constexpr int Gone = -1;
    static constexpr int Unknown = 0;
    int listedState(int jobId) const;
    // The state the job ended in by the events of the subscription; Unknown while no end was reported.
    int endedState(int jobId);

    // Leases outlive a job's longest wait, so that a subscription of a program that ended without cancelling it
    // expires by itself.
    static constexpr int LeaseSeconds = 15 * 60;

private:
    QByteArray m_printerUri;
    int m_subscription = 0;
    int m_nextSequence = 1;
};

} // namespace KestrelApp::Platform
