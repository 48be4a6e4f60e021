#pragma once

#include <QtGlobal>

namespace KestrelApp::Platform::FaxPageLimits {

// What one fax page may cost, for whoever decodes or draws fax pages: a page larger than the largest paper a fax
// is printed on (A3) at the finest fax resolution, about 400 dpi, is refused before it is decoded, so that a few
// bytes of coded data cannot ask for gigabytes of pixels. The width is the A3 fax line (303 mm) at 16 dots per
// millimetre, the widest line any fax resolution has; the height is the A3 paper's length (420 mm) at 400 dpi.
inline constexpr quint32 MaxPageWidth = 4864;
inline constexpr quint32 MaxPageHeight = 6614;

// The most sheets one print job draws: pages past it are left out (and logged), so that a job's document and its
// time stay bounded whatever the faxes hold.
inline constexpr int MaxJobPages = 500;

} // namespace KestrelApp::Platform::FaxPageLimits
