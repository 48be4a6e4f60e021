#pragma once

#include "viewer/FaxPageSource.h"

namespace KestrelApp::Viewer {

// Reads PDF faxes with poppler: each page drawn when asked for at the fine fax resolution, without smoothing, and
// kept as a one-bit page like a TIFF fax's, so it is turned, printed and saved as any fax page. A page larger than
// the largest fax paper is refused before it is drawn.
class PdfFaxReader final : public FaxPdfReaderCom
{
public:
    PdfFaxReader();
    std::unique_ptr<FaxPageSource> open(const QString& path, QString& error) override;

    // The resolution pages are drawn at: the fine fax resolution, across and down.
    static constexpr double XDpi = 204;
    static constexpr double YDpi = 196;
};

} // namespace KestrelApp::Viewer
