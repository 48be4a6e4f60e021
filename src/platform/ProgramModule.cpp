#include "platform/ProgramModule.h"

#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace KestrelApp::Platform::ProgramModule {

QString folder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&folder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

void* create(const QString& name, const char* symbol, QString& error)
{
    using Factory = void* (*)();
    // Not unloaded when this object goes: what the factory made lives on, and its code with it.
    QLibrary library(folder() + QStringLiteral("/lib") + name + QStringLiteral(".so"));
    if (!library.load()) {
        error = library.errorString();
        return nullptr;
    }
    const auto factory = reinterpret_cast<Factory>(library.resolve(symbol));
    if (!factory) {
        error = library.errorString();
        return nullptr;
    }
    error.clear();
    return factory();
}

} // namespace KestrelApp::Platform::ProgramModule
