#include "FaxImage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <vector>

namespace FerroxSim {

namespace {
constexpr int kWidth = 1728; // the width of a fax line in pixels
constexpr int kHeight = 64;
} // namespace

bool writeFaxImage(const QString& path, int pages, QString& error)
{
    if (pages < 1) {
        error = QStringLiteral("a fax has at least one page");
        return false;
    }
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath())) {
        error = QStringLiteral("cannot create %1").arg(target.absolutePath());
        return false;
    }
    const QString part = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    TIFF* tiff = TIFFOpen(QFile::encodeName(part).constData(), "w");
    if (!tiff) {
        error = QStringLiteral("cannot write %1").arg(part);
        return false;
    }
    std::vector<unsigned char> row(kWidth / 8, 0);
    bool ok = true;
    for (int page = 0; ok && page < pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 204.0);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 196.0);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
        for (int y = 0; ok && y < kHeight; ++y)
            ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
        ok = ok && TIFFWriteDirectory(tiff) == 1;
    }
    TIFFClose(tiff);
    if (ok) {
        QFile::remove(path);
        ok = QFile::rename(part, path);
    }
    if (!ok) {
        QFile::remove(part);
        error = QStringLiteral("cannot write %1").arg(path);
    }
    return ok;
}

} // namespace FerroxSim
