#include "service/Transport.h"

#include <curl/curl.h>

namespace KestrelApp {

namespace {

// libcurl's global state must outlive both objects, so it is the first member and the last destroyed.
struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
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
