/*
 * Draws the pictures with painter calls on a canvas of 48 by 48, the space all coordinates below
 * refer to. Each public function hands a drawing routine to Platform::drawnPixmap; the adapter and
 * status pictures share one modem routine, placed differently.
 */
#include "fax/FaxImages.h"

#include "platform/gui/DrawnPixmap.h"

#include <QPainter>

namespace KestrelApp::FaxImages {

namespace {

constexpr int kSize = 48;

// The handset lies above the rectangle, so r needs 8 units free over its top: a top of 20 puts the
// handset at 12 to 19.
void modem(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(225, 228, 235));
    p.drawRoundedRect(r, 4, 4);
    p.setBrush(QColor(40, 170, 70));
    p.drawEllipse(QPointF(r.left() + 8, r.bottom() - 7), 2.5, 2.5);
    p.setBrush(QColor(230, 150, 30));
    p.drawEllipse(QPointF(r.left() + 16, r.bottom() - 7), 2.5, 2.5);
    // The handset on top.
    p.setBrush(QColor(70, 70, 80));
    p.drawRoundedRect(QRectF(r.left() + 4, r.top() - 8, r.width() - 8, 7), 3, 3);
}

} // namespace

QPixmap Document()
{
    return Platform::drawnPixmap(kSize, kSize, [](QPainter& p) {
        p.setPen(QPen(QColor(80, 80, 80), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 4, 28, 40));
        p.setPen(QPen(QColor(120, 140, 190), 2));
        for (int y = 12; y <= 36; y += 6)
            p.drawLine(QPointF(15, y), QPointF(33, y));
    });
}

QPixmap Adapter()
{
    return Platform::drawnPixmap(kSize, kSize, [](QPainter& p) { modem(p, QRectF(4, 20, 40, 22)); });
}

QPixmap Centre()
{
    return Platform::drawnPixmap(kSize, kSize, [](QPainter& p) {
        p.setPen(QPen(QColor(50, 70, 110), 1.5));
        p.setBrush(QColor(90, 130, 200));
        p.drawRect(QRectF(12, 6, 24, 38));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 240, 255));
        // Four rows, at 10, 17, 24 and 31; the last ends at 35, well inside the wall.
        for (int y = 10; y <= 36; y += 7) {
            p.drawRect(QRectF(16, y, 6, 4));
            p.drawRect(QRectF(26, y, 6, 4));
        }
    });
}

QPixmap Status()
{
    return Platform::drawnPixmap(kSize, kSize, [](QPainter& p) {
        modem(p, QRectF(4, 24, 40, 20));
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        // The line leaves the box at half its height: 24 + 20 / 2 = 34.
        p.drawLine(QPointF(40, 34), QPointF(46, 34));
        p.drawLine(QPointF(46, 34), QPointF(46, 4));
    });
}

} // namespace KestrelApp::FaxImages
