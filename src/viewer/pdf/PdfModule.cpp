// The PDF library's entry for the viewer, which loads it the first time it meets a PDF fax.

#include "viewer/pdf/PdfProcessReader.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void* tessela_new_fax_pdf_reader()
{
    return static_cast<KestrelApp::Viewer::FaxPdfReaderCom*>(new KestrelApp::Viewer::PdfProcessReader);
}
