#include "viewer/FaxBitmap.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace KestrelApp::Viewer::FaxBitmap {

namespace {

// C++ keeps the sign of the left operand in a remainder, so -5 % 4 is -1; adding 4 and reducing
// again gives 3 turns.
int normalisedTurns(int quarterTurns)
{
    return ((quarterTurns % 4) + 4) % 4;
}

// The dots set in each byte.
constexpr auto DotsIn = [] {
    std::array<uchar, 256> dots{};
    for (int i = 0; i < 256; ++i)
        dots[size_t(i)] = uchar((i & 1) + (i >> 1 & 1) + (i >> 2 & 1) + (i >> 3 & 1) + (i >> 4 & 1) + (i >> 5 & 1) +
                                (i >> 6 & 1) + (i >> 7 & 1));
    return dots;
}();

// The caller keeps x inside the row. Dot 10 is in byte 1, shifted down by 5.
bool bitAt(const uchar* line, int x)
{
    return (line[x >> 3] >> (7 - (x & 7))) & 1;
}

// Plain dot by dot: turning is asked for by a click and for a print or a saved file, never while painting.
QImage turnedMono(const QImage& image, int turns)
{
    const int w = image.width();
    const int h = image.height();
    const bool quarter = turns % 2 == 1;
    QImage result(quarter ? h : w, quarter ? w : h, QImage::Format_Mono);
    if (result.isNull())
        return {};
    result.setColorTable(image.colorTable());
    result.fill(0);
    // Taken once: a scan line asked of a QImage that is not const checks it for sharing each time.
    uchar* const bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (!line[x >> 3]) {
                x |= 7;
                continue;
            }
            if (!bitAt(line, x))
                continue;
            int tx = x;
            int ty = y;
            if (turns == 1) {
                tx = h - 1 - y;
                ty = x;
            } else if (turns == 2) {
                tx = w - 1 - x;
                ty = h - 1 - y;
            } else if (turns == 3) {
                tx = y;
                ty = w - 1 - x;
            }
            bits[ty * stride + (tx >> 3)] |= uchar(0x80 >> (tx & 7));
        }
    }
    return result;
}

} // namespace

bool inkIsOne(const QImage& mono)
{
    const QList<QRgb> table = mono.colorTable();
    // With fewer than two colours there is nothing to compare, and bit 1 counts as ink.
    if (table.size() < 2)
        return true;
    return qGray(table[1]) < qGray(table[0]);
}

QImage turned(const QImage& image, int quarterTurns)
{
    const int turns = normalisedTurns(quarterTurns);
    if (turns == 0 || image.isNull())
        return image;
    if (image.format() == QImage::Format_Mono)
        return turnedMono(image, turns);
    return image.transformed(QTransform().rotate(90.0 * turns));
}

QImage scaledGrey(const QImage& image, QSize size, QImage::Format format)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const bool screen = format == QImage::Format_RGB32;
    // Grey and colour pages stay as they are, only scaled.
    if (image.format() != QImage::Format_Mono) {
        const QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return screen ? scaled.convertToFormat(QImage::Format_RGB32) : scaled;
    }
    const int sw = image.width();
    const int sh = image.height();
    const int dw = size.width();
    const int dh = size.height();
    QImage result(dw, dh, screen ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    if (result.isNull())
        return {};
    // Taken once: a scan line asked of a QImage that is not const checks it for sharing each time.
    uchar* const resultBits = result.bits();
    const qsizetype resultStride = result.bytesPerLine();
    const bool ink = inkIsOne(image);
    const bool shrinking = dw <= sw;
    const int lineBytes = (sw + 7) / 8;
    std::vector<int> count(static_cast<size_t>(dw));
    // The dots each screen pixel covers across: all of them when shrinking, one when growing.
    std::vector<int> width(static_cast<size_t>(dw), 1);
    // Shrinking: each byte of a row gives its ink to the screen columns its eight dots fall in, a bit mask for each,
    // so a byte is counted with a few look-ups instead of dot by dot. Growing: the dot each column shows.
    struct Share
    {
        int column;
        uchar mask;
    };
    std::vector<Share> shares;
    std::vector<int> firstShare(static_cast<size_t>(lineBytes) + 1, 0);
    std::vector<int> shown;
    if (shrinking) {
        std::fill(width.begin(), width.end(), 0);
        shares.reserve(static_cast<size_t>(lineBytes) * 2);
        for (int byte = 0; byte < lineBytes; ++byte) {
            firstShare[size_t(byte)] = int(shares.size());
            const int end = std::min(8, sw - byte * 8);
            for (int b = 0; b < end; ++b) {
                const int column = int(qint64(byte * 8 + b) * dw / sw);
                ++width[size_t(column)];
                if (int(shares.size()) > firstShare[size_t(byte)] && shares.back().column == column)
                    shares.back().mask |= uchar(0x80 >> b);
                else
                    shares.push_back({column, uchar(0x80 >> b)});
            }
        }
        firstShare[size_t(lineBytes)] = int(shares.size());
    } else {
        shown.resize(static_cast<size_t>(dw));
        for (int dx = 0; dx < dw; ++dx)
            shown[size_t(dx)] = int(qint64(dx) * sw / dw);
    }
    // Paper, eight bytes at a time, is skipped: most of a fax is paper.
    const uchar paper = ink ? 0x00 : 0xFF;
    quint64 paperWord = 0;
    std::memset(&paperWord, paper, sizeof paperWord);
    // The grey of a pixel is 255 less its share of ink, by a multiplication: a division for each of the pixels of
    // a large window would cost as much as the counting.
    std::vector<quint32> scale(static_cast<size_t>(dw));
    int scaledRows = 0;
    std::fill(count.begin(), count.end(), 0);
    for (int dy = 0; dy < dh; ++dy) {
        const int first = int(qint64(dy) * sh / dh);
        const int last = std::max(first + 1, int(qint64(dy + 1) * sh / dh));
        bool inked = false;
        for (int sy = first; sy < last; ++sy) {
            const uchar* line = image.constScanLine(sy);
            if (shrinking) {
                int byte = 0;
                while (byte < lineBytes) {
                    if (byte + 8 <= lineBytes) {
                        quint64 word;
                        std::memcpy(&word, line + byte, sizeof word);
                        if (word == paperWord) {
                            byte += 8;
                            continue;
                        }
                    }
                    const uchar bits = ink ? line[byte] : uchar(~line[byte]);
                    if (bits) {
                        inked = true;
                        const int end = firstShare[size_t(byte) + 1];
                        for (int s = firstShare[size_t(byte)]; s < end; ++s)
                            count[size_t(shares[size_t(s)].column)] += DotsIn[bits & shares[size_t(s)].mask];
                    }
                    ++byte;
                }
            } else {
                inked = true;
                for (int dx = 0; dx < dw; ++dx)
                    count[size_t(dx)] += bitAt(line, shown[size_t(dx)]) == ink;
            }
        }
        uchar* out = resultBits + qsizetype(dy) * resultStride;
        if (!inked) {
            std::memset(out, 255, size_t(screen ? dw * 4 : dw));
            continue;
        }
        const int rows = last - first;
        if (rows != scaledRows) {
            scaledRows = rows;
            for (int dx = 0; dx < dw; ++dx)
                scale[size_t(dx)] = quint32((255u << 16) / uint(std::max(1, rows * width[size_t(dx)])));
        }
        if (screen) {
            auto* pixels = reinterpret_cast<quint32*>(out);
            for (int dx = 0; dx < dw; ++dx) {
                const quint32 share = (quint32(count[size_t(dx)]) * scale[size_t(dx)] + 0x8000) >> 16;
                pixels[dx] = 0xFF000000u | (0x010101u * (255 - std::min<quint32>(255, share)));
            }
        } else {
            for (int dx = 0; dx < dw; ++dx) {
                const quint32 share = (quint32(count[size_t(dx)]) * scale[size_t(dx)] + 0x8000) >> 16;
                out[dx] = uchar(255 - std::min<quint32>(255, share));
            }
        }
        std::fill(count.begin(), count.end(), 0);
    }
    return result;
}

void frameAround(QPainter& painter, const QRect& inside, const QColor& colour)
{
    const int left = inside.left() - 1;
    const int width = inside.width() + 2;
    painter.fillRect(QRect(left, inside.top() - 1, width, 1), colour);
    painter.fillRect(QRect(left, inside.bottom() + 1, width, 1), colour);
    painter.fillRect(QRect(left, inside.top(), 1, inside.height()), colour);
    painter.fillRect(QRect(inside.right() + 1, inside.top(), 1, inside.height()), colour);
}

QByteArray packedInkRows(const QImage& mono)
{
    const int lineBytes = (mono.width() + 7) / 8;
    QByteArray rows(qsizetype(lineBytes) * mono.height(), Qt::Uninitialized);
    const bool ink = inkIsOne(mono);
    // The dots past the right edge of the last byte are paper.
    const uchar tail = uchar(0xFF << ((8 - mono.width() % 8) % 8));
    for (int y = 0; y < mono.height(); ++y) {
        const uchar* line = mono.constScanLine(y);
        auto* out = reinterpret_cast<uchar*>(rows.data()) + qsizetype(y) * lineBytes;
        for (int i = 0; i < lineBytes; ++i)
            out[i] = ink ? line[i] : uchar(~line[i]);
        // Flipping can turn padding into ink, so it is masked off. At 1730 dots the last byte
        // holds 2, and the mask is 0xC0.
        out[lineBytes - 1] &= tail;
    }
    return rows;
}

} // namespace KestrelApp::Viewer::FaxBitmap
