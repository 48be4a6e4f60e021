#pragma once

#include <QPageSize>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace KestrelApp::Platform {

// What a rendering drew: the sheets, the largest paper one of them is on, the pages it left out and why (for the
// log), and why it stopped when it failed.
struct RenderedFax
{
    int pages = 0;
    QPageSize largestPaper;
    QStringList leftOut;
    QString error;
};

// Draws every page of the TIFF files, in the order given, on the device (a printer or a PDF writer): each page on
// the paper FaxPageLayout gives it, at the place FaxPageTarget gives it, over as many sheets as it runs. A page
// refused for its size is left out and the rest prints; so are the pages past FaxPageLimits::MaxJobPages sheets.
// At the first file or page that cannot be read the drawing stops and the error names the file, the page and the
// reason. Touches nothing but the device and the files, so it may run on a thread of its own.
bool RenderFaxPages(QPagedPaintDevice& device, const QStringList& files, const QString& paperSize, RenderedFax& result);

// RenderFaxPages into a PDF document at the path, on a thread of its own: the calling thread meanwhile hands its
// pending events to their handlers (through the clock), so a window keeps answering while a long job is drawn.
bool RenderFaxDocument(const QString& pdfPath, const QStringList& files, const QString& paperSize, RenderedFax& result);

} // namespace KestrelApp::Platform
