#include "service/CurlLibrary.h"

#include "platform/SystemLibrary.h"

#include <curl/curl.h>

#include <QtGlobal>

#include <atomic>
#include <cstdarg>

namespace KestrelApp::CurlLibrary {

namespace {

#define TESSELA_CURL_FUNCTIONS(X)                                                                                      \
    X(global_init)                                                                                                     \
    X(global_cleanup)                                                                                                  \
    X(easy_init)                                                                                                       \
    X(easy_cleanup)                                                                                                    \
    X(easy_reset)                                                                                                      \
    X(easy_perform)                                                                                                    \
    X(easy_setopt)                                                                                                     \
    X(easy_getinfo)                                                                                                    \
    X(easy_strerror)                                                                                                   \
    X(slist_append)                                                                                                    \
    X(slist_free_all)                                                                                                  \
    X(mime_init)                                                                                                       \
    X(mime_free)                                                                                                       \
    X(mime_addpart)                                                                                                    \
    X(mime_name)                                                                                                       \
    X(mime_data)                                                                                                       \
    X(mime_filedata)                                                                                                   \
    X(mime_filename)                                                                                                   \
    X(mime_type)

struct Api
{
#define TESSELA_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
    TESSELA_CURL_FUNCTIONS(TESSELA_CURL_POINTER)
#undef TESSELA_CURL_POINTER
};

std::atomic<bool> g_initialised{false};

const Api* load()
{
    static Api api;
    QString error;
    void* library = Platform::SystemLibrary::load(TESSELA_CURL_SONAME, error);
#define TESSELA_CURL_RESOLVE(name) &&Platform::SystemLibrary::resolve(library, "curl_" #name, api.name, error)
    bool ready = library TESSELA_CURL_FUNCTIONS(TESSELA_CURL_RESOLVE);
#undef TESSELA_CURL_RESOLVE
    if (ready && api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        ready = false;
        error = QStringLiteral("it could not be initialised");
    }
    if (!ready) {
        qWarning("The HTTPS client library could not be loaded: %s", qPrintable(error));
        return nullptr;
    }
    g_initialised.store(true);
    return &api;
}

// Loaded the first time, by whichever thread asks first; a failure stands for the rest of the run.
const Api* api()
{
    static const Api* const loaded = load();
    return loaded;
}

} // namespace

void cleanup()
{
    if (g_initialised.exchange(false))
        api()->global_cleanup();
}

} // namespace KestrelApp::CurlLibrary

// The entry points the client calls, kept inside this library so they never stand in for libcurl's own in any other
// part of the process.
#define TESSELA_HIDDEN __attribute__((visibility("hidden")))

using KestrelApp::CurlLibrary::api;

extern "C" {

TESSELA_HIDDEN CURL* curl_easy_init()
{
    const auto* curl = api();
    return curl ? curl->easy_init() : nullptr;
}

TESSELA_HIDDEN void curl_easy_cleanup(CURL* handle)
{
    if (const auto* curl = api())
        curl->easy_cleanup(handle);
}

TESSELA_HIDDEN void curl_easy_reset(CURL* handle)
{
    if (const auto* curl = api())
        curl->easy_reset(handle);
}

TESSELA_HIDDEN CURLcode curl_easy_perform(CURL* handle)
{
    const auto* curl = api();
    return curl ? curl->easy_perform(handle) : CURLE_FAILED_INIT;
}

// The option's number says the type of its one argument, as libcurl itself reads it.
TESSELA_HIDDEN CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    const auto* curl = api();
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = curl->easy_setopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = curl->easy_setopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = curl->easy_setopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = curl->easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    else
        code = curl->easy_setopt(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

// Every piece of information is returned through a pointer.
TESSELA_HIDDEN CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    const auto* curl = api();
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    const CURLcode code = curl->easy_getinfo(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

TESSELA_HIDDEN const char* curl_easy_strerror(CURLcode code)
{
    const auto* curl = api();
    return curl ? curl->easy_strerror(code) : "the HTTPS client library could not be loaded";
}

TESSELA_HIDDEN curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    const auto* curl = api();
    return curl ? curl->slist_append(list, text) : nullptr;
}

TESSELA_HIDDEN void curl_slist_free_all(curl_slist* list)
{
    if (const auto* curl = api())
        curl->slist_free_all(list);
}

TESSELA_HIDDEN curl_mime* curl_mime_init(CURL* handle)
{
    const auto* curl = api();
    return curl ? curl->mime_init(handle) : nullptr;
}

TESSELA_HIDDEN void curl_mime_free(curl_mime* mime)
{
    if (const auto* curl = api())
        curl->mime_free(mime);
}

TESSELA_HIDDEN curl_mimepart* curl_mime_addpart(curl_mime* mime)
{
    const auto* curl = api();
    return curl ? curl->mime_addpart(mime) : nullptr;
}

TESSELA_HIDDEN CURLcode curl_mime_name(curl_mimepart* part, const char* name)
{
    const auto* curl = api();
    return curl ? curl->mime_name(part, name) : CURLE_FAILED_INIT;
}

TESSELA_HIDDEN CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size)
{
    const auto* curl = api();
    return curl ? curl->mime_data(part, data, size) : CURLE_FAILED_INIT;
}

TESSELA_HIDDEN CURLcode curl_mime_filedata(curl_mimepart* part, const char* path)
{
    const auto* curl = api();
    return curl ? curl->mime_filedata(part, path) : CURLE_FAILED_INIT;
}

TESSELA_HIDDEN CURLcode curl_mime_filename(curl_mimepart* part, const char* name)
{
    const auto* curl = api();
    return curl ? curl->mime_filename(part, name) : CURLE_FAILED_INIT;
}

TESSELA_HIDDEN CURLcode curl_mime_type(curl_mimepart* part, const char* type)
{
    const auto* curl = api();
    return curl ? curl->mime_type(part, type) : CURLE_FAILED_INIT;
}

} // extern "C"
