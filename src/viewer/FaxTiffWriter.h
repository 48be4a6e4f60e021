#pragma once

#include "platform/print/FaxTiffReader.h"

#include <QString>

#include <functional>

namespace KestrelApp::Viewer {

// Writes fax pages as one TIFF file, the form the print component reads: one-bit pages CCITT G4 with their
// resolutions, grey and colour pages as they are (LZW).
class FaxTiffWriter
{
public:
    // The pages as in FaxPdfWriter::write; the file is new (a folder of the viewer's own).
    bool write(const QString& path, int count, const std::function<Platform::FaxPage(int)>& pageAt);
    QString errorString() const { return m_error; }

private:
    QString m_error;
};

} // namespace KestrelApp::Viewer
