#include "service/Transport.h"

#include "service/CurlLibrary.h"

namespace KestrelApp {

namespace {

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

} // namespace KestrelApp
