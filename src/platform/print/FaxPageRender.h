#pragma once

#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace KestrelApp::Platform {

// What a rendering drew: the sheets, the largest paper one of them is on, the pages it left out and why (for the
// log), the pages it could not read (one line each, in the user's words, also in leftOut), the files none of whose
// pages could be read, and why it stopped when it failed.
struct RenderedFax
{
    int pages = 0;
    QPageSize largestPaper;
    // The paper of each sheet, in order.
    QList<QPageSize> sheetPapers;
    QStringList leftOut;
    QStringList unreadable;
    QStringList unreadableFiles;
    QString error;
};

// Draws every page of the TIFF files, in the order given, on the device (a printer or a PDF writer): each page on
// the paper FaxPageLayout gives it, at the place FaxPageTarget gives it, over as many sheets as it runs. A page
// refused for its size is left out and the rest prints; so are the pages past FaxPageLimits::MaxJobPages sheets.
// A page or a whole file that cannot be read is left out too, named in `unreadable`, and every readable page of
// every file still prints: one damaged page must not cost the user the others. Fails only when nothing at all
// could be drawn or the device refuses; the error then says why. Touches nothing but the device and the files, so
// it may run on a thread of its own.
bool RenderFaxPages(QPagedPaintDevice& device, const QStringList& files, const QString& paperSize, RenderedFax& result);

// The unreadable pages as one message for the user, at most a few lines however many there were.
QString UnreadableSummary(const QStringList& unreadable);

// RenderFaxPages into a PDF document at the path, on a thread of its own: the calling thread meanwhile hands its
// pending events to their handlers (through the clock), so a window keeps answering while a long job is drawn.
bool RenderFaxDocument(const QString& pdfPath, const QStringList& files, const QString& paperSize, RenderedFax& result);

} // namespace KestrelApp::Platform
