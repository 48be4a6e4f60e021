#pragma once

#include "platform/print/FaxTiffReader.h"

#include <QPageLayout>
#include <QRectF>
#include <QString>

namespace KestrelApp::Platform {

// The paper a fax page is printed on: the named size ("A3", "A4", "B4", "B5"; the B sizes are the Japanese ones a
// fax's B4 width belongs to), or, for an empty name, the page's own size told by its physical width (1728 dots at
// 204 dpi is A4, 2048 B4, 2432 A3), whatever its length. A page turned on its side (wider than long, its length a
// fax line) goes on its paper turned, its size told by its length. An unknown name prints on A4.
QPageLayout FaxPageLayout(const QString& paperSize, const FaxPage& page);

// Where the whole page is drawn, in the pixels of a device of the given resolution whose paper is the rectangle
// given: at its true physical size (its resolutions across and down may differ), never enlarged, reduced only
// when it is wider than the paper, centred across and from the top. A page a little longer than the paper
// (LengthTolerance) is reduced to fit it; a page longer still keeps its size and runs on past the paper's foot,
// onto the sheets FaxPageSheets counts.
QRectF FaxPageTarget(const QRectF& paper, double dpi, const FaxPage& page);

// How many sheets of the paper the target runs over: 1 for a page that fits, 0 for an empty one.
int FaxPageSheets(const QRectF& paper, const QRectF& target);

// How much longer than the paper a page may be and still fit it, a little reduced: the lengths fax machines
// scan differ from the papers' by a line or two.
constexpr double LengthTolerance = 0.03;

} // namespace KestrelApp::Platform
