#include "server_folders/ListViewItemComparer.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QItemSelection>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>
#include <variant>
#include <vector>

namespace KestrelApp {

namespace {

constexpr int kSizeColumn = 8;

struct SizeKey
{
    ListViewItemComparer::SizeKind kind;
    std::optional<qint64> value;
};

int sign(qint64 difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// Rows marked in any range of the selection (a row counts when any of its cells is selected).
std::vector<char> selectedMarks(const QTreeWidget* list, int count)
{
    std::vector<char> marks(static_cast<size_t>(count), 0);
    for (const QItemSelectionRange& range : list->selectionModel()->selection()) {
        if (range.parent().isValid())
            continue;
        for (int row = std::max(0, range.top()); row <= range.bottom() && row < count; ++row)
            marks[static_cast<size_t>(row)] = 1;
    }
    return marks;
}

} // namespace

int ListViewItemComparer::Compare(const QTreeWidgetItem* x, const QTreeWidgetItem* y) const
{
    return CompareCells(x ? x->text(col) : QString(), y ? y->text(col) : QString());
}

void ListViewItemComparer::SortRows(QTreeWidget* list) const
{
    if (!list)
        return;
    const int count = list->topLevelItemCount();
    QTreeWidgetItem* current = list->currentItem();
    // The selection lives in the view: read it before the rows leave it.
    const std::vector<char> selected = selectedMarks(list, count);

    // Each cell is read and turned into its key once; the comparisons of the sort only compare keys. The keys
    // order exactly as CompareCells orders the texts.
    std::variant<std::vector<SizeKey>, std::vector<QCollatorSortKey>, std::vector<QString>> keys;
    const bool plainTexts = m_collator->locale().language() == QLocale::C;
    if (col == kSizeColumn) {
        std::vector<SizeKey> sizes;
        sizes.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const QString cell = list->topLevelItem(i)->text(col);
            const SizeKind kind = KindOf(cell);
            sizes.push_back({kind, ValueOf(cell, kind)});
        }
        keys = std::move(sizes);
    } else if (plainTexts) {
        // The C locale's collator compares the UTF-16 code units, as QString does.
        std::vector<QString> texts;
        texts.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            texts.push_back(list->topLevelItem(i)->text(col));
        keys = std::move(texts);
    } else {
        std::vector<QCollatorSortKey> collated;
        collated.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            collated.push_back(m_collator->sortKey(list->topLevelItem(i)->text(col)));
        keys = std::move(collated);
    }
    const auto compareKeys = [&keys](int a, int b) -> int {
        const auto x = static_cast<size_t>(a);
        const auto y = static_cast<size_t>(b);
        if (const auto* sizes = std::get_if<std::vector<SizeKey>>(&keys)) {
            // Rows of different kinds, or without a number, are equal.
            const SizeKey& kx = (*sizes)[x];
            const SizeKey& ky = (*sizes)[y];
            return kx.kind == ky.kind && kx.value && ky.value ? sign(*kx.value - *ky.value) : 0;
        }
        if (const auto* texts = std::get_if<std::vector<QString>>(&keys)) {
            const int result = QString::compare((*texts)[x], (*texts)[y], Qt::CaseSensitive);
            return result < 0 ? -1 : (result > 0 ? 1 : 0);
        }
        const int result =
            std::get<std::vector<QCollatorSortKey>>(keys)[x].compare(std::get<std::vector<QCollatorSortKey>>(keys)[y]);
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    };
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Stable merge sort: an ordering that is not strict (rows of mixed kinds compare equal) can never lead
    // it out of the range.
    std::stable_sort(order.begin(), order.end(), [this, &compareKeys](int a, int b) {
        const int result = compareKeys(a, b);
        return (asc ? result : -result) < 0;
    });

    const QSignalBlocker blocker(list);
    const QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(count);
    for (int index : order)
        sorted.append(rows[index]);
    list->addTopLevelItems(sorted);
    if (current)
        list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);

    // One range per run of selected rows in the new order, given to the view at once: selecting row by row
    // merges each row into every range already there.
    QItemSelection restored;
    const QAbstractItemModel* model = list->model();
    const int lastColumn = std::max(0, list->columnCount() - 1);
    for (int at = 0; at < count;) {
        if (!selected[static_cast<size_t>(order[static_cast<size_t>(at)])]) {
            ++at;
            continue;
        }
        const int first = at;
        while (at < count && selected[static_cast<size_t>(order[static_cast<size_t>(at)])])
            ++at;
        restored.append(QItemSelectionRange(model->index(first, 0), model->index(at - 1, lastColumn)));
    }
    if (!restored.isEmpty())
        list->selectionModel()->select(restored, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace KestrelApp
