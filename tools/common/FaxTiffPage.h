#pragma once

#include <tiffio.h>

#include <functional>

namespace SimCommon {

// The bytes of image row y: width / 8 bytes, most significant bit first, 1 is black.
using FaxRow = std::function<unsigned char*(int y)>;

// Appends one page to a fax TIFF open for writing: a bilevel page of width x height pixels, CCITT group 4 at
// 204 x 196 dpi, numbered page of pages (page counts from 0), with the rows row() gives, then the page's
// directory. False when libtiff could not write a row or the directory.
bool writeFaxTiffPage(TIFF* tiff, int width, int height, int page, int pages, const FaxRow& row);

} // namespace SimCommon
