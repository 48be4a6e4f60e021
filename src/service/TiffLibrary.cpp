// libtiff (with its codecs: JPEG, WebP, JBIG, LERC, deflate) is loaded the first time a fax's pages are counted, not
// with the program (see Platform::SystemLibrary). A libtiff that cannot be loaded opens no document, the reason
// logged once.

#include "platform/SystemLibrary.h"

#include <tiffio.h>

#include <QtGlobal>

namespace {

#define TESSELA_TIFF_FUNCTIONS(X)                                                                                      \
    X(OpenExt)                                                                                                         \
    X(Close)                                                                                                           \
    X(NumberOfDirectories)                                                                                             \
    X(OpenOptionsAlloc)                                                                                                \
    X(OpenOptionsFree)                                                                                                 \
    X(OpenOptionsSetErrorHandlerExtR)                                                                                  \
    X(OpenOptionsSetWarningHandlerExtR)

struct Api
{
#define TESSELA_TIFF_POINTER(name) decltype(&::TIFF##name) name = nullptr;
    TESSELA_TIFF_FUNCTIONS(TESSELA_TIFF_POINTER)
#undef TESSELA_TIFF_POINTER
};

const Api* load()
{
    using namespace KestrelApp::Platform;
    static Api api;
    QString error;
    void* library = SystemLibrary::load(TESSELA_TIFF_SONAME, error);
#define TESSELA_TIFF_RESOLVE(name) &&SystemLibrary::resolve(library, "TIFF" #name, api.name, error)
    const bool ready = library TESSELA_TIFF_FUNCTIONS(TESSELA_TIFF_RESOLVE);
#undef TESSELA_TIFF_RESOLVE
    if (!ready) {
        qWarning("The TIFF library could not be loaded: %s", qPrintable(error));
        return nullptr;
    }
    return &api;
}

const Api* api()
{
    static const Api* const loaded = load();
    return loaded;
}

} // namespace

// Kept inside this library, so they never stand in for libtiff's own in another part of the process (the print
// component links libtiff itself).
#define TESSELA_HIDDEN __attribute__((visibility("hidden")))

using KestrelApp::Platform::SystemLibrary::call;
using KestrelApp::Platform::SystemLibrary::callOr;

extern "C" {

TESSELA_HIDDEN TIFF* TIFFOpenExt(const char* path, const char* mode, TIFFOpenOptions* options)
{
    return callOr<TIFF*>(nullptr, api(), &Api::OpenExt, path, mode, options);
}

TESSELA_HIDDEN void TIFFClose(TIFF* document)
{
    call(api(), &Api::Close, document);
}

TESSELA_HIDDEN tdir_t TIFFNumberOfDirectories(TIFF* document)
{
    return callOr<tdir_t>(0, api(), &Api::NumberOfDirectories, document);
}

TESSELA_HIDDEN TIFFOpenOptions* TIFFOpenOptionsAlloc()
{
    return callOr<TIFFOpenOptions*>(nullptr, api(), &Api::OpenOptionsAlloc);
}

TESSELA_HIDDEN void TIFFOpenOptionsFree(TIFFOpenOptions* options)
{
    call(api(), &Api::OpenOptionsFree, options);
}

TESSELA_HIDDEN void TIFFOpenOptionsSetErrorHandlerExtR(TIFFOpenOptions* options, TIFFErrorHandlerExtR handler,
                                                       void* data)
{
    call(api(), &Api::OpenOptionsSetErrorHandlerExtR, options, handler, data);
}

TESSELA_HIDDEN void TIFFOpenOptionsSetWarningHandlerExtR(TIFFOpenOptions* options, TIFFErrorHandlerExtR handler,
                                                         void* data)
{
    call(api(), &Api::OpenOptionsSetWarningHandlerExtR, options, handler, data);
}

} // extern "C"
