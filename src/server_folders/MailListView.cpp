/*
 * Describes the message list to screen readers in terms of its shown columns and sends the focus
 * and selection events itself. shownColumns() fixes the order, accessibleChild() builds a child
 * number from it, and notify() sends an event with that number. The two overrides call the item
 * view's version first, so the view is up to date before an event goes out.
 */
#include "server_folders/MailListView.h"

#include "server_folders/MailListAccessible.h"

#include <QAccessibleEvent>
#include <QHeaderView>

#include <algorithm>

namespace KestrelApp {

MailListView::MailListView(QWidget* parent) : QTreeWidget(parent)
{
    InstallMailListAccessible();
}

QList<int> MailListView::shownColumns() const
{
    QList<int> columns;
    const QHeaderView* head = header();
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (!head->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

int MailListView::accessibleChild(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent().isValid())
        return -1;
    const QList<int> shown = shownColumns();
    if (shown.isEmpty())
        return -1;
    // A hidden column's -1 becomes place 0: in row 2 with 3 shown columns the result is (2 + 1) *
    // 3 + 0 = 9.
    const auto place = std::max<qsizetype>(0, shown.indexOf(index.column()));
    return (index.row() + 1) * static_cast<int>(shown.size()) + static_cast<int>(place);
}

// The tree view's own version would send a focus event that counts the hidden columns: its painting is repeated
// here and the item view's version called past it.
void MailListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (allColumnsShowFocus()) {
        updateRow(previous);
        updateRow(current);
    }
    // Without the focus test, a current row set by code while the user is in another widget would
    // be announced as a focus change.
    if (QAccessible::isActive() && current.isValid() && hasFocus())
        notify(QAccessible::Focus, current);
}

void MailListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive())
        return;
    // As the tree view does, one event for the first cell of each change.
    if (!selected.isEmpty())
        notify(QAccessible::SelectionAdd, selected.first().topLeft());
    if (!deselected.isEmpty())
        notify(QAccessible::SelectionRemove, deselected.first().topLeft());
}

void MailListView::updateRow(const QModelIndex& index)
{
    const QList<int> shown = shownColumns();
    if (!index.isValid() || shown.isEmpty())
        return;
    // A hidden column has an empty rectangle, so a shown one must supply the row's top and height.
    // The full viewport width is then repainted.
    const QRect cell = visualRect(index.siblingAtColumn(shown.first()));
    if (cell.isValid())
        viewport()->update(QRect(0, cell.top(), viewport()->width(), cell.height()));
}

void MailListView::notify(QAccessible::Event type, const QModelIndex& index)
{
    const int child = accessibleChild(index);
    if (child < 0)
        return;
    QAccessibleEvent event(this, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace KestrelApp
