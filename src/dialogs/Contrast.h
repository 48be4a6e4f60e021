#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace KestrelApp {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them (4.5:1 for text).
inline double relativeLuminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Black or white, whichever reads better on all of the backgrounds a text is drawn on.
inline QColor readableOn(std::initializer_list<QColor> backgrounds)
{
    double black = 100, white = 100;
    for (const QColor& background : backgrounds) {
        black = std::min(black, contrastRatio(Qt::black, background));
        white = std::min(white, contrastRatio(Qt::white, background));
    }
    return black >= white ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace KestrelApp
