/*
 * Paints the small pictures of the arrival notice with QPainter. Each function gives
 * Platform::drawnPixmap a size and a lambda, and the lambda draws within that size. Box outlines
 * one unit wide sit on half coordinates such as 0.5, so that the stroke fills one pixel row
 * instead of straddling two. The fax and send-result pictures share sheet() for their page of
 * text.
 */
#include "app/NoticeImages.h"

#include "platform/gui/DrawnPixmap.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace KestrelApp::NoticeImages {

namespace {

const QColor kBlue(30, 110, 200);
const QColor kInk(70, 70, 70);

// Draws a page with grey text lines every 4 units, starting 5 below the top and stopping short of
// the last 3. A page from 2.5 to 19.5, as in fax(), gets lines at 7.5, 11.5 and 15.5. The painter
// keeps the grey pen and white brush afterwards, so callers set their own before drawing on.
void sheet(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (qreal y = r.top() + 5; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

} // namespace

QPixmap logo()
{
    return Platform::drawnPixmap(96, 18, [](QPainter& p) {
        p.setPen(QPen(kBlue.darker(130), 1));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 4, 4);
        QFont font;
        font.setBold(true);
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0.5, 0.5, 17, 17), Qt::AlignCenter, QStringLiteral("K"));
        p.setPen(kBlue.darker(130));
        p.drawText(QRectF(22, 0, 74, 18), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tessela"));
    });
}

QPixmap close()
{
    return Platform::drawnPixmap(14, 14, [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(245, 245, 245));
        p.drawRect(QRectF(0.5, 0.5, 13, 13));
        p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(10, 10));
        p.drawLine(QPointF(10, 4), QPointF(4, 10));
    });
}

QPixmap voice()
{
    return Platform::drawnPixmap(32, 32, [](QPainter& p) {
        // A telephone handset with sound waves.
        QPainterPath handset;
        handset.moveTo(6, 9);
        handset.cubicTo(4, 16, 10, 26, 18, 27);
        handset.lineTo(21, 23);
        handset.lineTo(16, 19);
        handset.lineTo(13, 21);
        handset.cubicTo(11, 18, 10, 15, 10, 13);
        handset.lineTo(13, 11);
        handset.lineTo(10, 5);
        handset.closeSubpath();
        p.setPen(QPen(kBlue.darker(130), 1));
        p.setBrush(kBlue);
        p.drawPath(handset);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(220, 60, 40), 1.8, Qt::SolidLine, Qt::RoundCap));
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: both
        // waves start 30 degrees below it and sweep 120 degrees to the top.
        p.drawArc(QRectF(15, 3, 10, 10), -30 * 16, 120 * 16);
        p.drawArc(QRectF(13, 0, 17, 17), -30 * 16, 120 * 16);
    });
}

QPixmap fax()
{
    return Platform::drawnPixmap(32, 32, [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(215, 215, 215));
        p.drawRoundedRect(QRectF(2.5, 15.5, 27, 13), 2, 2);
        // The page is painted after the machine's body, so its lower 4 units, from 15.5 to 19.5,
        // cover the body's top edge.
        sheet(p, QRectF(8.5, 2.5, 15, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(6, 22, 20, 2));
        p.setBrush(QColor(40, 170, 60));
        p.drawEllipse(QRectF(23, 24.5, 3, 3));
    });
}

QPixmap sendResult()
{
    return Platform::drawnPixmap(32, 32, [](QPainter& p) {
        sheet(p, QRectF(3.5, 3.5, 17, 22));
        // A check mark: the result of a send.
        p.setPen(QPen(QColor(40, 150, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // drawPath() would fill even this open path, so the white brush left by sheet() has to go
        // first.
        p.setBrush(Qt::NoBrush);
        QPainterPath check;
        check.moveTo(15, 20);
        check.lineTo(20, 26);
        check.lineTo(29, 12);
        p.drawPath(check);
    });
}

QPixmap email()
{
    return Platform::drawnPixmap(32, 32, [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 8.5, 25, 16));
        p.drawLine(QPointF(3.5, 8.5), QPointF(16, 18));
        p.drawLine(QPointF(28.5, 8.5), QPointF(16, 18));
    });
}

} // namespace KestrelApp::NoticeImages
