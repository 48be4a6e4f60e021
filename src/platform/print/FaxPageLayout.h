#pragma once

#include "platform/print/FaxTiffReader.h"

#include <QPageLayout>
#include <QRectF>
#include <QString>

namespace KestrelApp::Platform {

// The paper a fax page is printed on: the named size ("A3", "A4", "B4", "B5"; the B sizes are the Japanese
// ones a fax's B4 width belongs to), or, for an empty name, the page's own size told by its physical width
// (1728 dots at 204 dpi is A4, 2048 B4, 2432 A3), turned to landscape when the page is wider than tall.
// An unknown name prints on A4.
QPageLayout FaxPageLayout(const QString& paperSize, const FaxPage& page);

// Where on the paper the page is drawn: at its true physical aspect (its resolutions across and down may
// differ), as large as the paper allows, centred across and from the top.
QRectF FaxPageTarget(const QRectF& paper, const FaxPage& page);

} // namespace KestrelApp::Platform
