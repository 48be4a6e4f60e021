/*
 * Decides whether a file can be shown and opens a window for it. Suffix and TIFF header are tested
 * first, and the PDF test ends with get(), so a PDF is refused when its library cannot be loaded.
 */
#include "viewer/FaxViewerService.h"

#include "platform/print/FaxTiffReader.h"
#include "viewer/FaxPdfReader.h"
#include "viewer/FaxViewerWindow.h"

#include <QFileInfo>

namespace KestrelApp::Viewer {

bool FaxViewerService::canShow(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff") ||
        Platform::FaxTiffReader::looksLikeTiff(path))
        return true;
    // Only a PDF loads the PDF library.
    return (suffix == QLatin1String("pdf") || FaxPdfReader::looksLikePdf(path)) && FaxPdfReader::get();
}

bool FaxViewerService::show(const QString& path, const Platform::FaxViewerHost& host)
{
    // No pointer is kept: the window deletes itself when closed.
    auto* window = new FaxViewerWindow(path, host);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace KestrelApp::Viewer
