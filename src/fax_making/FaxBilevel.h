#pragma once

#include <QImage>

namespace KestrelApp::FaxMaking::FaxBilevel {

// A drawn page (greys, or 32-bit colour, premultiplied or not, laid on white paper; any width up to the fax width)
// as one fax line image: PageWidth wide, centred, white around it, in Format_Mono with black as colour 0 and white as
// colour 1 (the form the fax readers keep). Text is cut at a level that keeps thin, light strokes; photos are
// error-diffused.
QImage toFaxPage(const QImage& drawn, bool photo);

// One row of a drawn page (any of the forms toFaxPage takes) as greys on white paper, into out (its width).
void greyRow(const QImage& drawn, int y, uchar* out);

// The grey level below which a text page's pixel is ink: above the middle, so that the light edge of a thin line
// or of small print drawn smooth still comes out black.
inline constexpr int TextThreshold = 160;

} // namespace KestrelApp::FaxMaking::FaxBilevel
