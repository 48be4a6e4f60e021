#include "server_folders/ListViewItemComparer.h"

#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace KestrelApp {

int ListViewItemComparer::Compare(const QTreeWidgetItem* x, const QTreeWidgetItem* y) const
{
    return CompareCells(x ? x->text(col) : QString(), y ? y->text(col) : QString());
}

void ListViewItemComparer::SortRows(QTreeWidget* list) const
{
    if (!list)
        return;
    QTreeWidgetItem* current = list->currentItem();
    // The selection lives in the view: read it before the rows leave it.
    std::vector<std::pair<QTreeWidgetItem*, bool>> order;
    order.reserve(static_cast<size_t>(list->topLevelItemCount()));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        order.emplace_back(list->topLevelItem(i), list->topLevelItem(i)->isSelected());
    const QSignalBlocker blocker(list);
    QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    // Stable merge sort: an ordering that is not strict (rows of mixed kinds compare equal) can never lead
    // it out of the range.
    std::stable_sort(order.begin(), order.end(),
                     [this](const auto& a, const auto& b) { return Compare(a.first, b.first) < 0; });
    rows.clear();
    for (const auto& entry : order)
        rows.append(entry.first);
    list->addTopLevelItems(rows);
    if (current)
        list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (const auto& entry : order)
        entry.first->setSelected(entry.second);
}

} // namespace KestrelApp
