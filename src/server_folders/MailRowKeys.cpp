#include "server_folders/MailRowKeys.h"

#include <QItemSelection>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace KestrelApp::MailRowKeys {

QList<QTreeWidgetItem*> SelectedRows(const QTreeWidget* list)
{
    // A row counts when any of its cells is in a range, as for the item's own selected state.
    const int count = list->topLevelItemCount();
    std::vector<char> marks(static_cast<size_t>(count), 0);
    int marked = 0;
    for (const QItemSelectionRange& range : list->selectionModel()->selection()) {
        if (range.parent().isValid())
            continue;
        for (int row = std::max(0, range.top()); row <= range.bottom() && row < count; ++row) {
            marked += marks[static_cast<size_t>(row)] ? 0 : 1;
            marks[static_cast<size_t>(row)] = 1;
        }
    }
    QList<QTreeWidgetItem*> rows;
    rows.reserve(marked);
    for (int row = 0; row < count; ++row) {
        if (marks[static_cast<size_t>(row)])
            rows.append(list->topLevelItem(row));
    }
    return rows;
}

QStringList Selected(const QTreeWidget* list, int column)
{
    const QList<QTreeWidgetItem*> rows = SelectedRows(list);
    QStringList keys;
    keys.reserve(rows.size());
    for (const QTreeWidgetItem* row : std::as_const(rows))
        keys.append(row->text(column));
    return keys;
}

int Reselect(QTreeWidget* list, int column, const QStringList& keys)
{
    QSet<QString> wanted(keys.cbegin(), keys.cend());
    // A row without the key (a file name the parser gave no id) is never one of them.
    wanted.remove(QString());
    // One range per run of wanted rows, given to the view at once: selecting row by row merges each row into
    // every range already there.
    QItemSelection selection;
    const QAbstractItemModel* model = list->model();
    const int lastColumn = std::max(0, list->columnCount() - 1);
    const int count = list->topLevelItemCount();
    int selected = 0;
    for (int at = 0; at < count;) {
        if (!wanted.contains(list->topLevelItem(at)->text(column))) {
            ++at;
            continue;
        }
        const int first = at;
        while (at < count && wanted.contains(list->topLevelItem(at)->text(column)))
            ++at;
        selected += at - first;
        selection.append(QItemSelectionRange(model->index(first, 0), model->index(at - 1, lastColumn)));
    }
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return selected;
}

QTreeWidgetItem* Find(const QTreeWidget* list, int column, const QString& key)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(column) == key)
            return list->topLevelItem(i);
    }
    return nullptr;
}

} // namespace KestrelApp::MailRowKeys
