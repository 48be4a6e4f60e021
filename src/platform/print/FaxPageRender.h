#pragma once

#include <QPageSize>
#include <QString>
#include <QStringList>

class QPrinter;

namespace KestrelApp::Platform {

// What a rendering drew: the pages, the largest paper one of them is on, and why it stopped when it failed.
struct RenderedFax
{
    int pages = 0;
    QPageSize largestPaper;
    QString error;
};

// Draws every page of the TIFF files, in the order given, on the printer: each page on the paper
// FaxPageLayout gives it, at its true aspect. At the first file or page that cannot be read the job is aborted
// and the error names the file, the page and the reason.
bool RenderFaxPages(QPrinter& printer, const QStringList& files, const QString& paperSize, RenderedFax& result);

} // namespace KestrelApp::Platform
