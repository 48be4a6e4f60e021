// The print library's entry for the program, which loads the library the first time it needs a printer.

#include "platform/print/CupsFaxPrinter.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void* tessela_new_fax_printer()
{
    return static_cast<KestrelApp::Platform::FaxPrintCom*>(new KestrelApp::Platform::CupsFaxPrinter);
}
