// The viewer library's entry for the program, which loads the library the first time it opens a fax.

#include "viewer/FaxViewerService.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void* tessela_new_fax_viewer()
{
    return static_cast<KestrelApp::Platform::FaxViewerCom*>(new KestrelApp::Viewer::FaxViewerService);
}
