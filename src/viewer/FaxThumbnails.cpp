#include "viewer/FaxThumbnails.h"

#include "viewer/CachedBars.h"
#include "viewer/FaxBitmap.h"
#include "viewer/FaxDocument.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace KestrelApp::Viewer {

namespace {

constexpr int LabelHeight = 18;
constexpr int Pad = 6;

class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    explicit ThumbnailDelegate(FaxThumbnails& list) : QStyledItemDelegate(&list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // With Box 96 and Pad 6 a cell is 108 by 174: 144 for the picture, 18 for the number and
        // 12 of padding.
        return {FaxThumbnails::Box + 2 * Pad, FaxThumbnails::Box * 3 / 2 + LabelHeight + 2 * Pad};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell's background and selection only: the number is drawn below the picture.
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        const QRect cell = option.rect.adjusted(Pad, Pad, -Pad, -Pad);
        const QImage picture = m_list.thumbnail(index.row());
        const QRect area(cell.left(), cell.top(), cell.width(), cell.height() - LabelHeight);
        // Paper until the picture is drawn.
        QRect target(QPoint(),
                     picture.isNull() ? QSize(FaxThumbnails::Box, FaxThumbnails::Box * 297 / 215) : picture.size());
        target.moveCenter(area.center());
        if (picture.isNull())
            painter->fillRect(target, Qt::white);
        else
            painter->drawImage(target, picture);
        FaxBitmap::frameAround(*painter, target, option.palette.color(QPalette::Shadow));
        const bool chosen = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(chosen ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QRect(cell.left(), area.bottom(), cell.width(), LabelHeight), Qt::AlignCenter,
                          index.data(Qt::DisplayRole).toString());
    }

private:
    FaxThumbnails& m_list;
};

} // namespace

FaxThumbnails::FaxThumbnails(FaxDocument& document, QWidget* parent)
    : QListWidget(parent), m_document(document), m_pictures(size_t(document.pageCount())),
      m_pending(size_t(document.pageCount()), false)
{
    setVerticalScrollBar(new CachedScrollBar(Qt::Vertical, this));
    setItemDelegate(new ThumbnailDelegate(*this));
    connect(&m_document, &FaxDocument::pictureReady, this, &FaxThumbnails::pictureReady);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < document.pageCount(); ++i) {
        auto* item = new QListWidgetItem(QString::number(i + 1), this);
        item->setToolTip(QStringLiteral("%1ページ").arg(i + 1));
        // A screen reader says the page and how many there are, not the bare number under the picture.
        item->setData(Qt::AccessibleTextRole, QStringLiteral("%1 / %2 ページ").arg(i + 1).arg(document.pageCount()));
    }
    const int width = FaxThumbnails::Box + 2 * Pad + 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + 4;
    setFixedWidth(width);
}

bool FaxThumbnails::viewportEvent(QEvent* event)
{
    // A list draws itself whole again when its window is activated or deactivated, for the colour of the chosen
    // rows; with a palette whose colours stay the same that is the cost of a whole list for nothing (the window's
    // first page among it).
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) &&
        palette().isEqual(QPalette::Active, QPalette::Inactive))
        return QAbstractScrollArea::viewportEvent(event);
    return QListWidget::viewportEvent(event);
}

QImage FaxThumbnails::thumbnail(int index)
{
    if (index < 0 || index >= int(m_pictures.size()))
        return {};
    if (m_pictures[size_t(index)].isNull())
        drawLater(index);
    return m_pictures[size_t(index)];
}

QSize FaxThumbnails::pictureSize(int index) const
{
    const QSizeF inches = m_document.shownInches(index);
    const double scale = std::min(Box / inches.width(), Box * 1.5 / inches.height());
    return {std::max(1, int(std::lround(inches.width() * scale))),
            std::max(1, int(std::lround(inches.height() * scale)))};
}

void FaxThumbnails::drawLater(int index)
{
    // The pictures wait until the window has shown its page (start): a window shows its page first.
    if (!m_started || m_pending[size_t(index)])
        return;
    m_pending[size_t(index)] = true;
    m_document.requestPicture(index, pictureSize(index));
}

void FaxThumbnails::start()
{
    if (m_started)
        return;
    m_started = true;
    // Once the event that painted the page is over. The rows show as paper until their pictures come, as they did
    // before, so nothing needs painting again for it.
    QMetaObject::invokeMethod(this, &FaxThumbnails::drawRowsInView, Qt::QueuedConnection);
}

void FaxThumbnails::drawRowsInView()
{
    const QRect view = viewport()->rect();
    for (int i = 0; i < count(); ++i) {
        if (!isRowHidden(i) && m_pictures[size_t(i)].isNull() && visualRect(model()->index(i, 0)).intersects(view))
            drawLater(i);
    }
}

void FaxThumbnails::pictureReady(int index, QSize size, int turns, const QImage& picture)
{
    if (index < 0 || index >= int(m_pictures.size()))
        return;
    if (picture.isNull()) {
        // The column may have no page to show.
        start();
        m_pending[size_t(index)] = false;
        // Unreadable: the row goes.
        if (!isRowHidden(index)) {
            setRowHidden(index, true);
            Q_EMIT pageFailed();
        }
        return;
    }
    if (size != pictureSize(index) || turns != m_document.turns(index)) {
        // Drawn for a size guessed before the page was read, or before a turn: drawn again when next shown.
        if (m_pending[size_t(index)] && m_pictures[size_t(index)].isNull()) {
            m_pending[size_t(index)] = false;
            if (QListWidgetItem* row = item(index))
                update(indexFromItem(row));
        }
        return;
    }
    m_pending[size_t(index)] = false;
    m_pictures[size_t(index)] = picture;
    if (QListWidgetItem* row = item(index))
        update(indexFromItem(row));
}

void FaxThumbnails::refresh(int index)
{
    if (index >= 0 && index < int(m_pictures.size())) {
        m_pictures[size_t(index)] = QImage();
        m_pending[size_t(index)] = false;
        setRowHidden(index, m_document.isDecoded(index) && !m_document.isReadable(index));
        if (QListWidgetItem* row = item(index))
            update(indexFromItem(row));
    }
}

QList<int> FaxThumbnails::chosenPages() const
{
    QList<int> pages;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        pages.append(index.row());
    // The selection model promises no page order.
    std::sort(pages.begin(), pages.end());
    if (pages.isEmpty() && currentRow() >= 0)
        pages.append(currentRow());
    return pages;
}

} // namespace KestrelApp::Viewer
