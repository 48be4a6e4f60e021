#pragma once

#include "platform/PdfPagesProgram.h"
#include "viewer/FaxPageSource.h"

namespace KestrelApp::Viewer {

// PDF faxes for the viewer, drawn by a program of their own beside the viewer's libraries (tessela-viewer-pdf-pages,
// on poppler): the PDF library cannot be interrupted while it draws, so a page that is not ready within its time
// limit is abandoned by ending that program, which is started again for the next page. The program gets the file the
// viewer holds open, never its name, so a file replaced meanwhile still gives the pages it had.
class PdfProcessReader final : public FaxPdfReaderCom
{
public:
    std::unique_ptr<FaxPageSource> open(const QString& path, QString& error) override;

    // What the program may take to open a file and count its pages, and to draw one page.
    static constexpr int OpenTimeLimitMs = Platform::PdfPagesProgram::OpenTimeLimitMs;
    static constexpr int PageTimeLimitMs = Platform::PdfPagesProgram::PageTimeLimitMs;
    // After this many pages in a row not drawn in time, the file's other pages are not tried: a hostile file of many
    // such pages would otherwise keep a save or a print going for hours.
    static constexpr int MaxLatePages = 3;
    // The program's name beside the libraries.
    static constexpr const char* Program = Platform::PdfPagesProgram::Name;
};

} // namespace KestrelApp::Viewer
