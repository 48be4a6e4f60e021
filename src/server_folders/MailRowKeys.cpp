/*
 * Turns selected rows into key texts and key texts back into rows by reading one column of the
 * top-level items, so a caller can hold strings while the list is refilled.
 */
#include "server_folders/MailRowKeys.h"

#include <QSet>
#include <QTreeWidget>

#include <algorithm>

namespace KestrelApp::MailRowKeys {

QStringList Selected(const QTreeWidget* list, int column)
{
    QList<QTreeWidgetItem*> rows = list->selectedItems();
    // selectedItems() promises no list order, so the rows are sorted by their position.
    std::sort(rows.begin(), rows.end(), [list](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return list->indexOfTopLevelItem(a) < list->indexOfTopLevelItem(b);
    });
    QStringList keys;
    keys.reserve(rows.size());
    for (const QTreeWidgetItem* row : std::as_const(rows))
        keys.append(row->text(column));
    return keys;
}

int Reselect(QTreeWidget* list, int column, const QStringList& keys)
{
    // Qt treats null and empty strings as equal, so the removal below takes out an empty key as
    // well.
    QSet<QString> wanted(keys.cbegin(), keys.cend());
    // A row without the key (a file name the parser gave no id) is never one of them.
    wanted.remove(QString());
    int selected = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        const bool keep = wanted.contains(row->text(column));
        row->setSelected(keep);
        // Rows are counted, not keys: if two rows carry the same wanted key, both are selected and
        // the result is 2.
        selected += keep ? 1 : 0;
    }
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
