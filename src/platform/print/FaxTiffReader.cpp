#include "platform/print/FaxTiffReader.h"

#include <QFile>
#include <QTransform>

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace KestrelApp::Platform {

struct FaxTiffReader::Handle
{
    TIFF* tiff = nullptr;
    // The library's latest complaint, errors and warnings apart: a cut-short strip of fax data is only a
    // warning to the library but a page that cannot be shown whole.
    QString error;
    QString warning;
};

namespace {

QString formatMessage(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return (module ? QString::fromLocal8Bit(module) + QStringLiteral(": ") : QString()) + QString::fromLocal8Bit(text);
}

int collectError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    auto* handle = static_cast<FaxTiffReader::Handle*>(userData);
    if (handle->error.isEmpty())
        handle->error = formatMessage(module, format, args);
    return 1;
}

int collectWarning(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    auto* handle = static_cast<FaxTiffReader::Handle*>(userData);
    const QString text = formatMessage(module, format, args);
    // Unknown or private tags are common in fax files and harmless; data that ends early is not.
    if (handle->warning.isEmpty() && text.contains(QStringLiteral("EOF"), Qt::CaseInsensitive))
        handle->warning = text;
    return 1;
}

// The library's libraries (CCITT decoding, the RGBA reader) allocate on their own; nothing single may
// grow past this.
constexpr tmsize_t MaxSingleAllocation = 256 * 1024 * 1024;

// Eight bytes at a time: a byte at a time, turning a page's bits over cost a tenth of decoding it.
void invertBytes(uchar* bytes, qint64 count)
{
    qint64 i = 0;
    for (; i + 8 <= count; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, sizeof word);
        word = ~word;
        std::memcpy(bytes + i, &word, sizeof word);
    }
    for (; i < count; ++i)
        bytes[i] = uchar(~bytes[i]);
}

bool usable(float dpi)
{
    return std::isfinite(dpi) && dpi >= 10.0f && dpi <= 10000.0f;
}

} // namespace

FaxTiffReader::FaxTiffReader(const QString& path) : m_handle(std::make_unique<Handle>())
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, m_handle.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, collectWarning, m_handle.get());
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxSingleAllocation);
    // Read, not mapped: a file cut short by someone else while it is open must give a read error, not SIGBUS.
    m_handle->tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!m_handle->tiff)
        m_error = m_handle->error.isEmpty() ? QStringLiteral("TIFFとして開けません") : m_handle->error;
}

FaxTiffReader::~FaxTiffReader()
{
    if (m_handle->tiff)
        TIFFClose(m_handle->tiff);
}

bool FaxTiffReader::isOpen() const
{
    return m_handle->tiff != nullptr;
}

int FaxTiffReader::pageCount() const
{
    return pageCount(std::numeric_limits<int>::max());
}

int FaxTiffReader::pageCount(int atMost) const
{
    TIFF* tiff = m_handle->tiff;
    if (!tiff)
        return 0;
    // Directory by directory, up to the count asked for: a file of a hundred thousand chained pages need not be
    // walked to its end before its first page shows.
    if (atMost == std::numeric_limits<int>::max())
        return static_cast<int>(TIFFNumberOfDirectories(tiff));
    const tdir_t current = TIFFCurrentDirectory(tiff);
    int count = 0;
    if (TIFFSetDirectory(tiff, 0)) {
        count = 1;
        while (count < atMost && TIFFReadDirectory(tiff))
            ++count;
    }
    TIFFSetDirectory(tiff, current);
    return count;
}

bool FaxTiffReader::looksLikeTiff(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4) || head == QByteArray("II+\0", 4) ||
           head == QByteArray("MM\0+", 4);
}

bool FaxTiffReader::readPage(int index, FaxPage& page)
{
    page = FaxPage();
    m_refused = false;
    TIFF* tiff = m_handle->tiff;
    if (!tiff) {
        return false;
    }
    m_handle->error.clear();
    m_handle->warning.clear();
    m_started.start();
    if (index < 0 || !TIFFSetDirectory(tiff, static_cast<tdir_t>(index))) {
        m_error = m_handle->error.isEmpty() ? QStringLiteral("ページがありません") : m_handle->error;
        return false;
    }
    quint32 width = 0;
    quint32 height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0) {
        m_error = QStringLiteral("画像の大きさがありません");
        return false;
    }
    if (width > MaxSide || height > MaxSide)
        return refuse(width, height);
    double xDpi = 0;
    double yDpi = 0;
    readResolution(width, xDpi, yDpi);
    quint16 orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    // Orientations 5 to 8 store the page's columns as rows: it is shown the other way round.
    const bool transposed = orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
    const double widthInches = transposed ? height / yDpi : width / xDpi;
    const double heightInches = transposed ? width / xDpi : height / yDpi;
    if (widthInches > FaxPageLimits::MaxPageWidthInches || heightInches > FaxPageLimits::MaxPageLengthInches)
        return refuseSize(widthInches, heightInches);
    quint16 bitsPerSample = 1;
    quint16 samplesPerPixel = 1;
    quint16 photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    const bool hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);

    const quint64 pixels = quint64(width) * height;
    bool read = false;
    if (bitsPerSample == 1 && samplesPerPixel == 1 &&
        (!hasPhotometric || photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK)) {
        // Twice: the page as stored, and turned to its orientation.
        const quint64 bytes = quint64((width + 31) / 32 * 4) * height;
        if (bytes > FaxPageLimits::MaxBilevelBytes ||
            (orientation != ORIENTATION_TOPLEFT && 2 * bytes > FaxPageLimits::MaxBilevelBytes))
            return refuse(width, height);
        const bool minIsWhite = !hasPhotometric || photometric == PHOTOMETRIC_MINISWHITE;
        read = TIFFIsTiled(tiff) ? readBilevelTiles(page, width, height, minIsWhite)
                                 : readBilevel(page, width, height, minIsWhite);
        if (read && orientation != ORIENTATION_TOPLEFT) {
            page.image = oriented(page.image, orientation);
            if (page.image.isNull()) {
                m_error = QStringLiteral("画像のためのメモリが足りません");
                read = false;
            }
        }
        if (transposed)
            std::swap(xDpi, yDpi);
        if (read && orientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(tiff))
            page.g4 = codedG4(minIsWhite);
    } else {
        if (pixels > FaxPageLimits::MaxColourSourceDots)
            return refuse(width, height);
        read = readColour(page, width, height, orientation, xDpi, yDpi);
    }
    if (read && !m_handle->warning.isEmpty()) {
        m_error = m_handle->warning;
        read = false;
    }
    if (!read) {
        page = FaxPage();
        return false;
    }
    page.xDpi = xDpi;
    page.yDpi = yDpi;
    return true;
}

bool FaxTiffReader::late()
{
    if (m_abandoned) {
        m_error = QStringLiteral("読み取りを取りやめました");
        return true;
    }
    if (m_started.elapsed() < m_timeLimitMs)
        return false;
    m_error = QStringLiteral("%1秒以内に読み取れませんでした").arg(m_timeLimitMs / 1000.0);
    return true;
}

bool FaxTiffReader::refuse(quint32 width, quint32 height)
{
    m_error = QStringLiteral("画像が大きすぎます（%1×%2）").arg(width).arg(height);
    m_refused = true;
    return false;
}

bool FaxTiffReader::refuseSize(double widthInches, double heightInches)
{
    m_error = QStringLiteral("ページが大きすぎます（%1×%2 mm）")
                  .arg(qRound(widthInches * 25.4))
                  .arg(qRound(heightInches * 25.4));
    m_refused = true;
    return false;
}

bool FaxTiffReader::readBilevelTiles(FaxPage& page, quint32 width, quint32 height, bool minIsWhite)
{
    TIFF* tiff = m_handle->tiff;
    quint32 tileWidth = 0;
    quint32 tileHeight = 0;
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight) ||
        tileWidth == 0 || tileHeight == 0 || tileWidth % 8 != 0 || tileWidth > MaxSide || tileHeight > MaxSide) {
        m_error = QStringLiteral("タイルの大きさが正しくありません");
        return false;
    }
    const tmsize_t tileSize = TIFFTileSize(tiff);
    const quint32 tileRowBytes = tileWidth / 8;
    if (tileSize <= 0 || quint64(tileSize) < quint64(tileRowBytes) * tileHeight || tileSize > MaxSingleAllocation) {
        m_error = m_handle->error.isEmpty() ? QStringLiteral("タイルの大きさが正しくありません") : m_handle->error;
        return false;
    }
    QImage image(int(width), int(height), QImage::Format_Mono);
    QByteArray tile(qsizetype(tileSize), '\0');
    if (image.isNull() || tile.isNull()) {
        m_error = QStringLiteral("画像のためのメモリが足りません");
        return false;
    }
    image.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const quint32 rowBytes = (width + 7) / 8;
    for (quint32 y = 0; y < height; y += tileHeight) {
        if (late())
            return false;
        for (quint32 x = 0; x < width; x += tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), x, y, 0, 0) < 0) {
                m_error = m_handle->error.isEmpty() ? QStringLiteral("%1行目からのタイルが読めません").arg(y + 1)
                                                    : m_handle->error;
                return false;
            }
            const quint32 rows = std::min(tileHeight, height - y);
            const quint32 bytes = std::min(tileRowBytes, rowBytes - x / 8);
            for (quint32 r = 0; r < rows; ++r) {
                uchar* line = image.scanLine(int(y + r)) + x / 8;
                const auto* from = reinterpret_cast<const uchar*>(tile.constData()) + qsizetype(r) * tileRowBytes;
                for (quint32 i = 0; i < bytes; ++i)
                    line[i] = minIsWhite ? uchar(~from[i]) : from[i];
            }
        }
    }
    page.image = std::move(image);
    return true;
}

QByteArray FaxTiffReader::codedG4(bool minIsWhite) const
{
    TIFF* tiff = m_handle->tiff;
    quint16 compression = COMPRESSION_NONE;
    quint16 fillOrder = FILLORDER_MSB2LSB;
    quint32 options = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fillOrder);
    if (compression != COMPRESSION_CCITTFAX4 || fillOrder != FILLORDER_MSB2LSB || !minIsWhite ||
        TIFFNumberOfStrips(tiff) != 1 || (TIFFGetField(tiff, TIFFTAG_GROUP4OPTIONS, &options) && options != 0))
        return {};
    // A coded page is a small fraction of its dots; one that is not is not worth keeping.
    const tmsize_t size = TIFFRawStripSize(tiff, 0);
    if (size <= 0 || size > 4 * 1024 * 1024)
        return {};
    QByteArray coded(qsizetype(size), Qt::Uninitialized);
    if (TIFFReadRawStrip(tiff, 0, coded.data(), size) != size)
        return {};
    return coded;
}

bool FaxTiffReader::readCoded(int index, FaxPage& page, bool& ended)
{
    page = FaxPage();
    ended = false;
    TIFF* tiff = m_handle->tiff;
    if (!tiff || m_abandoned || index < 0 || !TIFFSetDirectory(tiff, static_cast<tdir_t>(index)))
        return false;
    m_handle->error.clear();
    m_handle->warning.clear();
    quint32 width = 0;
    quint32 height = 0;
    quint16 orientation = ORIENTATION_TOPLEFT;
    quint16 bitsPerSample = 1;
    quint16 samplesPerPixel = 1;
    quint16 photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    const bool hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0 || width > MaxSide || height > MaxSide || orientation != ORIENTATION_TOPLEFT ||
        bitsPerSample != 1 || samplesPerPixel != 1 || TIFFIsTiled(tiff) ||
        (hasPhotometric && photometric != PHOTOMETRIC_MINISWHITE))
        return false;
    // The budget readPage keeps, so that a page is saved exactly when it could be shown.
    double xDpi = 0;
    double yDpi = 0;
    readResolution(width, xDpi, yDpi);
    if (width / xDpi > FaxPageLimits::MaxPageWidthInches || height / yDpi > FaxPageLimits::MaxPageLengthInches ||
        quint64((width + 31) / 32 * 4) * height > FaxPageLimits::MaxBilevelBytes)
        return false;
    QByteArray coded = codedG4(true);
    if (coded.isEmpty() || !m_handle->error.isEmpty())
        return false;
    // EOFB is two EOL codes (eleven 0 bits and a 1, twice), then 0 bits up to the byte; more 0 bytes may follow.
    qsizetype end = coded.size();
    while (end > 0 && end > coded.size() - 8 && coded[end - 1] == 0)
        --end;
    if (end >= 3) {
        quint32 last = 0;
        for (qsizetype i = std::max<qsizetype>(0, end - 4); i < end; ++i)
            last = last << 8 | uchar(coded[i]);
        const int fill = std::countr_zero(last);
        ended = fill < 8 && ((last >> fill) & 0xFFFFFF) == 0x001001;
    }
    page.g4 = std::move(coded);
    page.codedSize = QSize(int(width), int(height));
    page.xDpi = xDpi;
    page.yDpi = yDpi;
    return true;
}

QImage FaxTiffReader::oriented(const QImage& stored, quint16 orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT:
        return stored.mirrored(true, false);
    case ORIENTATION_BOTRIGHT:
        return stored.mirrored(true, true);
    case ORIENTATION_BOTLEFT:
        return stored.mirrored(false, true);
    case ORIENTATION_LEFTTOP:
    case ORIENTATION_RIGHTTOP:
    case ORIENTATION_RIGHTBOT:
    case ORIENTATION_LEFTBOT:
        break;
    default:
        return stored;
    }
    // The stored rows are the shown columns.
    if (stored.format() != QImage::Format_Mono) {
        switch (orientation) {
        case ORIENTATION_LEFTTOP:
            return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
        case ORIENTATION_RIGHTTOP:
            return stored.transformed(QTransform().rotate(90));
        case ORIENTATION_RIGHTBOT:
            return stored.transformed(QTransform().rotate(90)).mirrored(false, true);
        default:
            return stored.transformed(QTransform().rotate(270));
        }
    }
    // One bit a dot: row r, column c goes to x = r (or its mirror), y = c (or its mirror).
    const int width = stored.height();
    const int height = stored.width();
    QImage shown(width, height, QImage::Format_Mono);
    if (shown.isNull())
        return {};
    shown.setColorTable(stored.colorTable());
    shown.fill(1);
    const bool flipX = orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
    const bool flipY = orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
    uchar* bits = shown.bits();
    const qsizetype bytesPerLine = shown.bytesPerLine();
    for (int r = 0; r < stored.height(); ++r) {
        const uchar* row = stored.constScanLine(r);
        const int x = flipX ? width - 1 - r : r;
        const uchar bit = uchar(0x80 >> (x & 7));
        for (int c = 0; c < stored.width(); ++c) {
            const int y = flipY ? height - 1 - c : c;
            uchar& target = bits[qsizetype(y) * bytesPerLine + (x >> 3)];
            if (row[c >> 3] & (0x80 >> (c & 7)))
                target |= bit;
            else
                target &= uchar(~bit);
        }
    }
    return shown;
}

bool FaxTiffReader::readBilevel(FaxPage& page, quint32 width, quint32 height, bool minIsWhite)
{
    TIFF* tiff = m_handle->tiff;
    QImage image(int(width), int(height), QImage::Format_Mono);
    if (image.isNull()) {
        m_error = QStringLiteral("画像のためのメモリが足りません");
        return false;
    }
    const tmsize_t lineSize = TIFFScanlineSize(tiff);
    if (lineSize <= 0 || lineSize > image.bytesPerLine()) {
        m_error = m_handle->error.isEmpty() ? QStringLiteral("行の大きさが画像の幅と合いません") : m_handle->error;
        return false;
    }
    // Bit 0 is ink, as in "min is black": a page whose bits mean the other way (the fax convention, "min is
    // white") is turned over line by line, because a bitmap with its colours the other way round is widened to 32
    // bits a pixel when it is drawn into the print document.
    image.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
    quint16 compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    // The library reads JBIG by whole strips only.
    if (compression == COMPRESSION_JBIG) {
        if (!readStrips(image, height, lineSize))
            return false;
        if (minIsWhite)
            image.invertPixels();
        image.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
        page.image = std::move(image);
        return true;
    }
    for (quint32 row = 0; row < height; ++row) {
        if (row % 64 == 0 && late())
            return false;
        uchar* line = image.scanLine(int(row));
        if (TIFFReadScanline(tiff, line, row, 0) < 0) {
            m_error = m_handle->error.isEmpty() ? QStringLiteral("%1行目が読めません").arg(row + 1) : m_handle->error;
            return false;
        }
        if (minIsWhite)
            invertBytes(line, lineSize);
    }
    page.image = std::move(image);
    return true;
}

bool FaxTiffReader::readStrips(QImage& image, quint32 height, qint64 lineSize)
{
    TIFF* tiff = m_handle->tiff;
    quint32 rowsPerStrip = height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<quint32>(rowsPerStrip, 1, height);
    const tmsize_t stripSize = TIFFStripSize(tiff);
    if (stripSize <= 0 || stripSize > MaxSingleAllocation ||
        stripSize < lineSize * tmsize_t(std::min(rowsPerStrip, height))) {
        m_error = m_handle->error.isEmpty() ? QStringLiteral("ストリップの大きさが正しくありません") : m_handle->error;
        return false;
    }
    QByteArray strip(qsizetype(stripSize), Qt::Uninitialized);
    for (quint32 first = 0, index = 0; first < height; first += rowsPerStrip, ++index) {
        if (late())
            return false;
        if (TIFFReadEncodedStrip(tiff, index, strip.data(), stripSize) < 0) {
            m_error =
                m_handle->error.isEmpty() ? QStringLiteral("%1行目からが読めません").arg(first + 1) : m_handle->error;
            return false;
        }
        const quint32 rows = std::min(rowsPerStrip, height - first);
        for (quint32 r = 0; r < rows; ++r)
            std::memcpy(image.scanLine(int(first + r)), strip.constData() + tmsize_t(r) * lineSize, size_t(lineSize));
    }
    return true;
}

namespace {

// A page reduced as its rows come: each kept dot is the mean of the stored dots that fall on it, across and down.
class ReducedRows
{
public:
    ReducedRows(QImage& image, quint32 width, quint32 height) : m_image(image), m_height(height)
    {
        const int kept = image.width();
        m_columns.resize(width);
        m_shares.assign(size_t(kept), 0);
        for (quint32 x = 0; x < width; ++x) {
            m_columns[x] = int(quint64(x) * quint64(kept) / width);
            ++m_shares[size_t(m_columns[x])];
        }
        m_sums.assign(size_t(kept) * 3, 0);
    }

    // The stored rows in order, each as the library's packed A, B, G, R from the high byte down.
    void add(const quint32* row)
    {
        const int target = int(quint64(m_row) * quint64(m_image.height()) / m_height);
        if (target != m_target)
            flush();
        m_target = target;
        quint32* sums = m_sums.data();
        for (size_t x = 0; x < m_columns.size(); ++x) {
            const quint32 abgr = row[x];
            quint32* sum = sums + size_t(m_columns[x]) * 3;
            sum[0] += TIFFGetR(abgr);
            sum[1] += TIFFGetG(abgr);
            sum[2] += TIFFGetB(abgr);
        }
        ++m_rows;
        ++m_row;
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        auto* out = reinterpret_cast<QRgb*>(m_image.scanLine(m_target));
        for (int x = 0; x < m_image.width(); ++x) {
            const quint32 area = quint32(m_shares[size_t(x)]) * m_rows;
            const quint32* sum = m_sums.data() + size_t(x) * 3;
            out[x] = area ? qRgb(int((sum[0] + area / 2) / area), int((sum[1] + area / 2) / area),
                                 int((sum[2] + area / 2) / area))
                          : qRgb(255, 255, 255);
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        m_rows = 0;
    }

private:
    QImage& m_image;
    quint32 m_height;
    std::vector<int> m_columns;
    std::vector<int> m_shares;
    std::vector<quint32> m_sums;
    quint32 m_row = 0;
    quint32 m_rows = 0;
    int m_target = 0;
};

} // namespace

bool FaxTiffReader::readColour(FaxPage& page, quint32 width, quint32 height, quint16 orientation, double& xDpi,
                               double& yDpi)
{
    TIFF* tiff = m_handle->tiff;
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tiff, why)) {
        m_error = QString::fromLocal8Bit(why);
        return false;
    }
    // The kept size: no finer than the colour resolution, and within the memory budget (twice over for a page that
    // is turned, which is copied once).
    double keptX = std::min(1.0, FaxPageLimits::ColourDpi / xDpi);
    double keptY = std::min(1.0, FaxPageLimits::ColourDpi / yDpi);
    const double budget = double(FaxPageLimits::MaxColourBytes) / (orientation == ORIENTATION_TOPLEFT ? 4.0 : 8.0);
    const double dots = double(width) * keptX * double(height) * keptY;
    if (dots > budget) {
        const double shrink = std::sqrt(budget / dots);
        keptX *= shrink;
        keptY *= shrink;
    }
    const int keptWidth = std::clamp(int(std::lround(width * keptX)), 1, int(width));
    const int keptHeight = std::clamp(int(std::lround(height * keptY)), 1, int(height));
    QImage image(keptWidth, keptHeight, QImage::Format_RGB32);
    if (image.isNull()) {
        m_error = QStringLiteral("画像のためのメモリが足りません");
        return false;
    }
    TIFFRGBAImage reader{};
    if (!TIFFRGBAImageBegin(&reader, tiff, 1, why)) {
        m_error = QString::fromLocal8Bit(why);
        return false;
    }
    // The rows as stored, whatever the orientation: the page is turned once reduced.
    reader.req_orientation = reader.orientation;
    // Band by band, a strip's or a row of tiles' worth at a time, so that the library decodes each once.
    quint32 band = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
    constexpr quint64 MaxBandBytes = 32ull * 1024 * 1024;
    const quint32 mostRows = quint32(std::max<quint64>(1, MaxBandBytes / (quint64(width) * 4)));
    band = std::clamp<quint32>(band, 1, std::min(height, mostRows));
    std::vector<quint32> raster;
    raster.resize(size_t(width) * band);
    ReducedRows reduced(image, width, height);
    bool ok = true;
    for (quint32 first = 0; first < height && ok; first += band) {
        if (late()) {
            ok = false;
            break;
        }
        const quint32 rows = std::min(band, height - first);
        reader.row_offset = int(first);
        reader.col_offset = 0;
        // Stopping at the first error: a strip that cannot be read must not leave another's dots in its place.
        if (!TIFFRGBAImageGet(&reader, raster.data(), width, rows) || !m_handle->error.isEmpty()) {
            m_error =
                m_handle->error.isEmpty() ? QStringLiteral("%1行目からが読めません").arg(first + 1) : m_handle->error;
            ok = false;
            break;
        }
        for (quint32 r = 0; r < rows; ++r)
            reduced.add(raster.data() + size_t(r) * width);
    }
    TIFFRGBAImageEnd(&reader);
    if (!ok)
        return false;
    reduced.flush();
    xDpi *= double(keptWidth) / width;
    yDpi *= double(keptHeight) / height;
    if (orientation != ORIENTATION_TOPLEFT) {
        image = oriented(image, orientation);
        if (image.isNull()) {
            m_error = QStringLiteral("画像のためのメモリが足りません");
            return false;
        }
        if (orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT)
            std::swap(xDpi, yDpi);
    }
    page.image = std::move(image);
    return true;
}

void FaxTiffReader::readResolution(quint32 width, double& xDpi, double& yDpi) const
{
    TIFF* tiff = m_handle->tiff;
    float x = 0;
    float y = 0;
    quint16 unit = RESUNIT_INCH;
    const bool hasX = TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && std::isfinite(x) && x > 0;
    const bool hasY = TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) && std::isfinite(y) && y > 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_CENTIMETER) {
        x *= 2.54f;
        y *= 2.54f;
    }
    if (unit != RESUNIT_NONE && hasX && usable(x)) {
        xDpi = x;
        yDpi = hasY && usable(y) ? y : x;
        return;
    }
    // Without a usable resolution, the fax widths (A4, B4, A3 at 8 dots per millimetre) are a fax's fine
    // resolution; any other page is taken at 200 dpi, or as wide as A4 when that would make it wider.
    const bool faxWidth = width == 1728 || width == 2048 || width == 2432;
    const double fallbackX = faxWidth ? 204.0 : std::max(200.0, width / (210.0 / 25.4));
    const double fallbackY = faxWidth ? 196.0 : fallbackX;
    xDpi = fallbackX;
    // Values without a unit still give the aspect.
    yDpi = (hasX && hasY) ? fallbackX * y / x : fallbackY;
    if (!std::isfinite(yDpi) || yDpi < 10 || yDpi > 10000)
        yDpi = fallbackY;
}

} // namespace KestrelApp::Platform
