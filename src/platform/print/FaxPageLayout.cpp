#include "platform/print/FaxPageLayout.h"

#include <QPageSize>

#include <algorithm>
#include <cmath>

namespace KestrelApp::Platform {

namespace {

QPageSize::PageSizeId namedSize(const QString& name)
{
    if (name == QLatin1String("A3"))
        return QPageSize::A3;
    if (name == QLatin1String("B4"))
        return QPageSize::JisB4;
    if (name == QLatin1String("B5"))
        return QPageSize::JisB5;
    return QPageSize::A4;
}

// A fax line is 215 mm (A4), 255 mm (B4) or 303 mm (A3) long; anything up to a little past a size's own
// width belongs to that size.
QPageSize::PageSizeId ownSize(double widthMm)
{
    if (widthMm <= 222.0)
        return QPageSize::A4;
    if (widthMm <= 265.0)
        return QPageSize::JisB4;
    return QPageSize::A3;
}

// Whether a page wider than long is a fax page turned on its side: its length is then the fax line or the paper
// width of a size (A4, B4, A3, give or take the tolerance) and its width that paper's length, within a little more
// than the lines a scan adds. Part of a page (half an A4 fax, a strip of an A3 one) is not.
bool turnedOnItsSide(double widthMm, double heightMm)
{
    if (widthMm <= heightMm)
        return false;
    struct Size
    {
        double line;
        double paperWidth;
        double paperLength;
    };
    for (const Size& size : {Size{215, 210, 297}, Size{255, 257, 364}, Size{303, 297, 420}}) {
        const bool across = std::abs(heightMm - size.line) <= size.line * LengthTolerance ||
                            std::abs(heightMm - size.paperWidth) <= size.paperWidth * LengthTolerance;
        if (across && std::abs(widthMm - size.paperLength) <= size.paperLength * LengthTolerance / 2)
            return true;
    }
    return false;
}

} // namespace

QPageLayout FaxPageLayout(const QString& paperSize, const FaxPage& page)
{
    const double widthMm = page.widthInches() * 25.4;
    const double heightMm = page.heightInches() * 25.4;
    const bool turned = turnedOnItsSide(widthMm, heightMm);
    const QPageSize::PageSizeId id = paperSize.isEmpty() ? ownSize(turned ? heightMm : widthMm) : namedSize(paperSize);
    return QPageLayout(QPageSize(id), turned ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
}

QRectF FaxPageTarget(const QRectF& paper, double dpi, const FaxPage& page)
{
    const double width = page.widthInches() * dpi;
    const double height = page.heightInches() * dpi;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) || paper.isEmpty())
        return {};
    double scale = std::min(1.0, paper.width() / width);
    if (height * scale > paper.height() && height * scale <= paper.height() * (1 + LengthTolerance))
        scale = paper.height() / height;
    const QSizeF size(width * scale, height * scale);
    return QRectF(QPointF(paper.left() + (paper.width() - size.width()) / 2, paper.top()), size);
}

int FaxPageSheets(const QRectF& paper, const QRectF& target)
{
    if (target.isEmpty() || paper.isEmpty())
        return 0;
    // A target reduced to the paper's length can end a rounding past it without needing a sheet more.
    const double sheets = (target.bottom() - paper.top()) / paper.height();
    return std::max(1, int(std::ceil(sheets - 1e-9)));
}

} // namespace KestrelApp::Platform
