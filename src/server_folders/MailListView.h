#pragma once

#include <QAccessible>
#include <QTreeWidget>

namespace KestrelApp {

// The message list. Its first columns carry the program's own data and are never shown, so a screen reader is given
// only the shown columns (MailListAccessible), and the focus and selection events name cells of that table rather
// than counting the hidden columns as the tree view's own events do.
class MailListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit MailListView(QWidget* parent = nullptr);

    // The shown columns (logical numbers) in the order they stand on screen.
    QList<int> shownColumns() const;
    // The accessible table's child for a cell: (row + 1) * shown columns + the cell's place among them. A cell of a
    // hidden column stands for its row's first shown cell. -1 when the index is no row of the list.
    int accessibleChild(const QModelIndex& index) const;

    using QTreeWidget::indexFromItem;
    using QTreeWidget::itemFromIndex;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void updateRow(const QModelIndex& index);
    void notify(QAccessible::Event type, const QModelIndex& index);
};

} // namespace KestrelApp
