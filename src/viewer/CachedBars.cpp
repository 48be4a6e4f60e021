#include "viewer/CachedBars.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOptionSlider>
#include <QStyleOptionToolBar>
#include <QToolButton>

#include <functional>

namespace KestrelApp::Viewer {

namespace {

// What every drawing of a bar depends on besides its own state: the style, the size, the palette, the direction.
QString commonKey(const QWidget& widget, const QStyleOption& option, const char* what)
{
    return QStringLiteral("tessela-%1-%2-%3x%4@%5-%6-%7-%8")
        .arg(QLatin1String(what), QLatin1String(widget.style()->metaObject()->className()))
        .arg(option.rect.width())
        .arg(option.rect.height())
        .arg(widget.devicePixelRatioF())
        .arg(option.palette.cacheKey())
        .arg(int(option.state))
        .arg(int(option.direction));
}

// Draws through the cache: a picture of the whole bar, transparent where the style leaves the background.
void paintCached(QWidget& widget, const QString& key, const std::function<void(QPainter&)>& draw)
{
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        const qreal ratio = widget.devicePixelRatioF();
        picture = QPixmap(widget.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            draw(painter);
        }
        QPixmapCache::insert(key, picture);
    }
    QPainter painter(&widget);
    painter.drawPixmap(0, 0, picture);
}

bool pointerBusy(const QWidget& widget)
{
    return widget.underMouse() || QApplication::mouseButtons() != Qt::NoButton;
}

} // namespace

CachedToolBar::CachedToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

void CachedToolBar::paintEvent(QPaintEvent* event)
{
    // A bar shown on its own, or spread out over its neighbours with its extension's button, has a background of
    // its own that only the bar knows how to draw.
    const auto* extension =
        findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
    if (isWindow() || (extension && extension->isChecked()) || isMovable() || pointerBusy(*this)) {
        QToolBar::paintEvent(event);
        return;
    }
    QStyleOptionToolBar option;
    initStyleOption(&option);
    const QString key = commonKey(*this, option, "toolbar") + QStringLiteral("-%1-%2-%3-%4")
                                                                  .arg(int(option.toolBarArea))
                                                                  .arg(int(option.positionOfLine))
                                                                  .arg(int(option.positionWithinLine))
                                                                  .arg(int(option.features));
    paintCached(*this, key, [this, &option](QPainter& painter) {
        style()->drawControl(QStyle::CE_ToolBar, &option, &painter, this);
    });
}

CachedScrollBar::CachedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void CachedScrollBar::paintEvent(QPaintEvent* event)
{
    // A bar the pointer is on shows which of its parts it is on, and one that fades in and out is drawn anew for
    // each step: the style alone knows those.
    if (pointerBusy(*this) || isSliderDown() || style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const QString key = commonKey(*this, option, "scrollbar") + QStringLiteral("-%1-%2-%3-%4-%5-%6")
                                                                    .arg(int(option.orientation))
                                                                    .arg(option.minimum)
                                                                    .arg(option.maximum)
                                                                    .arg(option.pageStep)
                                                                    .arg(option.sliderPosition)
                                                                    .arg(int(option.upsideDown));
    paintCached(*this, key, [this, &option](QPainter& painter) {
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    });
}

} // namespace KestrelApp::Viewer
