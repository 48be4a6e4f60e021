// The settings file of an account as the program reads it at login.

#include "FuzzSupport.h"

#include "foundation/XmlCls.h"

using namespace KestrelApp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlCls settings;
    settings.SetXmlFileName(TesselaFuzz::writeInput(QStringLiteral("0312345678.xml"), data, size));
    int stores = 0;
    settings.Kestrel_XmlRead([&stores](const QString&, const QString&) { ++stores; });
    return 0;
}
