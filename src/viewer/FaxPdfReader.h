#pragma once

#include "viewer/FaxPageSource.h"

#include <QString>

namespace KestrelApp::Viewer::FaxPdfReader {

// The PDF library, loaded the first time a PDF is shown, so neither the program nor a viewer that shows only TIFF
// faxes maps it. Null when it is not installed or fails to load (logged once): PDF faxes then go to the desktop's
// program.
FaxPdfReaderCom* get();

// Whether the file starts like a PDF, whatever its name says.
bool looksLikePdf(const QString& path);

// The library's name and its factory.
inline constexpr const char* Library = "tessela_viewer_pdf";
inline constexpr const char* Factory = "tessela_new_fax_pdf_reader";

// Loads another library in place of the PDF library: for a run without it. Only before the first get().
void useLibrary(const char* name);

} // namespace KestrelApp::Viewer::FaxPdfReader
