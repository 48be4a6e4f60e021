#include "dialogs/MainWindowImages.h"

#include "dialogs/Contrast.h"
#include "dialogs/PaletteIcon.h"
#include "platform/gui/DrawnPixmap.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace KestrelApp::MainWindowImages {

namespace {

// The marks on the pictures are strokes, not letters of a font: a bold font of its own for four marks would be
// looked up and loaded before the window could show. Each is drawn in the painter's pen colour, centred on
// `centre`, `h` pixels high (the height of a capital letter).
enum class Mark { K, Question, Ring, Cross };

void drawMark(QPainter& p, const QPointF& centre, qreal h, Mark mark)
{
    const QColor colour = p.pen().color();
    const qreal t = std::max(1.5, h * 0.2);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, t, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    const qreal top = centre.y() - h / 2;
    const qreal bottom = centre.y() + h / 2;
    switch (mark) {
    case Mark::K: {
        const qreal w = h * 0.74;
        const qreal left = centre.x() - w / 2 + t / 2;
        const qreal right = centre.x() + w / 2;
        // The arms end flush with the top and the bottom, as a letter's do.
        p.setClipRect(QRectF(left - t, top, w + 2 * t, h));
        p.drawLine(QPointF(left, top), QPointF(left, bottom));
        QPainterPath arms;
        arms.moveTo(right, top - t / 2);
        arms.lineTo(left, top + h * 0.62);
        arms.moveTo(left + w * 0.28, top + h * 0.42);
        arms.lineTo(right, bottom + t / 2);
        p.drawPath(arms);
        break;
    }
    case Mark::Question: {
        const qreal r = h * 0.27;
        const QRectF hook(centre.x() - r, top + t / 2, 2 * r, 2 * r);
        QPainterPath path;
        path.arcMoveTo(hook, 160);
        path.arcTo(hook, 160, -250);
        path.lineTo(centre.x(), top + h * 0.72);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(centre.x(), bottom - t * 0.55), t * 0.62, t * 0.62);
        break;
    }
    // The state marks are lighter than the letters.
    case Mark::Ring:
        p.setPen(QPen(colour, std::max(1.2, h * 0.14)));
        p.drawEllipse(centre, h * 0.55, h * 0.55);
        break;
    case Mark::Cross: {
        p.setPen(QPen(colour, std::max(1.2, h * 0.16), Qt::SolidLine, Qt::FlatCap));
        const qreal d = h * 0.42;
        p.drawLine(centre + QPointF(-d, -d), centre + QPointF(d, d));
        p.drawLine(centre + QPointF(-d, d), centre + QPointF(d, -d));
        break;
    }
    }
    p.restore();
}

// A badge: a rounded square in the given colour with a white mark, optionally a red dot at the top right.
QPixmap badge(int size, const QColor& fill, Mark mark, bool dot = false)
{
    return Platform::drawnPixmap(size, size, [&](QPainter& p) {
        const QRectF frame(1, 1, size - 2, size - 2);
        p.setPen(QPen(fill.darker(150), 1));
        p.setBrush(fill);
        p.drawRoundedRect(frame, size / 5.0, size / 5.0);
        p.setPen(Qt::white);
        drawMark(p, frame.center(), size * 0.48, mark);
        if (dot) {
            const qreal r = size / 4.0;
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(QColor(220, 30, 30));
            p.drawEllipse(QPointF(size - r - 0.5, r + 0.5), r, r);
        }
    });
}

constexpr int kBadgeSizes[] = {16, 22, 32, 48};

// A badge icon that draws its sizes the first time it is shown or asked for a picture: a run shows one or two of
// the four states' icons, so at start only the window's own icon is drawn. Once drawn it answers as the icon of
// those pixmaps does.
class BadgeEngine final : public QIconEngine
{
public:
    BadgeEngine(const QColor& fill, Mark mark, bool dot) : m_fill(fill), m_mark(mark), m_dot(dot) {}

    QIconEngine* clone() const override { return new BadgeEngine(*this); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int size : kBadgeSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().actualSize(size, mode, state);
    }
    // The size asked for is in device pixels already.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, 1.0, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    const QIcon& drawn()
    {
        if (m_icon.isNull()) {
            for (int size : kBadgeSizes)
                m_icon.addPixmap(badge(size, m_fill, m_mark, m_dot));
        }
        return m_icon;
    }

    QColor m_fill;
    Mark m_mark;
    bool m_dot;
    QIcon m_icon;
};

QIcon badgeIcon(const QColor& fill, bool dot = false)
{
    return QIcon(new BadgeEngine(fill, Mark::K, dot));
}

// A tool bar picture: a simple drawing on a 24-pixel square, its lines and marks in colours that stand out from the
// tool bar in the palette it is shown in.
QIcon drawn(PaletteDrawing draw)
{
    return paletteIcon(24, std::move(draw));
}

// The grey of the pictures' outlines.
QColor outline(const QPalette& palette)
{
    // Thin lines lose some of their colour to their smoothed edges: they stand out more than the least.
    return standingOut(QColor(90, 90, 90), palette, 5.5);
}

// A sheet of paper: white with its lines, whatever the palette, framed in the outline colour.
void page(QPainter& p, const QPalette& palette, const QRectF& r)
{
    p.setPen(QPen(outline(palette), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (qreal y = r.top() + 4; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& colour)
{
    p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::max(1.0, std::hypot(d.x(), d.y()));
    const QPointF u(d.x() / len, d.y() / len);
    const QPointF n(-u.y(), u.x());
    QPainterPath head;
    head.moveTo(to + u * 2);
    head.lineTo(to - u * 5 + n * 4);
    head.lineTo(to - u * 5 - n * 4);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(head);
}

const QColor kBlue(30, 110, 200);
const QColor kGreen(40, 150, 60);

} // namespace

QIcon trayLoggedOut()
{
    return badgeIcon(QColor(128, 128, 128));
}
QIcon trayOnline()
{
    return badgeIcon(kBlue);
}
QIcon trayOnlineNew()
{
    return badgeIcon(kBlue, true);
}
QIcon trayOffline()
{
    return badgeIcon(QColor(215, 150, 20));
}

QIcon toolLogin()
{
    return drawn([](QPainter& p, const QPalette& palette) {
        p.setPen(QPen(outline(palette), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(12, 3, 9, 18));
        arrow(p, QPointF(2, 12), QPointF(13, 12), standingOut(kGreen, palette));
    });
}

QIcon toolLogout()
{
    return drawn([](QPainter& p, const QPalette& palette) {
        p.setPen(QPen(outline(palette), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 9, 18));
        arrow(p, QPointF(9, 12), QPointF(21, 12), standingOut(QColor(200, 60, 40), palette));
    });
}

QIcon toolUpdate()
{
    return drawn([](QPainter& p, const QPalette& palette) {
        const QColor green = standingOut(kGreen, palette);
        p.setPen(QPen(green, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(15, 1);
        head.lineTo(21, 6);
        head.lineTo(14, 9);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPath(head);
    });
}

QIcon toolWaitFax()
{
    return drawn([](QPainter& p, const QPalette& palette) {
        page(p, palette, QRectF(3, 2, 12, 16));
        arrow(p, QPointF(12, 19), QPointF(22, 19), standingOut(kBlue, palette));
    });
}

QIcon toolSendFax()
{
    return drawn([](QPainter& p, const QPalette& palette) {
        p.setPen(QPen(outline(palette), 1));
        p.setBrush(QColor(220, 220, 220));
        p.drawRoundedRect(QRectF(2, 10, 20, 11), 2, 2);
        page(p, palette, QRectF(6, 2, 12, 11));
        // The paper slot, dark on the machine's light body in any palette.
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(5, 16, 14, 2));
    });
}

QIcon toolMsgOpen()
{
    return drawn([](QPainter& p, const QPalette& palette) {
        p.setPen(QPen(standingOut(kBlue, palette), 1.5));
        p.setBrush(QColor(225, 238, 252));
        p.drawEllipse(QRectF(2, 2, 20, 20));
        // The meridians on the light globe, where the plain blue stands out.
        p.setPen(QPen(kBlue, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(8, 2, 8, 20));
        p.drawLine(QPointF(2, 12), QPointF(22, 12));
    });
}

QIcon toolHelp()
{
    return drawn([](QPainter& p, const QPalette& palette) {
        const QColor disc = standingOut(kBlue, palette);
        // Its rim darker where the blue is its own; a disc made lighter for a dark tool bar keeps its whole edge.
        p.setPen(QPen(disc == kBlue ? kBlue.darker(120) : disc, 1));
        p.setBrush(disc);
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setPen(readableOn({disc}));
        drawMark(p, QPointF(12, 12), 11, Mark::Question);
    });
}

QPixmap statusOnline()
{
    return badge(18, kGreen, Mark::Ring);
}

QPixmap statusOffline()
{
    return badge(18, QColor(215, 150, 20), Mark::Cross);
}

} // namespace KestrelApp::MainWindowImages
