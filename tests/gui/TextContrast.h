#pragma once

// The contrast of a text as the eye gets it from a picture of it, by the web's accessibility guidelines' formula
// (4.5:1 is their level for text). Computed here, apart from the program's own colour choice, so that a fault in
// that choice cannot hide itself.

#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace TesselaTest {

inline constexpr double kReadableContrast = 4.5;

inline double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

inline double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A text's picture: its background is the commonest colour, its text the colour that stands out most from it (the
// cores of the glyphs; their antialiased edges lie between the two). A colour must cover a few pixels to count, so
// that a stray pixel of a neighbour's edge does not pass for the text.
inline double textContrast(const QImage& picture, int leastPixels = 1)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xffffff];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= leastPixels)
            best = std::max(best, contrast(background, it.key()));
    return best;
}

} // namespace TesselaTest
