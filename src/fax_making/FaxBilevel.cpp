#include "fax_making/FaxBilevel.h"

#include "fax_making/FaxMakingRequest.h"

#include <QList>

#include <algorithm>
#include <vector>

namespace KestrelApp::FaxMaking::FaxBilevel {

namespace {

inline void setInk(uchar* line, int x)
{
    line[x >> 3] &= uchar(~(0x80 >> (x & 7)));
}

void threshold(const QImage& grey, QImage& page, int offset)
{
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = page.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (in[x] < TextThreshold)
                setInk(out, x + offset);
        }
    }
}

// Floyd and Steinberg's weights, the error carried in two rows of integers, the direction turning every line so
// that no diagonal texture builds up.
void diffuse(const QImage& grey, QImage& page, int offset)
{
    const int width = grey.width();
    std::vector<int> current(size_t(width) + 2, 0);
    std::vector<int> next(size_t(width) + 2, 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = page.scanLine(y);
        std::fill(next.begin(), next.end(), 0);
        const bool forward = (y & 1) == 0;
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            const int value = in[x] * 16 + current[size_t(x) + 1];
            const int shown = value < 128 * 16 ? 0 : 255 * 16;
            if (shown == 0)
                setInk(out, x + offset);
            const int error = value - shown;
            const int ahead = forward ? 1 : -1;
            current[size_t(x + ahead) + 1] += error * 7 / 16;
            next[size_t(x - ahead) + 1] += error * 3 / 16;
            next[size_t(x) + 1] += error * 5 / 16;
            next[size_t(x + ahead) + 1] += error * 1 / 16;
        }
        std::swap(current, next);
    }
}

} // namespace

QImage toFaxPage(const QImage& grey, bool photo)
{
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8 || grey.width() > PageWidth)
        return {};
    QImage page(PageWidth, grey.height(), QImage::Format_Mono);
    if (page.isNull())
        return {};
    page.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
    page.fill(1);
    const int offset = (PageWidth - grey.width()) / 2;
    if (photo)
        diffuse(grey, page, offset);
    else
        threshold(grey, page, offset);
    return page;
}

} // namespace KestrelApp::FaxMaking::FaxBilevel
