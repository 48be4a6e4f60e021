#pragma once

#include <QString>
#include <QtGlobal>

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

// A T made by a library's factory the first time it is asked for. A library that cannot be loaded is tried once
// and the reason logged, naming what it would have provided.
template <typename T> class OnDemand
{
public:
    OnDemand(const char* library, const char* symbol, const char* what)
        : m_library(library), m_symbol(symbol), m_what(what)
    {
    }

    T* get()
    {
        if (!m_tried) {
            m_tried = true;
            QString error;
            m_object = create<T>(QLatin1String(m_library), m_symbol, error);
            if (!m_object)
                qWarning("%s could not be loaded: %s", m_what, qPrintable(error));
        }
        return m_object.get();
    }

    // Without loading: null until get() made one.
    T* loaded() const { return m_object.get(); }

private:
    const char* m_library;
    const char* m_symbol;
    const char* m_what;
    std::unique_ptr<T> m_object;
    bool m_tried = false;
};

} // namespace KestrelApp::Platform::ProgramModule
