#include "platform/SystemLibrary.h"

#include <dlfcn.h>

namespace KestrelApp::Platform::SystemLibrary {

void* load(const char* soname, QString& error)
{
    // Bound at once, so a missing function shows here and not in the middle of a transfer; kept to itself, so
    // nothing loaded later resolves against it by accident.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        error = QString::fromLocal8Bit(::dlerror());
    return library;
}

void* function(void* library, const char* name, QString& error)
{
    void* address = ::dlsym(library, name);
    if (!address)
        error = QString::fromLocal8Bit(::dlerror());
    return address;
}

} // namespace KestrelApp::Platform::SystemLibrary
