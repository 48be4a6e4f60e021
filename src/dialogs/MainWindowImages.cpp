#include "dialogs/MainWindowImages.h"

#include "platform/gui/DrawnPixmap.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace KestrelApp::MainWindowImages {

namespace {

// The letters of the pictures all come from one bold font of this pixel size, scaled to the size each needs: every
// other pixel size would be a font of its own, looked up and loaded at start-up (about a millisecond each, and the
// window's icon alone is drawn in four sizes).
constexpr int kLetterPixels = 32;

void drawLetter(QPainter& p, const QRectF& frame, int pixelSize, const QString& letter)
{
    QFont font;
    font.setBold(true);
    font.setPixelSize(kLetterPixels);
    const qreal scale = qreal(pixelSize) / kLetterPixels;
    p.save();
    p.translate(frame.center());
    p.scale(scale, scale);
    p.setFont(font);
    const QSizeF unscaled = frame.size() / scale;
    p.drawText(QRectF(QPointF(-unscaled.width() / 2, -unscaled.height() / 2), unscaled), Qt::AlignCenter, letter);
    p.restore();
}

// A badge: a rounded square in the given colour with a white letter, optionally a red dot at the top right.
QPixmap badge(int size, const QColor& fill, const QString& letter, bool dot = false)
{
    return Platform::drawnPixmap(size, size, [&](QPainter& p) {
        const QRectF frame(1, 1, size - 2, size - 2);
        p.setPen(QPen(fill.darker(150), 1));
        p.setBrush(fill);
        p.drawRoundedRect(frame, size / 5.0, size / 5.0);
        p.setPen(Qt::white);
        drawLetter(p, frame, size * 2 / 3, letter);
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
    BadgeEngine(const QColor& fill, const QString& letter, bool dot) : m_fill(fill), m_letter(letter), m_dot(dot) {}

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
                m_icon.addPixmap(badge(size, m_fill, m_letter, m_dot));
        }
        return m_icon;
    }

    QColor m_fill;
    QString m_letter;
    bool m_dot;
    QIcon m_icon;
};

QIcon badgeIcon(const QColor& fill, const QString& letter, bool dot = false)
{
    return QIcon(new BadgeEngine(fill, letter, dot));
}

// A tool bar picture: a simple drawing on a 24-pixel square.
template <typename Draw> QIcon drawn(Draw draw)
{
    return QIcon(Platform::drawnPixmap(24, 24, draw));
}

void page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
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
    return badgeIcon(QColor(128, 128, 128), QStringLiteral("K"));
}
QIcon trayOnline()
{
    return badgeIcon(kBlue, QStringLiteral("K"));
}
QIcon trayOnlineNew()
{
    return badgeIcon(kBlue, QStringLiteral("K"), true);
}
QIcon trayOffline()
{
    return badgeIcon(QColor(215, 150, 20), QStringLiteral("K"));
}

QIcon toolLogin()
{
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(12, 3, 9, 18));
        arrow(p, QPointF(2, 12), QPointF(13, 12), kGreen);
    });
}

QIcon toolLogout()
{
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 9, 18));
        arrow(p, QPointF(9, 12), QPointF(21, 12), QColor(200, 60, 40));
    });
}

QIcon toolUpdate()
{
    return drawn([](QPainter& p) {
        p.setPen(QPen(kGreen, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(15, 1);
        head.lineTo(21, 6);
        head.lineTo(14, 9);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPath(head);
    });
}

QIcon toolWaitFax()
{
    return drawn([](QPainter& p) {
        page(p, QRectF(3, 2, 12, 16));
        arrow(p, QPointF(12, 19), QPointF(22, 19), kBlue);
    });
}

QIcon toolSendFax()
{
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(220, 220, 220));
        p.drawRoundedRect(QRectF(2, 10, 20, 11), 2, 2);
        page(p, QRectF(6, 2, 12, 11));
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(5, 16, 14, 2));
    });
}

QIcon toolMsgOpen()
{
    return drawn([](QPainter& p) {
        p.setPen(QPen(kBlue, 1.5));
        p.setBrush(QColor(225, 238, 252));
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(8, 2, 8, 20));
        p.drawLine(QPointF(2, 12), QPointF(22, 12));
    });
}

QIcon toolHelp()
{
    return drawn([](QPainter& p) {
        p.setPen(QPen(kBlue.darker(120), 1));
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setPen(Qt::white);
        drawLetter(p, QRectF(2, 2, 20, 20), 15, QStringLiteral("?"));
    });
}

QPixmap statusOnline()
{
    return badge(18, kGreen, QStringLiteral("○"));
}

QPixmap statusOffline()
{
    return badge(18, QColor(215, 150, 20), QStringLiteral("×"));
}

} // namespace KestrelApp::MainWindowImages
