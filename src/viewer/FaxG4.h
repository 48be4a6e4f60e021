#pragma once

#include <QByteArray>
#include <QImage>

namespace KestrelApp::Viewer::FaxG4 {

// A one-bit page coded CCITT Group 4 as a fax machine codes it (black runs are ink), by libtiff's coder in memory:
// the data of a PDF image with the CCITTFaxDecode filter (K -1). Empty when it cannot be coded.
QByteArray encode(const QImage& mono);

} // namespace KestrelApp::Viewer::FaxG4
