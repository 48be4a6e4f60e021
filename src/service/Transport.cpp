#include "service/Transport.h"

#include "service/CurlLibrary.h"

#include <atomic>

namespace KestrelApp {

namespace {

// Set from a signal handler: only a lock-free atomic may be touched there.
std::atomic<bool> g_transfersEnded{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// libcurl's global state (set up when the first request loads it) must outlive both objects, so it is the first
// member and the last destroyed.
struct CurlGlobal
{
    ~CurlGlobal() { CurlLibrary::cleanup(); }
};

struct ProcessTransport
{
    CurlGlobal global;
    KestrelHttp http;
    KestrelWebUpload webupload;
};

ProcessTransport& processTransport()
{
    static ProcessTransport transport;
    return transport;
}

} // namespace

KestrelHttp& http()
{
    return processTransport().http;
}

KestrelWebUpload& webupload()
{
    return processTransport().webupload;
}

void EndTransfers() noexcept
{
    g_transfersEnded.store(true);
}

bool TransfersEnded() noexcept
{
    return g_transfersEnded.load();
}

void ResumeTransfers() noexcept
{
    g_transfersEnded.store(false);
}

} // namespace KestrelApp
