#pragma once

#include <QString>

#include <memory>

namespace KestrelApp::Platform::ProgramModule {

// The program's parts that most runs need late or never (the ring tone player on Qt Multimedia, the print component
// on Qt's printing and CUPS) are libraries of their own beside the program's other libraries, loaded the first time
// they are needed: a start that shows the window and logs in does not load, relocate and initialise them.

// The folder of the program's own libraries (where this one was loaded from).
QString folder();

// Calls the factory `symbol` (extern "C", returning a new T as void*) of lib<name>.so in that folder. Null with the
// reason in `error` when the library cannot be loaded or has no such factory. The library stays loaded.
void* create(const QString& name, const char* symbol, QString& error);

template <typename T> std::unique_ptr<T> create(const QString& name, const char* symbol, QString& error)
{
    return std::unique_ptr<T>(static_cast<T*>(create(name, symbol, error)));
}

} // namespace KestrelApp::Platform::ProgramModule
