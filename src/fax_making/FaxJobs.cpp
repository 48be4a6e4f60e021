/*
 * Builds the shared two-thread pool on first use and keeps its idle threads alive without expiry.
 */
#include "fax_making/FaxJobs.h"

namespace KestrelApp::FaxMaking::FaxJobs {

QThreadPool& pool()
{
    static QThreadPool* const threads = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *threads;
}

} // namespace KestrelApp::FaxMaking::FaxJobs
