#pragma once

#include <QImage>
#include <QSize>

class QColor;
class QPainter;
class QRect;

namespace KestrelApp::Viewer::FaxBitmap {

// Whether bit 1 of a one-bit page is ink (its colour table says which bit is the darker one).
bool inkIsOne(const QImage& mono);

// The page turned by quarter turns clockwise (negative ones turn it back). One-bit pages stay one-bit.
QImage turned(const QImage& image, int quarterTurns);

// The page at the given size as shades of grey: every dot of a one-bit page counts towards the screen pixel it falls
// in, so a fine line thinner than a pixel shows grey instead of vanishing or breaking up. Grey and colour pages are
// scaled smoothly and stay grey or in colour. With Format_RGB32 the picture comes in the screen's own format (the
// same shades, four times the memory), which a painter copies as it is where it would convert any other.
QImage scaledGrey(const QImage& image, QSize size, QImage::Format format = QImage::Format_Grayscale8);

// A line one pixel wide just outside the rectangle, drawn as four filled bars: a painter fills a rectangle of one
// colour at once, where it draws a line's pixels one by one (and hands long lines to other threads).
void frameAround(QPainter& painter, const QRect& inside, const QColor& colour);

// A one-bit page's rows packed to whole bytes, bit 1 for ink, the leftmost dot in the high bit.
QByteArray packedInkRows(const QImage& mono);

} // namespace KestrelApp::Viewer::FaxBitmap
