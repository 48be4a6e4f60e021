#pragma once

#include "platform/print/FaxTiffReader.h"

#include <QString>

#include <memory>

namespace KestrelApp::Viewer {

// Where a fax document's pages come from: a TIFF read by the print component's reader, or a PDF drawn by the PDF
// library at fax resolution. Each page is read when asked for, as a one-bit image with its resolution.
class FaxPageSource
{
public:
    virtual ~FaxPageSource() = default;
    virtual int pageCount() const = 0;
    // False with the reason in errorString().
    virtual bool readPage(int index, Platform::FaxPage& page) = 0;
    // The page's coded data alone, not decoded, as Platform::FaxTiffReader::readCoded gives it; false for a source
    // or a page without such data.
    virtual bool readCoded(int, Platform::FaxPage&, bool&) { return false; }
    virtual QString errorString() const = 0;
    // From any thread: gives up a page being read, whose readPage then fails at once; the source reads no more.
    virtual void abandon() {}
};

// The PDF library's face, made by its factory when the viewer first meets a PDF.
class FaxPdfReaderCom
{
public:
    virtual ~FaxPdfReaderCom() = default;
    // The file's pages; null with the user's reason in `error` when it is damaged, locked or has no pages.
    virtual std::unique_ptr<FaxPageSource> open(const QString& path, QString& error) = 0;
};

} // namespace KestrelApp::Viewer
