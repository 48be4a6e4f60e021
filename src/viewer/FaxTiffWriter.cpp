/*
 * Turns fax pages into a multi-page TIFF through libtiff, one directory per page. The writer opens
 * a new file in the target folder, asks the callback for one page at a time and hands each to a
 * helper that sets the tags, then the rows, then ends the directory. The first failed page stops
 * the loop, and the file gets its name only after libtiff has closed its own descriptor and at
 * least one page was written.
 */
#include "viewer/FaxTiffWriter.h"

#include "platform/OpenedFolder.h"
#include "viewer/FaxBitmap.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

namespace KestrelApp::Viewer {

namespace {

bool writePage(TIFF* tiff, const Platform::FaxPage& page)
{
    const bool mono = page.image.format() == QImage::Format_Mono;
    const bool grey = !mono && page.image.allGray();
    const QImage image =
        mono ? page.image : page.image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, quint32(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, quint32(image.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, mono ? 1 : 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, mono || grey ? 1 : 3);
    // Packed rows carry ink as 1 bits, hence min-is-white; in the 8-bit grey samples 0 is black.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 mono ? PHOTOMETRIC_MINISWHITE : (grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, mono ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, quint32(image.height()));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(page.xDpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(page.yDpi));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    if (mono) {
        QByteArray rows = FaxBitmap::packedInkRows(image);
        // Rows are padded to whole bytes: 1728 dots take 216 bytes, 1729 take 217.
        const qsizetype lineBytes = (image.width() + 7) / 8;
        for (int y = 0; y < image.height(); ++y) {
            if (TIFFWriteScanline(tiff, rows.data() + y * lineBytes, quint32(y), 0) < 0)
                return false;
        }
    } else {
        // libtiff takes a non-const buffer, so the rows come from a copy that scanLine() detaches
        // from the page's image.
        QImage copy = image;
        for (int y = 0; y < copy.height(); ++y) {
            if (TIFFWriteScanline(tiff, copy.scanLine(y), quint32(y), 0) < 0)
                return false;
        }
    }
    // Ends this page's directory and starts an empty one, so every tag is set again for the next
    // page.
    return TIFFWriteDirectory(tiff) != 0;
}

} // namespace

bool FaxTiffWriter::write(const QString& path, int count, const std::function<Platform::FaxPage(int)>& pageAt)
{
    m_error.clear();
    // Written through the descriptor of a new file in the opened folder, and given its name only when complete:
    // never through a link, never over a file that is there.
    const QFileInfo info(path);
    QString why;
    const Platform::OpenedFolder folder = Platform::OpenedFolder::open(info.absolutePath(), &why);
    Platform::NewFile file(folder, info.fileName());
    // A duplicate, so that TIFFClose leaves the descriptor of `file` open for publishing.
    const int fd = file.isOpen() ? ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0) : -1;
    // The library closes the descriptor it was given.
    TIFF* tiff = fd >= 0 ? TIFFFdOpen(fd, QFile::encodeName(info.fileName()).constData(), "w") : nullptr;
    if (!tiff) {
        // A failed TIFFFdOpen leaves the duplicate with the caller.
        if (fd >= 0)
            ::close(fd);
        m_error = QStringLiteral("印刷用のファイルを作成できません");
        return false;
    }
    bool ok = true;
    int written = 0;
    for (int i = 0; i < count && ok; ++i) {
        const Platform::FaxPage page = pageAt(i);
        if (page.image.isNull())
            continue;
        ok = writePage(tiff, page);
        ++written;
    }
    // Closing flushes what libtiff still holds, so it comes before publishing.
    TIFFClose(tiff);
    if (!ok || written == 0 || !file.publishNew(0600, false)) {
        m_error = ok && written == 0 ? QStringLiteral("印刷できるページがありません")
                                     : QStringLiteral("印刷用のファイルを書けません");
        return false;
    }
    return true;
}

} // namespace KestrelApp::Viewer
