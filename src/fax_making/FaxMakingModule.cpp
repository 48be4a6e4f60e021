// The fax making library's entry for the program, which loads it the first time the user makes a fax.

#include "fax_making/FaxMakingService.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void* tessela_new_fax_making()
{
    return static_cast<KestrelApp::Platform::FaxMakingCom*>(new KestrelApp::FaxMaking::FaxMakingService);
}
