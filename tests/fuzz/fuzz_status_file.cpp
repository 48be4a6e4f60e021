// The status window's file ("Status.xml" in the program folder) as the program reads it at start.

#include "FuzzSupport.h"

#include "foundation/XmlPaths.h"
#include "foundation/XmlStatusCls.h"

using namespace KestrelApp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TesselaFuzz::scratchDir();
    static const QString path = XmlPaths::statusFile();
    TesselaFuzz::check(path.startsWith(TesselaFuzz::scratchDir()), "the status file is the scratch folder's");
    TesselaFuzz::writeInput(path.mid(TesselaFuzz::scratchDir().size() + 1), data, size);
    int x = 0, y = 0, view = 0, top = 0;
    XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top);
    return 0;
}
