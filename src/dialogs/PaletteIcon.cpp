/*
 * Makes icons that are painted on demand and picks colours that contrast with their background.
 * The icon engine runs a drawing callback at the requested size with the application's current
 * palette, and keeps each finished pixmap until that palette changes. Callbacks can use
 * standingOut to shift a colour's lightness until its contrast with every given background is
 * enough.
 */
#include "dialogs/PaletteIcon.h"

#include "dialogs/Contrast.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace KestrelApp {

namespace {

// Draws its picture for each size, mode and palette the first time it is asked for it. A palette change gives the
// widgets a repaint, and with it new pictures in the new colours.
class PaletteIconEngine final : public QIconEngine
{
public:
    PaletteIconEngine(int side, PaletteDrawing draw) : m_side(side), m_draw(std::move(draw)) {}

    // The copy shares no pixmaps with this engine; it starts with an empty cache.
    QIconEngine* clone() const override { return new PaletteIconEngine(m_side, m_draw); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_side, m_side)}; }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Pictures are square, so the shorter edge decides: a request for 32 by 20 gives 20 by 20.
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    // The size asked for is in device pixels already.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        const QPalette palette = QApplication::palette();
        // A different key means other colours, so every stored picture is dropped, not just the
        // one asked for.
        if (palette.cacheKey() != m_paletteKey) {
            m_drawn.clear();
            m_paletteKey = palette.cacheKey();
        }
        const bool disabled = mode == QIcon::Disabled;
        // Side 24 gives key 48, or 49 when disabled; the other modes share the normal picture.
        const qint64 key = qint64(side) * 2 + (disabled ? 1 : 0);
        if (const auto found = m_drawn.constFind(key); found != m_drawn.cend())
            return *found;
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is passed on or copied. With a
            // 24-pixel drawing and a side of 48, the scale is 2.
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(qreal(side) / m_side, qreal(side) / m_side);
            m_draw(p, palette);
        }
        if (disabled) {
            QStyleOption option;
            option.palette = palette;
            picture = QApplication::style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
        }
        m_drawn.insert(key, picture);
        return picture;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A 24-pixel rectangle on a screen with ratio 1.5 asks for 36 pixels, which keeps the
        // picture sharp.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * scale, mode, state));
    }

private:
    int m_side;
    PaletteDrawing m_draw;
    qint64 m_paletteKey = 0;
    QHash<qint64, QPixmap> m_drawn;
};

} // namespace

QIcon paletteIcon(int side, PaletteDrawing draw)
{
    return QIcon(new PaletteIconEngine(side, std::move(draw)));
}

QColor standingOut(const QColor& colour, std::initializer_list<QColor> backgrounds, double least)
{
    const auto weakest = [&](const QColor& c) {
        // With no backgrounds this value is returned as it stands, so the colour counts as good
        // enough.
        double ratio = 100;
        for (const QColor& background : backgrounds)
            ratio = std::min(ratio, contrastRatio(c, background));
        return ratio;
    };
    if (weakest(colour) >= least)
        return colour;
    // Towards the end of the scale that stands out more from these backgrounds.
    const bool lighter = weakest(Qt::white) >= weakest(Qt::black);
    float hue = 0, saturation = 0, lightness = 0, alpha = 1;
    colour.getHslF(&hue, &saturation, &lightness, &alpha);
    QColor moved = colour;
    for (int step = 1; step <= 50; ++step) {
        // Moves in fiftieths towards white or black: lightness 0.4 at step 25 becomes 0.7 or 0.2.
        // Step 50 reaches the end of the scale, and that colour is returned even if it still
        // misses `least`.
        const float l = lighter ? lightness + (1 - lightness) * step / 50 : lightness * (50 - step) / 50;
        moved = QColor::fromHslF(hue, saturation, l, alpha);
        if (weakest(moved) >= least)
            break;
    }
    return moved;
}

QColor standingOut(const QColor& colour, const QPalette& palette, double least)
{
    return standingOut(colour, {palette.color(QPalette::Window), palette.color(QPalette::Button)}, least);
}

} // namespace KestrelApp
