#pragma once

#include "fax_making/DocumentPages.h"

#include <QString>

#include <memory>

namespace KestrelApp::FaxMaking {

// The pages of a PDF to be faxed, drawn by the page drawing program (tessela-viewer-pdf-pages, as the viewer draws
// PDF faxes): the PDF library cannot be interrupted while it draws, so a page that is not ready within its time limit
// is given up by ending the program, and a hostile file never holds the making of a fax, nor takes the program's
// memory. The program gets the file opened here, never its name. Null with a message naming the file in `error`.
std::unique_ptr<DocumentPages> openPdfPages(const QString& path, bool photo, QString& error);

} // namespace KestrelApp::FaxMaking
