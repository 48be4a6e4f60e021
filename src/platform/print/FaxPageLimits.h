#pragma once

#include <QtGlobal>

namespace KestrelApp::Platform::FaxPageLimits {

// What one fax page may cost, for whoever decodes or draws fax pages, told by the paper it stands for and the memory
// its dots take, never by its rows alone: an A3 page at 400 dpi, a fine page a metre long and a 600-dpi A4 scan are
// all real pages, while a few bytes of coded data asking for a page of 22000 x 22000 dots at fax resolution are not.
// A page beyond the budget is refused before it is decoded.
//
// No page wider than A3 turned on its side (420 mm, a little more for the scanner's margin)...
inline constexpr double MaxPageWidthInches = 17.0;
// ...nor longer than 5 m: a long fax prints on as many sheets as it runs over, up to the job's cap...
inline constexpr double MaxPageLengthInches = 5000 / 25.4;
// ...and no more decoded memory than this: the one-bit dots of A3 at 600 dpi take 8.7 MB...
inline constexpr quint64 MaxBilevelBytes = 16ull * 1024 * 1024;
// ...and a page in colour or grey, four bytes a dot, at most a 600-dpi A4 scan with room to spare, as kept.
inline constexpr quint64 MaxColourBytes = 192ull * 1024 * 1024;
// A page in colour or grey is decoded band by band and reduced as it goes to no finer than this resolution, what a
// printer draws colour at and far more than a screen shows a page at: its memory follows what it is shown or printed
// at, not the dots of the file. One kept coarser still when even that would be past MaxColourBytes...
inline constexpr double ColourDpi = 300;
// ...and no more dots decoded than these, for the time they take: A3 at 1200 dpi with room to spare.
inline constexpr quint64 MaxColourSourceDots = 320ull * 1000 * 1000;

// The most sheets one print job draws: pages past it are left out (and logged), so that a job's document and its
// time stay bounded whatever the faxes hold.
inline constexpr int MaxJobPages = 500;

} // namespace KestrelApp::Platform::FaxPageLimits
