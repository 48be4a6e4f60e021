/*
 * Fills one TIFF directory per call: the tags go in first, since libtiff needs the size and
 * compression before it can encode a row, then the rows from top to bottom, then the directory,
 * after which the next call starts a new page.
 */
#include "common/FaxTiffPage.h"

namespace SimCommon {

bool writeFaxTiffPage(TIFF* tiff, int width, int height, int page, int pages, const FaxRow& row)
{
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole page is one strip. Group 4 codes each row against the one above it, so the rows
    // must be written in order.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 204.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 196.0);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
    for (int y = 0; y < height; ++y) {
        if (TIFFWriteScanline(tiff, row(y), static_cast<uint32_t>(y), 0) != 1)
            return false;
    }
    return TIFFWriteDirectory(tiff) == 1;
}

} // namespace SimCommon
