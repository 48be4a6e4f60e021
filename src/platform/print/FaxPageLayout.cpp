#include "platform/print/FaxPageLayout.h"

#include <QPageSize>

#include <algorithm>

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
QPageSize::PageSizeId ownSize(double shortEdgeMm)
{
    if (shortEdgeMm <= 222.0)
        return QPageSize::A4;
    if (shortEdgeMm <= 265.0)
        return QPageSize::JisB4;
    return QPageSize::A3;
}

} // namespace

QPageLayout FaxPageLayout(const QString& paperSize, const FaxPage& page)
{
    const double widthMm = page.widthInches() * 25.4;
    const double heightMm = page.heightInches() * 25.4;
    const bool landscape = widthMm > heightMm;
    const QPageSize::PageSizeId id =
        paperSize.isEmpty() ? ownSize(landscape ? heightMm : widthMm) : namedSize(paperSize);
    return QPageLayout(QPageSize(id), landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
}

QRectF FaxPageTarget(const QRectF& paper, const FaxPage& page)
{
    const double width = page.widthInches();
    const double height = page.heightInches();
    if (width <= 0 || height <= 0 || paper.isEmpty())
        return {};
    const double scale = std::min(paper.width() / width, paper.height() / height);
    const QSizeF size(width * scale, height * scale);
    return QRectF(QPointF(paper.left() + (paper.width() - size.width()) / 2, paper.top()), size);
}

} // namespace KestrelApp::Platform
