#pragma once

#include <QImage>
#include <QSize>

namespace KestrelApp::Viewer::FaxBitmap {

// Whether bit 1 of a one-bit page is ink (its colour table says which bit is the darker one).
bool inkIsOne(const QImage& mono);

// The page turned by quarter turns clockwise (negative ones turn it back). One-bit pages stay one-bit.
QImage turned(const QImage& image, int quarterTurns);

// The page at the given size as shades of grey: every dot of a one-bit page counts towards the screen pixel it falls
// in, so a fine line thinner than a pixel shows grey instead of vanishing or breaking up. Grey and colour pages are
// scaled smoothly and stay grey or in colour.
QImage scaledGrey(const QImage& image, QSize size);

// A one-bit page's rows packed to whole bytes, bit 1 for ink, the leftmost dot in the high bit.
QByteArray packedInkRows(const QImage& mono);

} // namespace KestrelApp::Viewer::FaxBitmap
