#pragma once

#include "viewer/FaxPageSource.h"

class QIODevice;

namespace KestrelApp::Viewer {

// Reads PDF faxes with poppler, in the page drawing program only (see PdfProcessReader): each page drawn when asked
// for at the fine fax resolution, without smoothing, and kept as a one-bit page like a TIFF fax's, so it is turned,
// printed and saved as any fax page. A page larger than the largest fax paper is refused before it is drawn.
class PdfFaxReader final
{
public:
    PdfFaxReader();
    // The file's pages, read from the open device, which must outlive them; null with the user's reason in `error`.
    std::unique_ptr<FaxPageSource> open(QIODevice* file, QString& error);

    // The resolution pages are drawn at: the fine fax resolution, across and down.
    static constexpr double XDpi = 204;
    static constexpr double YDpi = 196;
};

} // namespace KestrelApp::Viewer
