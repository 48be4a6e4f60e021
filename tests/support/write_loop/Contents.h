#pragma once

// The two whole contents each writer of the killed-write child alternates between, shared by the child and the
// test that checks what a kill left. The texts are long enough that writing them takes a while, and every byte
// tells the two apart.

#include "foundation/XmlCls.h"

#include <QString>

namespace WriteLoop {

inline QString longText(bool second)
{
    return QString(64 * 1024, second ? QLatin1Char('B') : QLatin1Char('a'));
}

inline void fillSettings(KestrelApp::XmlCls& xml, bool second)
{
    xml.pstrLastRequestCommand = longText(second);
}

struct StatusValues
{
    int x, y, view, top;
};

inline StatusValues statusValues(bool second)
{
    return second ? StatusValues{31234, 41234, 1, 1} : StatusValues{10, 20, 0, 0};
}

inline const QString RegistryValueName = QStringLiteral("Text");

inline QString registryText(bool second)
{
    return longText(second);
}

} // namespace WriteLoop
