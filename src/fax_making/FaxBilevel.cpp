#include "fax_making/FaxBilevel.h"

#include "fax_making/FaxMakingRequest.h"

#include <QList>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace KestrelApp::FaxMaking::FaxBilevel {

namespace {

inline void setInk(uchar* line, int x)
{
    line[x >> 3] &= uchar(~(0x80 >> (x & 7)));
}

// The fax line's ink marks (a byte, 1 or 0, a pixel), eight at a time into one byte of a black-is-zero row.
inline void foldMarks(const uchar* marks, uchar* out)
{
    for (int i = 0; i < PageWidth / 8; ++i) {
        quint64 eight;
        std::memcpy(&eight, marks + i * 8, sizeof eight);
        if constexpr (std::endian::native == std::endian::big)
            eight = __builtin_bswap64(eight);
        // The first pixel's mark to the byte's top bit, the eighth's to its lowest.
        out[i] = uchar(~((eight * 0x8040201008040201ull) >> 56));
    }
}

// Ink marks (1 or 0) of a row of 32-bit colour on paper, at the grey level greyRow makes of it; false when the row
// has no ink. The sum of the weighted channels never passes 16 bits, so the loop takes many pixels at a time, twice as
// many again where the processor has the wider registers.
#if defined(__x86_64__) && defined(__GNUC__)
#define TESSELA_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define TESSELA_WIDE_LOOP
#endif
TESSELA_WIDE_LOOP bool inkMarks(const quint32* in, int width, uchar* marks)
{
    uchar any = 0;
    for (int x = 0; x < width; ++x) {
        const quint32 p = in[x];
        const auto level =
            quint16(quint16((p >> 16) & 0xFF) * 77 + quint16((p >> 8) & 0xFF) * 151 + quint16(p & 0xFF) * 28);
        const uchar mark = level < TextThreshold * 256 ? 1 : 0;
        marks[x] = mark;
        any |= mark;
    }
    return any != 0;
}

} // namespace

// Premultiplied pixels are laid on white: what the alpha leaves uncovered is paper. Each form has a loop of its own
// without branches, which the compiler runs several pixels at a time.
void greyRow(const QImage& drawn, int y, uchar* out)
{
    const int width = drawn.width();
    const auto* in = reinterpret_cast<const quint32*>(drawn.constScanLine(y));
    const auto lum = [](quint32 p) {
        return int((((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 151 + (p & 0xFF) * 28) >> 8);
    };
    switch (drawn.format()) {
    case QImage::Format_Grayscale8:
        std::memcpy(out, drawn.constScanLine(y), size_t(width));
        break;
    case QImage::Format_ARGB32_Premultiplied:
        for (int x = 0; x < width; ++x)
            out[x] = uchar(std::min(255, lum(in[x]) + 255 - int(in[x] >> 24)));
        break;
    case QImage::Format_ARGB32:
        for (int x = 0; x < width; ++x) {
            const int a = int(in[x] >> 24);
            out[x] = uchar((lum(in[x]) * a + 255 * (255 - a)) / 255);
        }
        break;
    default:
        for (int x = 0; x < width; ++x)
            out[x] = uchar(lum(in[x]));
        break;
    }
}

namespace {

bool drawable(QImage::Format format)
{
    return format == QImage::Format_Grayscale8 || format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

PageMaker::PageMaker(int drawnWidth, int height, bool photo)
    : m_width(drawnWidth), m_offset((PageWidth - drawnWidth) / 2), m_photo(photo)
{
    if (drawnWidth < 1 || drawnWidth > PageWidth || height < 1)
        return;
    m_page = QImage(PageWidth, height, QImage::Format_Mono);
    if (m_page.isNull())
        return;
    m_page.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
    m_page.fill(1);
    m_row.resize(size_t(drawnWidth));
    m_marks.assign(size_t(PageWidth), 0);
    if (photo) {
        m_current.assign(size_t(drawnWidth) + 2, 0);
        m_next.assign(size_t(drawnWidth) + 2, 0);
    }
}

void PageMaker::addRow(const QImage& drawn, int y)
{
    if (m_page.isNull() || m_y >= m_page.height() || drawn.width() != m_width)
        return;
    greyRow(drawn, y, m_row.data());
    addGreys(m_row.data());
}

void PageMaker::addBand(const QImage& band, int rows)
{
    if (m_page.isNull())
        return;
    const int width = std::min(band.width(), m_width);
    // Text on opaque paper, the form the PDF library draws in, goes to black and white at once, without greys between.
    const bool direct = !m_photo && band.format() == QImage::Format_RGB32;
    for (int y = 0; y < rows && m_y < m_page.height(); ++y) {
        if (y >= band.height()) {
            // Paper, which a text page already is; a photo's error is carried through it.
            if (m_photo) {
                std::fill(m_row.begin(), m_row.end(), uchar(255));
                addGreys(m_row.data());
            } else {
                ++m_y;
            }
            continue;
        }
        if (direct) {
            addTextRow(reinterpret_cast<const quint32*>(band.constScanLine(y)), width);
            continue;
        }
        greyRow(band, y, m_row.data());
        std::fill(m_row.begin() + width, m_row.end(), uchar(255));
        addGreys(m_row.data());
    }
}

void PageMaker::addTextRow(const quint32* in, int width)
{
    // Most lines of a text page are bare paper, which the page already is.
    uchar* marks = m_marks.data() + m_offset;
    std::fill(marks + width, marks + m_width, uchar(0));
    if (inkMarks(in, width, marks))
        foldMarks(m_marks.data(), m_page.scanLine(m_y));
    ++m_y;
}

void PageMaker::addGreys(const uchar* row)
{
    if (m_page.isNull() || m_y >= m_page.height())
        return;
    const int width = m_width;
    const int offset = m_offset;
    uchar* out = m_page.scanLine(m_y);
    if (!m_photo) {
        // A byte of ink marks (1 or 0) a pixel, laid at its place on the fax line, then eight of them folded into
        // one byte of the page at a time: loops the compiler runs many pixels at a time.
        uchar* marks = m_marks.data();
        for (int x = 0; x < width; ++x)
            marks[offset + x] = row[x] < TextThreshold ? 1 : 0;
        foldMarks(marks, out);
        ++m_y;
        return;
    }
    // Floyd and Steinberg's weights, the error carried in two rows of integers, the direction turning every line so
    // that no diagonal texture builds up.
    std::fill(m_next.begin(), m_next.end(), 0);
    const bool forward = (m_y & 1) == 0;
    const int ahead = forward ? 1 : -1;
    for (int i = 0; i < width; ++i) {
        const int x = forward ? i : width - 1 - i;
        const int value = row[x] * 16 + m_current[size_t(x) + 1];
        const int shown = value < 128 * 16 ? 0 : 255 * 16;
        if (shown == 0)
            setInk(out, x + offset);
        const int error = value - shown;
        m_current[size_t(x + ahead) + 1] += error * 7 / 16;
        m_next[size_t(x - ahead) + 1] += error * 3 / 16;
        m_next[size_t(x) + 1] += error * 5 / 16;
        m_next[size_t(x + ahead) + 1] += error * 1 / 16;
    }
    std::swap(m_current, m_next);
    ++m_y;
}

QImage toFaxPage(const QImage& drawn, bool photo)
{
    if (drawn.isNull() || !drawable(drawn.format()) || drawn.width() > PageWidth)
        return {};
    PageMaker maker(drawn.width(), drawn.height(), photo);
    if (maker.isNull())
        return {};
    for (int y = 0; y < drawn.height(); ++y)
        maker.addRow(drawn, y);
    return maker.take();
}

} // namespace KestrelApp::FaxMaking::FaxBilevel
