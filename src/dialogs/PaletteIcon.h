#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPalette>

#include <functional>
#include <initializer_list>

namespace KestrelApp {

// A picture drawn when it is shown, in the colours of the application's palette as it is then: it follows a dark
// or a light palette, and a change between them, without being set again. `draw` paints a square of `side` pixels
// (the painter is scaled to the size asked for) and gets the palette to take its colours from.
using PaletteDrawing = std::function<void(QPainter&, const QPalette&)>;
QIcon paletteIcon(int side, PaletteDrawing draw);

// The colour a picture's line or mark is drawn in on the backgrounds a button shows: the colour itself where it
// stands out at `least`:1 from each of them, else the colour made lighter (on dark backgrounds) or darker (on light
// ones), its hue kept, until it does. 3:1 is the least for the parts of a picture; the default leaves room for a
// tool bar's shading.
QColor standingOut(const QColor& colour, std::initializer_list<QColor> backgrounds, double least = 3.5);

// The same on the backgrounds of a tool bar and its buttons in the palette.
QColor standingOut(const QColor& colour, const QPalette& palette, double least = 3.5);

} // namespace KestrelApp
