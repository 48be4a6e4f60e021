/*
 * Draws simple test pages into a TIFF through libtiff, row by row, and spoils single pages of a
 * finished file in place. A bilevel page is written as one strip, and both spoiling functions
 * count on that. One finds the strip through libtiff and overwrites the middle of its data; the
 * other walks the file's directories itself and changes only the recorded strip length, leaving
 * the data as it is.
 */
#include "support/FaxTiffFiles.h"

#include <QFile>

#include <tiffio.h>

#include <vector>

namespace TesselaTest {

namespace {

bool writeColourPage(TIFF* tiff, const FaxTiffParams& params, int page)
{
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<unsigned char> line(static_cast<size_t>(params.width) * 3);
    bool ok = true;
    for (int row = 0; row < params.height && ok; ++row) {
        const bool frame = row < 4 || row >= params.height - 4;
        // The bar grows by 20 rows a page, which tells pages apart: rows 40 to 59 on page 0, 40 to
        // 79 on page 1.
        const bool bar = row >= 40 && row < 40 + 20 * (page + 1);
        for (int x = 0; x < params.width; ++x) {
            const bool edge = frame || x < 4 || x >= params.width - 4;
            unsigned char* dot = &line[static_cast<size_t>(x) * 3];
            dot[0] = edge ? 0 : bar ? 220 : 255;
            dot[1] = edge || bar ? 0 : 255;
            dot[2] = edge || bar ? 0 : 255;
        }
        ok = TIFFWriteScanline(tiff, line.data(), static_cast<uint32_t>(row), 0) >= 0;
    }
    return ok;
}

} // namespace

bool writeFaxTiff(const QString& path, const FaxTiffParams& params)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    // Rounded up to whole bytes: 1728 dots take 216 bytes, 1730 take 217.
    const int lineBytes = (params.width + 7) / 8;
    std::vector<unsigned char> line(static_cast<size_t>(lineBytes));
    bool ok = true;
    for (int p = 0; p < params.pages && ok; ++p) {
        // TIFFWriteDirectory starts the next page with fresh tags, so they are all set again for
        // each page.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, params.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, params.height);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, params.compression);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, params.xDpi);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, params.yDpi);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, p, params.pages);
        if (params.colour) {
            ok = writeColourPage(tiff, params, p) && TIFFWriteDirectory(tiff);
            continue;
        }
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, params.minIsBlack ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        // The whole page is one strip, so its offset and byte count are single values.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, params.height);
        if (params.compression == COMPRESSION_CCITTFAX3)
            TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
        for (int row = 0; row < params.height && ok; ++row) {
            const bool solid = row < 4 || row >= params.height - 4 || (row >= 40 && row < 40 + 20 * (p + 1));
            std::fill(line.begin(), line.end(), solid ? 0xFF : 0x00);
            if (!solid) {
                // The left edge is four dots wide. The right edge is whatever the last byte holds,
                // 1 to 8 dots: width 1728 gives a shift of 0 and 0xFF, width 1730 a shift of 6 and
                // 0xC0. The OR keeps the left edge when both fall in the same byte.
                line.front() = 0xF0;
                line.back() |= static_cast<unsigned char>(0xFF << ((8 - params.width % 8) % 8));
            }
            // Rows are built with bit 1 as black; inverting them to match the photometric tag
            // keeps the picture the same.
            if (params.minIsBlack) {
                for (unsigned char& byte : line)
                    byte = static_cast<unsigned char>(~byte);
            }
            ok = TIFFWriteScanline(tiff, line.data(), static_cast<uint32_t>(row), 0) >= 0;
        }
        ok = ok && TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return ok;
}

bool damageFaxPage(const QString& path, int page)
{
    quint64 offset = 0;
    quint64 size = 0;
    {
        TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
        if (!tiff)
            return false;
        uint64_t* offsets = nullptr;
        uint64_t* sizes = nullptr;
        if (TIFFSetDirectory(tiff, static_cast<tdir_t>(page)) && TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) &&
            TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &sizes)) {
            // Copied out before TIFFClose, since the arrays belong to libtiff.
            offset = offsets[0];
            size = sizes[0];
        }
        TIFFClose(tiff);
    }
    // Also catches a page that was not found, whose size is still 0.
    if (size < 8)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(offset + size / 4)))
        return false;
    // The middle half is overwritten: of 1000 bytes, those from 250 to 749. The file keeps its
    // length and its directories stay intact.
    QByteArray noise(qsizetype(size / 2), '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(i * 37 + 11);
    return file.write(noise) == noise.size();
}

bool cutFaxPage(const QString& path, int page, quint32 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    // Reads past the end give 0, which ends the directory walk below instead of overrunning the
    // data.
    const auto u16 = [&data](qint64 at) {
        return at + 2 <= data.size() ? quint32(uchar(data[at])) | quint32(uchar(data[at + 1])) << 8 : 0u;
    };
    const auto u32 = [&](qint64 at) { return u16(at) | u16(at + 2) << 16; };
    // Classic little-endian TIFF only; the length is given because the mark ends in a zero byte.
    if (!data.startsWith(QByteArray("II*\0", 4)))
        return false;
    qint64 directory = u32(4);
    // A directory is a 2-byte entry count, 12 bytes an entry, then the offset of the next one.
    // With 10 entries at offset 8, that offset stands at 130. It is 0 after the last page, so a
    // page number too high ends in false.
    for (int i = 0; i < page && directory > 0; ++i)
        directory = u32(directory + 2 + qint64(u16(directory)) * 12);
    if (directory <= 0)
        return false;
    const quint32 entries = u16(directory);
    for (quint32 e = 0; e < entries; ++e) {
        const qint64 entry = directory + 2 + qint64(e) * 12;
        // Tag 279 holds the strip byte counts. Only a count of one is stored as a value inside the
        // entry; several strips would put an offset there.
        if (u16(entry) != 279 || u32(entry + 4) != 1)
            continue;
        // Type 3 is a 16-bit value, so only the low 16 bits of the new length are written then. A
        // length of 300 becomes the bytes 2C 01.
        const bool isShort = u16(entry + 2) == 3;
        QByteArray value;
        for (int b = 0; b < (isShort ? 2 : 4); ++b)
            value.append(char((bytes >> (8 * b)) & 0xFF));
        return file.seek(entry + 8) && file.write(value) == value.size();
    }
    return false;
}

} // namespace TesselaTest
