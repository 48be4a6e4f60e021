/*
 * Draws the fax cover sheet from top to bottom on a white page and returns it in greys. Positions
 * are counted in a grid of XDpi both ways, which the painter squeezes to the real line count, and
 * y runs down the page as each part is drawn. The order of the calls is therefore the order on
 * paper.
 */
#include "fax_making/CoverPage.h"

#include <QFont>
#include <QPainter>
#include <QPen>

namespace KestrelApp::FaxMaking::CoverPage {

namespace {

// A4 within the fax line.
constexpr double WidthInches = 210.0 / 25.4;
constexpr double HeightInches = 297.0 / 25.4;

} // namespace

QImage draw(const CoverSheet& cover, int totalPages, double yDpi)
{
    // Fractions are cut: 210 mm at 204 dots an inch is 1686.6, so the page is 1686 wide.
    const int width = int(WidthInches * XDpi);
    const int height = int(HeightInches * yDpi);
    QImage page(width, height, QImage::Format_RGB32);
    if (page.isNull())
        return {};
    page.fill(Qt::white);
    QPainter painter(&page);
    // The painter draws in points of a 204-dpi square grid; the fax's lines down may be half as many.
    painter.scale(1.0, yDpi / XDpi);
    // Dots per typographic point, 204 / 72 = 2.83; the 28-point title becomes 79 pixels high.
    const double unit = XDpi / 72.0;
    const int margin = int(20.0 / 25.4 * XDpi);
    const int inner = width - 2 * margin;
    painter.setPen(QPen(Qt::black, 2 * unit));
    QFont title(QStringLiteral("Noto Sans CJK JP"));
    title.setPixelSize(int(28 * unit));
    title.setBold(true);
    painter.setFont(title);
    int y = margin;
    painter.drawText(QRect(margin, y, inner, int(48 * unit)), Qt::AlignCenter, QStringLiteral("FAX送付状"));
    y += int(56 * unit);
    painter.drawLine(margin, y, margin + inner, y);
    y += int(20 * unit);

    QFont body(QStringLiteral("Noto Sans CJK JP"));
    body.setPixelSize(int(13 * unit));
    painter.setFont(body);
    const int line = int(24 * unit);
    const int label = int(110 * unit);
    // y is captured by reference, so each call moves the next row down by one line. A long value
    // is not wrapped.
    const auto row = [&](const QString& caption, const QString& value) {
        painter.drawText(QRect(margin, y, label, line), Qt::AlignLeft | Qt::AlignVCenter, caption);
        painter.drawText(QRect(margin + label, y, inner - label, line), Qt::AlignLeft | Qt::AlignVCenter, value);
        y += line;
    };
    // Without a name the number stands in, and so appears in both rows.
    const QString to = cover.toName.isEmpty() ? cover.toNumber : cover.toName + QStringLiteral(" 様");
    row(QStringLiteral("送信先："), to);
    row(QStringLiteral("FAX番号："), cover.toNumber);
    y += line / 2;
    row(QStringLiteral("送信者："), cover.fromName);
    row(QStringLiteral("FAX番号："), cover.fromNumber);
    y += line / 2;
    row(QStringLiteral("日付："), cover.date.toString(QStringLiteral("yyyy年M月d日 HH:mm")));
    row(QStringLiteral("枚数："), QStringLiteral("%1枚（この送付状を含む）").arg(totalPages));
    row(QStringLiteral("件名："), cover.subject);
    y += line / 2;
    painter.drawLine(margin, y, margin + inner, y);
    y += int(12 * unit);
    // Measured in the painter's grid, not with height: at a yDpi of 102 the image has 1192 lines,
    // but its lower margin lies at 2385 - 160 = 2225 here.
    const int bottom = int(HeightInches * XDpi) - margin;
    painter.drawText(QRect(margin, y, inner, bottom - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     cover.message);
    painter.end();
    return page.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace KestrelApp::FaxMaking::CoverPage
