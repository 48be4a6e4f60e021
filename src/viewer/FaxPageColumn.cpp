/*
 * Places the pages under one another and paints those in view from pictures the document delivers
 * later. layoutPages turns page sizes and the zoom into m_rects, where an empty rectangle marks a
 * page left out. Painting takes a picture from m_drawn or requests it, and pictureReady stores it
 * and repaints its place. applyFit only sets the zoom, so layoutPages has to follow it, and the
 * scroll position is restored after that, once the bars have their new ranges.
 */
#include "viewer/FaxPageColumn.h"

#include "viewer/CachedBars.h"
#include "viewer/FaxBitmap.h"
#include "viewer/FaxDocument.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace KestrelApp::Viewer {

namespace {

// Both are in screen pixels and do not grow with the zoom.
constexpr int Margin = 12;
constexpr int Gap = 12;

} // namespace

FaxPageColumn::FaxPageColumn(FaxDocument& document, QWidget* parent) : QAbstractScrollArea(parent), m_document(document)
{
    setVerticalScrollBar(new CachedScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CachedScrollBar(Qt::Horizontal, this));
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Mid);
    viewport()->setBackgroundRole(QPalette::Mid);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    // The signal comes from the decoding thread, so Qt queues it and the slot runs on the widget's
    // own thread.
    connect(&m_document, &FaxDocument::pictureReady, this, &FaxPageColumn::pictureReady);
    layoutPages();
}

void FaxPageColumn::pictureReady(int index, QSize size, int turns, const QImage& picture)
{
    if (index < 0 || index >= int(m_rects.size()))
        return;
    if (picture.isNull()) {
        // Unreadable: the page leaves the column.
        Q_EMIT pageFailed();
        relayout();
        return;
    }
    const QRect rect = m_rects[size_t(index)];
    // A page read for the first time may be of another size than the one guessed for it.
    const QSizeF inches = m_document.shownInches(index);
    // Rounding alone shifts a side by half a pixel at most, so more than 1 means the guess was
    // wrong: 8.27 inches at zoom 96 gave 794 pixels, a real 8.5 needs 816. The picture is dropped,
    // and the repaint after the new layout asks for one of the right size.
    if (std::abs(inches.width() * m_zoom - rect.width()) > 1 ||
        std::abs(inches.height() * m_zoom - rect.height()) > 1) {
        relayout();
        return;
    }
    // The zoom or the turns changed while the picture was on its way. Size alone would not tell,
    // as a half turn keeps it.
    if (rect.size() != size || turns != m_document.turns(index))
        return;
    m_drawn[index] = picture;
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->update(rect.translated(-offset).adjusted(-1, -1, 1, 1));
}

void FaxPageColumn::setFit(Fit fit)
{
    m_fit = fit;
    // Taken before the layout, since the scroll value points at another page once the rectangles
    // change.
    const int page = currentPage();
    applyFit();
    layoutPages();
    if (page >= 0)
        showPage(page);
}

void FaxPageColumn::zoomBy(double factor, QPoint around)
{
    if (around.x() < 0)
        around = viewport()->rect().center();
    const QPointF contentPoint(horizontalScrollBar()->value() + around.x(), verticalScrollBar()->value() + around.y());
    const double old = m_zoom;
    m_zoom = std::clamp(m_zoom * factor, MinZoom, MaxZoom);
    m_fit = Fit::None;
    layoutPages();
    // Taken from the clamped zoom, so at a limit the view stays put. With scroll 300, point 100
    // and zoom 96 to 120, content 400 moves to 500 and the scroll becomes 400. The bars need their
    // new range first, or setValue would cut this off.
    const double ratio = m_zoom / old;
    horizontalScrollBar()->setValue(int(std::lround(contentPoint.x() * ratio - around.x())));
    verticalScrollBar()->setValue(int(std::lround(contentPoint.y() * ratio - around.y())));
    viewport()->update();
    Q_EMIT zoomChanged();
}

void FaxPageColumn::applyFit()
{
    if (m_fit == Fit::None || m_document.pageCount() == 0)
        return;
    const int page = std::max(0, currentPage());
    double widest = 0;
    for (int i = 0; i < m_document.pageCount(); ++i)
        widest = std::max(
            widest, m_document.isDecoded(i) && !m_document.isReadable(i) ? 0.0 : m_document.shownInches(i).width());
    const QSizeF inches = m_document.shownInches(page);
    if (widest <= 0 || inches.isEmpty())
        return;
    // The width left beside a vertical scroll bar, which a column of pages nearly always has.
    const int barWidth = verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width();
    // The floor of 40 keeps the zoom positive in a tiny view.
    const double width = std::max(40, viewport()->width() - barWidth - 2 * Margin);
    const double height = std::max(40, viewport()->height() - 2 * Margin);
    // A view 840 wide with its bar showing leaves 816, and a widest page of 8.5 inches gives zoom
    // 96. The page fit looks at the current page alone and takes the tighter of its two sides.
    double zoom = width / widest;
    if (m_fit == Fit::Page)
        zoom = std::min(width / inches.width(), height / inches.height());
    const double old = m_zoom;
    m_zoom = std::clamp(zoom, MinZoom, MaxZoom);
    if (std::abs(old - m_zoom) > 1e-9)
        Q_EMIT zoomChanged();
}

void FaxPageColumn::layoutPages()
{
    const int count = m_document.pageCount();
    m_rects.assign(size_t(count), QRect());
    int widest = 0;
    std::vector<QSize> sizes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (m_document.isDecoded(i) && !m_document.isReadable(i))
            continue;
        const QSizeF inches = m_document.shownInches(i);
        // At least one pixel each way, because an empty size is what marks a page left out.
        sizes[size_t(i)] = QSize(std::max(1, int(std::lround(inches.width() * m_zoom))),
                                 std::max(1, int(std::lround(inches.height() * m_zoom))));
        widest = std::max(widest, sizes[size_t(i)].width());
    }
    const int contentWidth = std::max(widest + 2 * Margin, viewport()->width());
    int y = Margin;
    for (int i = 0; i < count; ++i) {
        if (sizes[size_t(i)].isEmpty())
            continue;
        // Centred on the widest page or the view, whichever is wider.
        m_rects[size_t(i)] = QRect(QPoint((contentWidth - sizes[size_t(i)].width()) / 2, y), sizes[size_t(i)]);
        y += sizes[size_t(i)].height() + Gap;
    }
    // The gap after the last page gives way to the margin: two pages 100 high start at 12 and 124,
    // and the content is 236 high.
    m_content = QSize(contentWidth, y - Gap + Margin);
    // Drawn copies of another size are useless now.
    for (auto it = m_drawn.begin(); it != m_drawn.end();) {
        if (it->second.size() != sizes[size_t(it->first)])
            it = m_drawn.erase(it);
        else
            ++it;
    }
    updateBars();
    viewport()->update();
}

void FaxPageColumn::relayout()
{
    // Cleared whole, because a picture from before a half turn has the right size and would pass
    // the size check in layoutPages.
    m_drawn.clear();
    const int page = currentPage();
    applyFit();
    layoutPages();
    if (m_fit != Fit::None && page >= 0)
        showPage(page);
}

void FaxPageColumn::updateBars()
{
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, m_content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    // Shrinking the range can move the value and so call scrollContentsBy at once, which reads
    // m_rects; they must be filled by now.
    verticalScrollBar()->setRange(0, std::max(0, m_content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

QRect FaxPageColumn::pageRect(int index) const
{
    return index >= 0 && index < int(m_rects.size()) ? m_rects[size_t(index)] : QRect();
}

int FaxPageColumn::currentPage() const
{
    const int mark = verticalScrollBar()->value() + viewport()->height() / 3;
    int best = -1;
    for (int i = 0; i < int(m_rects.size()); ++i) {
        if (m_rects[size_t(i)].isEmpty())
            continue;
        // The first page present counts even when it starts below the mark, so -1 means that no
        // page is left. With tops at 12 and 1080, a view 900 high scrolled to 800 has its mark at
        // 1100 and gives the second page.
        if (best < 0 || m_rects[size_t(i)].top() <= mark)
            best = i;
        if (m_rects[size_t(i)].top() > mark)
            break;
    }
    return best;
}

void FaxPageColumn::showPage(int index, int direction)
{
    const int count = int(m_rects.size());
    index = std::clamp(index, 0, std::max(0, count - 1));
    const int step = direction < 0 ? -1 : 1;
    int shown = -1;
    for (int i = index; i >= 0 && i < count && shown < 0; i += step)
        shown = m_rects[size_t(i)].isEmpty() ? -1 : i;
    // Nothing was found in the direction of travel, so the other way is tried, and a column with
    // any page left shows one.
    for (int i = index; i >= 0 && i < count && shown < 0; i -= step)
        shown = m_rects[size_t(i)].isEmpty() ? -1 : i;
    if (shown < 0)
        return;
    verticalScrollBar()->setValue(m_rects[size_t(shown)].top() - Margin);
    // When the bar's value does not change there is no scroll callback, so the report is made here
    // as well.
    reportCurrent();
}

QImage FaxPageColumn::drawn(int index, QSize size)
{
    const auto found = m_drawn.find(index);
    if (found != m_drawn.end() && found->second.size() == size)
        return found->second;
    // Decoded and scaled on the document's thread; the page shows as paper until it comes.
    m_document.requestPicture(index, size, true);
    return {};
}

void FaxPageColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect view(offset, viewport()->size());
    bool failed = false;
    const int painted = m_painted;
    for (int i = 0; i < int(m_rects.size()); ++i) {
        const QRect rect = m_rects[size_t(i)];
        if (rect.isEmpty() || !rect.intersects(view)) {
            // Letting go of pages out of view bounds the memory the pictures take.
            m_drawn.erase(i);
            continue;
        }
        if (m_document.isDecoded(i) && !m_document.isReadable(i)) {
            failed = true;
            continue;
        }
        const QImage image = drawn(i, rect.size());
        const QRect target = rect.translated(-offset);
        if (image.isNull()) {
            painter.fillRect(target, Qt::white);
        } else {
            // At its size already, and mostly in the screen's format: a plain copy.
            painter.drawImage(target.topLeft(), image);
            ++m_painted;
        }
        FaxBitmap::frameAround(painter, target, palette().color(QPalette::Shadow));
    }
    if (m_painted != painted)
        Q_EMIT pagePainted();
    if (failed) {
        Q_EMIT pageFailed();
        // A new layout changes the rectangles and bars this paint is working with, so it waits for
        // the event loop.
        QTimer::singleShot(0, this, &FaxPageColumn::relayout);
    }
}

void FaxPageColumn::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int page = currentPage();
    applyFit();
    layoutPages();
    // On the first page the scroll position is kept instead of jumping to its top.
    if (m_fit != Fit::None && page > 0)
        showPage(page);
}

void FaxPageColumn::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int steps = event->angleDelta().y();
        // A wheel notch is 120 units: one forward zooms by 1.25, one back by 0.8, and finer
        // devices give steps between.
        if (steps != 0)
            zoomBy(std::pow(1.25, steps / 120.0), event->position().toPoint());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void FaxPageColumn::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        // Going past either end is harmless, as showPage clamps the index.
        showPage(currentPage() + 1);
        break;
    case Qt::Key_PageUp:
        showPage(currentPage() - 1, -1);
        break;
    case Qt::Key_Home:
        showPage(0);
        break;
    case Qt::Key_End:
        showPage(int(m_rects.size()) - 1, -1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The widget's own handling of the focus draws the whole column again (the window's first activation among them),
// when only the frame around the pages shows the focus: that alone is drawn again.
void FaxPageColumn::focusInEvent(QFocusEvent*)
{
    updateFrame();
}

void FaxPageColumn::focusOutEvent(QFocusEvent*)
{
    updateFrame();
}

void FaxPageColumn::updateFrame()
{
    // Updates the widget itself outside its contents, so the viewport with the pages is not
    // repainted.
    update(QRegion(rect()).subtracted(QRegion(contentsRect())));
}

void FaxPageColumn::scrollContentsBy(int, int)
{
    // Painting reads the bars' values, so no pixels are shifted here.
    viewport()->update();
    reportCurrent();
}

void FaxPageColumn::reportCurrent()
{
    const int page = currentPage();
    // Scrolling within one page stays silent, and repeated calls for the same page emit once.
    if (page != m_current) {
        m_current = page;
        Q_EMIT currentPageChanged(page);
    }
}

} // namespace KestrelApp::Viewer
