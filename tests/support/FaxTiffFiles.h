#pragma once

#include <QString>

namespace TesselaTest {

// A fax image to write: size in dots, resolution across and down, TIFF compression number
// (1 none, 3 CCITT G3, 4 CCITT G4, 5 LZW), number of pages, whether bit 1 is white ("min is black")
// instead of the fax convention's black, and whether the pages are in colour (8-bit RGB; LZW or none) instead.
struct FaxTiffParams
{
    int width = 1728;
    int height = 2292;
    float xDpi = 204;
    float yDpi = 196;
    int compression = 4;
    int pages = 1;
    bool minIsBlack = false;
    bool colour = false;
};

// Writes a bilevel (or colour) multi-page TIFF whose pages show a black frame and a bar across the top (in red on a
// colour page); false on failure.
bool writeFaxTiff(const QString& path, const FaxTiffParams& params);

// Garbles the coded data of one page (counted from 0) of a TIFF written by writeFaxTiff, in place, so that the
// page cannot be decoded while the others still can; false when the file has no such page.
bool damageFaxPage(const QString& path, int page);

// Cuts the coded data of one page (counted from 0) of a little-endian TIFF whose pages are one strip each short, in
// place: its strip's byte count says `bytes`, so its data ends before its last line; false when it has no such page.
bool cutFaxPage(const QString& path, int page, quint32 bytes);

} // namespace TesselaTest
