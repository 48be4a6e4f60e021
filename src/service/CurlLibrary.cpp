/*
 * Defines the libcurl entry points the client calls as thin forwarders to a libcurl opened at run
 * time. The first call that needs the library runs load() through api(), which opens it, resolves
 * the listed functions into one Api table and runs the global initialisation; later calls reuse
 * that table. A failed load leaves a null table, and the forwarders that return something then
 * give back a null pointer, an error code or a fixed text. cleanup() belongs after the last use of
 * a handle, since the library is not initialised again afterwards.
 */
#include "service/CurlLibrary.h"

#include "platform/GnutlsInit.h"
#include "platform/SystemLibrary.h"

#include <curl/curl.h>

#include <QtGlobal>

#include <atomic>
#include <cstdarg>

namespace KestrelApp::CurlLibrary {

namespace {

// One list drives both the pointer table and the symbol lookup, so a name added here gets its
// member and is resolved under the same spelling: easy_init becomes the member Api::easy_init and
// the symbol curl_easy_init. One name that cannot be resolved makes the whole load fail.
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
// Taking the type from the declaration in curl.h keeps each pointer's signature equal to the
// header's, variadic functions included.
#define TESSELA_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
    TESSELA_CURL_FUNCTIONS(TESSELA_CURL_POINTER)
#undef TESSELA_CURL_POINTER
};

// True while a global_cleanup is owed: set after a successful global_init, taken back by the first
// cleanup().
std::atomic<bool> g_initialised{false};

const Api* load()
{
    static Api api;
    QString error;
    void* library = nullptr;
    {
        const Platform::GnutlsInit::Skipped unusedTls;
        library = Platform::SystemLibrary::load(TESSELA_CURL_SONAME, error);
    }
// Each expansion begins with &&, so the chain stops at the first name that is not found and later
// lookups cannot overwrite its error.
#define TESSELA_CURL_RESOLVE(name) &&Platform::SystemLibrary::resolve(library, "curl_" #name, api.name, error)
    bool ready = library TESSELA_CURL_FUNCTIONS(TESSELA_CURL_RESOLVE);
#undef TESSELA_CURL_RESOLVE
    // The table may be called only when ready is true, as otherwise global_init can still be null.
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
    // The language lets one thread run this initialiser while others wait for it. A null result is
    // kept as well, so the load is not retried and the warning is logged once.
    static const Api* const loaded = load();
    return loaded;
}

} // namespace

void cleanup()
{
    // Testing the flag first keeps a cleanup from loading libcurl just to end it; the exchange
    // lets only one of several callers run global_cleanup.
    if (g_initialised.exchange(false))
        api()->global_cleanup();
}

} // namespace KestrelApp::CurlLibrary

// The entry points the client calls, kept inside this library so they never stand in for libcurl's own in any other
// part of the process.
#define TESSELA_HIDDEN __attribute__((visibility("hidden")))

using KestrelApp::CurlLibrary::api;
using KestrelApp::CurlLibrary::Api;
using KestrelApp::Platform::SystemLibrary::call;
using KestrelApp::Platform::SystemLibrary::callOr;

// libcurl declares its two functions with further arguments after an enum; the enum is as wide as an int, so
// va_start reads them as libcurl's own definitions do.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

// A library that could not be loaded shows here first: the null handle stops Post and Upload
// before they set any option.
TESSELA_HIDDEN CURL* curl_easy_init()
{
    return callOr<CURL*>(nullptr, api(), &Api::easy_init);
}

TESSELA_HIDDEN void curl_easy_cleanup(CURL* handle)
{
    call(api(), &Api::easy_cleanup, handle);
}

TESSELA_HIDDEN void curl_easy_reset(CURL* handle)
{
    call(api(), &Api::easy_reset, handle);
}

TESSELA_HIDDEN CURLcode curl_easy_perform(CURL* handle)
{
    return callOr(CURLE_FAILED_INIT, api(), &Api::easy_perform, handle);
}

// The option's number says the type of its one argument, as libcurl itself reads it.
TESSELA_HIDDEN CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    const Api* curl = api();
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    // The bounds are tested in ascending order, so each test relies on those before it.
    // CURLOPT_POST is 47 and read as a long, CURLOPT_URL is 10002 and read as a pointer,
    // CURLOPT_WRITEFUNCTION is 20011 and read as a function pointer. Callers must pass exactly
    // that type, hence 1L and not 1, because va_arg with a mismatched type is undefined.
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
    va_list arguments;
    va_start(arguments, info);
    // The pointer is passed on untyped, so the caller must supply one to the type that info
    // returns.
    void* target = va_arg(arguments, void*);
    va_end(arguments);
    return callOr(CURLE_FAILED_INIT, api(), &Api::easy_getinfo, handle, info, target);
}

TESSELA_HIDDEN const char* curl_easy_strerror(CURLcode code)
{
    return callOr("the HTTPS client library could not be loaded", api(), &Api::easy_strerror, code);
}

TESSELA_HIDDEN curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    return callOr<curl_slist*>(nullptr, api(), &Api::slist_append, list, text);
}

TESSELA_HIDDEN void curl_slist_free_all(curl_slist* list)
{
    call(api(), &Api::slist_free_all, list);
}

TESSELA_HIDDEN curl_mime* curl_mime_init(CURL* handle)
{
    return callOr<curl_mime*>(nullptr, api(), &Api::mime_init, handle);
}

TESSELA_HIDDEN void curl_mime_free(curl_mime* mime)
{
    call(api(), &Api::mime_free, mime);
}

TESSELA_HIDDEN curl_mimepart* curl_mime_addpart(curl_mime* mime)
{
    return callOr<curl_mimepart*>(nullptr, api(), &Api::mime_addpart, mime);
}

TESSELA_HIDDEN CURLcode curl_mime_name(curl_mimepart* part, const char* name)
{
    return callOr(CURLE_FAILED_INIT, api(), &Api::mime_name, part, name);
}

// The size travels separately from the pointer, so the data may contain zero bytes.
TESSELA_HIDDEN CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size)
{
    return callOr(CURLE_FAILED_INIT, api(), &Api::mime_data, part, data, size);
}

TESSELA_HIDDEN CURLcode curl_mime_filedata(curl_mimepart* part, const char* path)
{
    return callOr(CURLE_FAILED_INIT, api(), &Api::mime_filedata, part, path);
}

TESSELA_HIDDEN CURLcode curl_mime_filename(curl_mimepart* part, const char* name)
{
    return callOr(CURLE_FAILED_INIT, api(), &Api::mime_filename, part, name);
}

TESSELA_HIDDEN CURLcode curl_mime_type(curl_mimepart* part, const char* type)
{
    return callOr(CURLE_FAILED_INIT, api(), &Api::mime_type, part, type);
}

} // extern "C"
