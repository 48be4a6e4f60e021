#include "fax_making/FaxBilevel.h"

#include "fax_making/FaxMakingRequest.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <vector>

namespace KestrelApp::FaxMaking::FaxBilevel {

namespace {

inline void setInk(uchar* line, int x)
{
    line[x >> 3] &= uchar(~(0x80 >> (x & 7)));
}

// One row of the drawn page as greys on white paper. Premultiplied pixels are laid on white: what the alpha leaves
// uncovered is paper. Each form has a loop of its own without branches, which the compiler runs several pixels at
// a time.
} // namespace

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

void threshold(const QImage& drawn, QImage& page, int offset)
{
    const int width = drawn.width();
    const int height = drawn.height();
    std::vector<uchar> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        greyRow(drawn, y, row.data());
        uchar* out = page.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (row[size_t(x)] < TextThreshold)
                setInk(out, x + offset);
        }
    }
}

// Floyd and Steinberg's weights, the error carried in two rows of integers, the direction turning every line so
// that no diagonal texture builds up.
void diffuse(const QImage& drawn, QImage& page, int offset)
{
    const int width = drawn.width();
    const int height = drawn.height();
    std::vector<uchar> row(static_cast<size_t>(width));
    std::vector<int> current(size_t(width) + 2, 0);
    std::vector<int> next(size_t(width) + 2, 0);
    for (int y = 0; y < height; ++y) {
        greyRow(drawn, y, row.data());
        uchar* out = page.scanLine(y);
        std::fill(next.begin(), next.end(), 0);
        const bool forward = (y & 1) == 0;
        const int ahead = forward ? 1 : -1;
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            const int value = row[size_t(x)] * 16 + current[size_t(x) + 1];
            const int shown = value < 128 * 16 ? 0 : 255 * 16;
            if (shown == 0)
                setInk(out, x + offset);
            const int error = value - shown;
            current[size_t(x + ahead) + 1] += error * 7 / 16;
            next[size_t(x - ahead) + 1] += error * 3 / 16;
            next[size_t(x) + 1] += error * 5 / 16;
            next[size_t(x + ahead) + 1] += error * 1 / 16;
        }
        std::swap(current, next);
    }
}

bool drawable(QImage::Format format)
{
    return format == QImage::Format_Grayscale8 || format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

QImage toFaxPage(const QImage& drawn, bool photo)
{
    if (drawn.isNull() || !drawable(drawn.format()) || drawn.width() > PageWidth)
        return {};
    QImage page(PageWidth, drawn.height(), QImage::Format_Mono);
    if (page.isNull())
        return {};
    page.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
    page.fill(1);
    const int offset = (PageWidth - drawn.width()) / 2;
    if (photo)
        diffuse(drawn, page, offset);
    else
        threshold(drawn, page, offset);
    return page;
}

} // namespace KestrelApp::FaxMaking::FaxBilevel
