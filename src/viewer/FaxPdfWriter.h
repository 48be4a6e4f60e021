#pragma once

#include "platform/print/FaxTiffReader.h"

#include <QString>

#include <functional>

namespace KestrelApp::Viewer {

// Writes fax pages as a PDF document: one PDF page per fax page at its true physical size, its image kept at the
// fax's dots (one-bit pages as one-bit image data, Flate-compressed; grey pages as shades of grey, colour pages in
// colour). The file is replaced only when it was written whole.
class FaxPdfWriter
{
public:
    // The pages in order: the callback answers page i for i in [0, count): its image, or its G4 data alone (as
    // FaxDocument::pageForPdf gives it), or neither for a page to leave out.
    bool write(const QString& path, int count, const std::function<Platform::FaxPage(int)>& pageAt);
    QString errorString() const { return m_error; }

private:
    QString m_error;
};

} // namespace KestrelApp::Viewer
