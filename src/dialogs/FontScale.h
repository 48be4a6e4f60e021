#pragma once

#include <QFont>
#include <QFontInfo>

#include <algorithm>
#include <cmath>

namespace KestrelApp {

// How much larger than the default 9-point font (12 pixels at 96 dots per inch) the user's font is. The windows keep
// their drawn sizes at the default and grow with a larger font; a smaller one never shrinks them.
inline double fontScale(const QFont& font)
{
    constexpr double kDefaultPixels = 12.0;
    return std::max(1.0, QFontInfo(font).pixelSize() / kDefaultPixels);
}

inline int scaled(int pixels, double scale)
{
    return static_cast<int>(std::lround(pixels * scale));
}

} // namespace KestrelApp
