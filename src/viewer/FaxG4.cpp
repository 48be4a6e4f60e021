/*
 * Codes a one-bit image by having libtiff write a whole TIFF into a byte array, then opening that
 * array again and taking out the coded strip without decoding it. The callbacks stand in for file
 * access on a Memory, whose position they share and move. One Memory serves both passes, so it has
 * to outlive both TIFF handles. Each failure checked on the way gives an empty array.
 */
#include "viewer/FaxG4.h"

#include "viewer/FaxBitmap.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace KestrelApp::Viewer::FaxG4 {

namespace {

// A TIFF file in memory, for libtiff's client interface.
struct Memory
{
    QByteArray bytes;
    qint64 at = 0;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* memory = static_cast<Memory*>(handle);
    // Near the end the read is cut short: with 10 bytes and the position at 8, a request for 4
    // gives 2.
    const qint64 count = std::clamp<qint64>(memory->bytes.size() - memory->at, 0, size);
    std::memcpy(buffer, memory->bytes.constData() + memory->at, size_t(count));
    memory->at += count;
    return tmsize_t(count);
}

tmsize_t writeMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* memory = static_cast<Memory*>(handle);
    // Grows only for what passes the end, since libtiff also goes back to overwrite offsets it
    // wrote earlier.
    if (memory->at + size > memory->bytes.size())
        memory->bytes.resize(qsizetype(memory->at + size));
    std::memcpy(memory->bytes.data() + memory->at, buffer, size_t(size));
    memory->at += size;
    return size;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* memory = static_cast<Memory*>(handle);
    const qint64 base = whence == SEEK_CUR ? memory->at : whence == SEEK_END ? memory->bytes.size() : 0;
    // A backward offset arrives as a huge unsigned number; the signed cast makes it negative
    // again.
    memory->at = std::max<qint64>(0, base + qint64(offset));
    return toff_t(memory->at);
}

int closeMemory(thandle_t)
{
    // The bytes belong to the caller's Memory and must survive the close, because encode opens
    // them again.
    return 0;
}

toff_t sizeOfMemory(thandle_t handle)
{
    return toff_t(static_cast<Memory*>(handle)->bytes.size());
}

int noMap(thandle_t, void**, toff_t*)
{
    // Zero tells libtiff that nothing is mapped, so it uses the read and seek callbacks.
    return 0;
}

void noUnmap(thandle_t, void*, toff_t) {}

} // namespace

QByteArray encode(const QImage& mono)
{
    if (mono.format() != QImage::Format_Mono || mono.isNull())
        return {};
    Memory memory;
    TIFF* tiff = TIFFClientOpen("g4", "w", &memory, readMemory, writeMemory, seekMemory, closeMemory, sizeOfMemory,
                                noMap, noUnmap);
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, quint32(mono.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, quint32(mono.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // One strip holds all rows, so strip 0 read back below is the whole page.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, quint32(mono.height()));
    const QByteArray rows = FaxBitmap::packedInkRows(mono);
    // Rows are packed to whole bytes, unlike QImage's 32-bit padding: 1730 dots take 217 bytes,
    // not 220.
    const qsizetype lineBytes = (mono.width() + 7) / 8;
    bool ok = true;
    for (int y = 0; y < mono.height() && ok; ++y)
        ok = TIFFWriteScanline(tiff, const_cast<char*>(rows.constData()) + y * lineBytes, quint32(y), 0) >= 0;
    ok = ok && TIFFWriteDirectory(tiff);
    // Closed before the result is looked at, so a failed write releases the handle too.
    TIFFClose(tiff);
    if (!ok)
        return {};
    // The coded strip, read back raw.
    memory.at = 0;
    tiff = TIFFClientOpen("g4", "r", &memory, readMemory, writeMemory, seekMemory, closeMemory, sizeOfMemory, noMap,
                          noUnmap);
    if (!tiff)
        return {};
    QByteArray coded;
    const tmsize_t size = TIFFRawStripSize(tiff, 0);
    if (size > 0) {
        coded.resize(qsizetype(size));
        if (TIFFReadRawStrip(tiff, 0, coded.data(), size) != size)
            coded.clear();
    }
    TIFFClose(tiff);
    return coded;
}

} // namespace KestrelApp::Viewer::FaxG4
