#include "viewer/FaxBitmap.h"

#include <QTransform>

#include <algorithm>
#include <vector>

namespace KestrelApp::Viewer::FaxBitmap {

namespace {

int normalisedTurns(int quarterTurns)
{
    return ((quarterTurns % 4) + 4) % 4;
}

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
            result.scanLine(ty)[tx >> 3] |= uchar(0x80 >> (tx & 7));
        }
    }
    return result;
}

} // namespace

bool inkIsOne(const QImage& mono)
{
    const QList<QRgb> table = mono.colorTable();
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

QImage scaledGrey(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    // Grey and colour pages stay as they are, only scaled.
    if (image.format() != QImage::Format_Mono)
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int sw = image.width();
    const int sh = image.height();
    const int dw = size.width();
    const int dh = size.height();
    QImage result(dw, dh, QImage::Format_Grayscale8);
    if (result.isNull())
        return {};
    const bool ink = inkIsOne(image);
    const bool shrinking = dw <= sw;
    // Shrinking: the screen column each dot falls in. Growing: the dot each screen column shows.
    std::vector<int> map(static_cast<size_t>(shrinking ? sw : dw));
    std::vector<int> width(static_cast<size_t>(dw), shrinking ? 0 : 1);
    for (int i = 0; i < int(map.size()); ++i) {
        map[size_t(i)] = shrinking ? int(qint64(i) * dw / sw) : int(qint64(i) * sw / dw);
        if (shrinking)
            ++width[size_t(map[size_t(i)])];
    }
    std::vector<int> count(static_cast<size_t>(dw));
    const int lineBytes = (sw + 7) / 8;
    for (int dy = 0; dy < dh; ++dy) {
        const int first = int(qint64(dy) * sh / dh);
        const int last = std::max(first + 1, int(qint64(dy + 1) * sh / dh));
        std::fill(count.begin(), count.end(), 0);
        for (int sy = first; sy < last; ++sy) {
            const uchar* line = image.constScanLine(sy);
            if (shrinking) {
                for (int byte = 0; byte < lineBytes; ++byte) {
                    const uchar bits = ink ? line[byte] : uchar(~line[byte]);
                    if (!bits)
                        continue;
                    const int end = std::min(8, sw - byte * 8);
                    for (int b = 0; b < end; ++b) {
                        if (bits & (0x80 >> b))
                            ++count[size_t(map[size_t(byte * 8 + b)])];
                    }
                }
            } else {
                for (int dx = 0; dx < dw; ++dx)
                    count[size_t(dx)] += bitAt(line, map[size_t(dx)]) == ink;
            }
        }
        uchar* out = result.scanLine(dy);
        const int rows = last - first;
        for (int dx = 0; dx < dw; ++dx) {
            const int area = std::max(1, rows * width[size_t(dx)]);
            out[dx] = uchar(255 - (count[size_t(dx)] * 255 + area / 2) / area);
        }
    }
    return result;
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
        out[lineBytes - 1] &= tail;
    }
    return rows;
}

} // namespace KestrelApp::Viewer::FaxBitmap
