#pragma once

#include <QList>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace KestrelApp::MailRowKeys {

// Rows of the message list do not outlive event processing: an adapter message or a refresh may refill the list
// while an operation waits for a transfer, a print job or a message box. An operation keeps a key of each row it
// works on (a message id, a file path) instead of the row, and finds the rows again by key when it goes on.

// The selected rows in list order, each row's place read once from the selection's ranges.
QList<QTreeWidgetItem*> SelectedRows(const QTreeWidget* list);

// The cells of the selected rows in the given column, in list order.
QStringList Selected(const QTreeWidget* list, int column);

// Selects exactly the rows whose cell in the column is one of the keys; a key whose row has gone is skipped.
// Answers how many rows are selected.
int Reselect(QTreeWidget* list, int column, const QStringList& keys);

// The first row whose cell in the column is the key, or nullptr when it has gone. Use it at once: the next event
// processing may free it.
QTreeWidgetItem* Find(const QTreeWidget* list, int column, const QString& key);

} // namespace KestrelApp::MailRowKeys
