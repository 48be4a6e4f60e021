/*
 * Codes black and white pages as Group 4 fax and appends them to one TIFF through a descriptor
 * that stays the caller's. The constructor opens libtiff on the callbacks below, addPage turns
 * each image over and writes it as a directory of its own, and finish closes libtiff and reports
 * whether the writes went through. The callbacks share one Sink whose first write error stays set,
 * so a failure met while libtiff flushes still fails a later addPage or finish. The descriptor
 * must stay open until the writer is gone, since closing libtiff may still write.
 */
#include "fax_making/FaxG4Writer.h"

#include <QByteArray>

#include <tiffio.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace KestrelApp::FaxMaking {

// The file as libtiff sees it: reads, writes and seeks on the descriptor at an offset of our own, so the library
// never closes or reopens anything, and the first failed write is remembered.
struct FaxG4Writer::Sink
{
    int fd = -1;
    toff_t offset = 0;
    // The end of what was written here. It starts at 0, so the descriptor has to refer to an empty
    // file for SEEK_END to be right.
    toff_t size = 0;
    int error = 0;
    TIFF* tiff = nullptr;
};

namespace {

using Sink = FaxG4Writer::Sink;

// Loops because pread may return less than asked; the end of the file or an error ends the loop,
// and libtiff sees the short count.
tmsize_t readProc(thandle_t handle, void* data, tmsize_t size)
{
    auto* sink = static_cast<Sink*>(handle);
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(sink->fd, static_cast<char*>(data) + done, size_t(size - done), off_t(sink->offset + toff_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    sink->offset += toff_t(done);
    return done;
}

tmsize_t writeProc(thandle_t handle, void* data, tmsize_t size)
{
    auto* sink = static_cast<Sink*>(handle);
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(sink->fd, static_cast<const char*>(data) + done, size_t(size - done),
                                   off_t(sink->offset + toff_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of nothing sets no errno, so it is kept as ENOSPC. Returning before offset and
        // size move leaves both at the last complete write.
        if (n <= 0) {
            if (sink->error == 0)
                sink->error = n < 0 ? errno : ENOSPC;
            return -1;
        }
        done += n;
    }
    sink->offset += toff_t(done);
    sink->size = std::max(sink->size, sink->offset);
    return done;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* sink = static_cast<Sink*>(handle);
    switch (whence) {
    case SEEK_SET:
        sink->offset = offset;
        break;
    case SEEK_CUR:
        sink->offset += offset;
        break;
    case SEEK_END:
        sink->offset = sink->size + offset;
        break;
    default:
        return toff_t(-1);
    }
    return sink->offset;
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return static_cast<Sink*>(handle)->size;
}

// Returning 0 refuses memory mapping, so libtiff goes through readProc instead.
int mapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

// The image's rows with ink as 1, as a white-is-zero TIFF stores them: Qt's colour 0 is black, so every byte is
// turned over (the bits past the width stay as the row's padding, which fax coders ignore).
QByteArray inkRows(const QImage& page)
{
    const qsizetype lineBytes = (page.width() + 7) / 8;
    QByteArray rows(lineBytes * page.height(), Qt::Uninitialized);
    for (int y = 0; y < page.height(); ++y) {
        const uchar* in = page.constScanLine(y);
        char* out = rows.data() + y * lineBytes;
        for (qsizetype i = 0; i < lineBytes; ++i)
            out[i] = char(~in[i]);
    }
    // Turning the bytes over can set the unused low bits of a row's last byte, so they are cleared
    // to white: width 10 gives 2 bytes, spare 6 and mask 0xC0.
    const int spare = int(lineBytes * 8 - page.width());
    if (spare > 0) {
        const char mask = char(0xFF << spare);
        for (int y = 0; y < page.height(); ++y)
            rows[y * lineBytes + lineBytes - 1] = char(rows[y * lineBytes + lineBytes - 1] & mask);
    }
    return rows;
}

} // namespace

FaxG4Writer::FaxG4Writer(int fd, int pageCount) : m_sink(std::make_unique<Sink>()), m_pageCount(pageCount)
{
    // Set before the open, during which libtiff may already write the header through writeProc.
    m_sink->fd = fd;
    m_sink->tiff = TIFFClientOpen("fax", "w", m_sink.get(), readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                  unmapProc);
    if (!m_sink->tiff)
        m_error = QStringLiteral("FAXファイルを作成できません");
}

FaxG4Writer::~FaxG4Writer()
{
    if (m_sink->tiff)
        TIFFClose(m_sink->tiff);
}

bool FaxG4Writer::addPage(const QImage& page, double xDpi, double yDpi)
{
    TIFF* tiff = m_sink->tiff;
    if (!tiff)
        return false;
    if (page.format() != QImage::Format_Mono || page.isNull()) {
        m_error = QStringLiteral("ページの形式が違います");
        return false;
    }
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, quint32(page.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, quint32(page.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    // The compression comes before the Group 4 options, a tag libtiff knows only once that codec
    // is chosen.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_GROUP4OPTIONS, 0);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, quint32(page.height()));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(xDpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(yDpi));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, quint16(m_written), quint16(m_pageCount));
    const QByteArray rows = inkRows(page);
    const qsizetype lineBytes = (page.width() + 7) / 8;
    for (int y = 0; y < page.height(); ++y) {
        if (TIFFWriteScanline(tiff, const_cast<char*>(rows.constData()) + y * lineBytes, quint32(y), 0) < 0) {
            m_error = QStringLiteral("FAXファイルを書けません");
            return false;
        }
    }
    // Flushing the page's coded data can fail here although each scanline was accepted, so the
    // sink's error is looked at too.
    if (!TIFFWriteDirectory(tiff) || m_sink->error != 0) {
        m_error =
            QStringLiteral("FAXファイルを書けません（%1）").arg(QString::fromLocal8Bit(std::strerror(m_sink->error)));
        return false;
    }
    ++m_written;
    return true;
}

bool FaxG4Writer::finish()
{
    if (!m_sink->tiff)
        return false;
    // Closing can still write, so the error is read after it. The null pointer keeps the
    // destructor from closing again and makes a later addPage fail.
    TIFFClose(m_sink->tiff);
    m_sink->tiff = nullptr;
    if (m_sink->error != 0) {
        m_error =
            QStringLiteral("FAXファイルを書けません（%1）").arg(QString::fromLocal8Bit(std::strerror(m_sink->error)));
        return false;
    }
    if (m_written == 0) {
        m_error = QStringLiteral("ページがありません");
        return false;
    }
    return true;
}

} // namespace KestrelApp::FaxMaking
