#pragma once

#include <QString>

namespace KestrelApp::Platform::SystemLibrary {

// Some libraries of the system bring many more with them (libcurl as Debian builds it: some thirty, with two TLS
// stacks that initialise themselves on loading) and are needed only once the program talks to the service or reads
// a fax, never for its window. The program does not link them: the functions it calls are looked up in the library
// the first time one of them is called.

// The library of this SONAME from the system's library path, loaded once for the rest of the run; null with the
// reason in `error`.
void* load(const char* soname, QString& error);

// The function `name` of a loaded library; null with the reason in `error`.
void* function(void* library, const char* name, QString& error);

template <typename F> bool resolve(void* library, const char* name, F& target, QString& error)
{
    target = reinterpret_cast<F>(function(library, name, error));
    return target != nullptr;
}

// Calls a function of a library's table of functions; a table that could not be loaded (null) answers `failed`,
// or does nothing for a function without a result.
template <typename R, typename Table, typename F, typename... A>
R callOr(R failed, const Table* table, F Table::*function, A... arguments)
{
    return table ? (table->*function)(arguments...) : failed;
}

template <typename Table, typename F, typename... A> void call(const Table* table, F Table::*function, A... arguments)
{
    if (table)
        (table->*function)(arguments...);
}

} // namespace KestrelApp::Platform::SystemLibrary
