/*
 * Presents the message list to screen readers as a flat table made of its shown columns. A factory
 * gives the list widget a table interface, which creates header and row cells when asked,
 * registers them with QAccessible and remembers their ids. A cell holds an item and a logical
 * column and works out its place anew on each call, so sorting needs no update. Removal takes two
 * steps tied to model signals: cells drop their item pointers while the rows still exist, and
 * invalid cells are deleted afterwards. Child numbers must agree with the view's
 * accessibleChild(), which the focus state relies on.
 */
#include "server_folders/MailListAccessible.h"

#include "server_folders/MailListView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>

namespace KestrelApp {

// The mark counts only at the very end of the header; a header without one, or an empty one, gives
// an empty string.
QString MailListSortOrder(const QString& header)
{
    if (header.endsWith(QStringLiteral("△")))
        return QStringLiteral("昇順で並べ替え");
    if (header.endsWith(QStringLiteral("▽")))
        return QStringLiteral("降順で並べ替え");
    return {};
}

namespace {

// A header cell (one shown column) or a cell of a row. A row's cell follows its item, not a row number: the list is
// refilled and re-sorted while a screen reader holds its cells. When the item leaves the list the cell is detached
// (invalid) and deleted at the next change of the model.
class ListCell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    // A header cell is made with a null item and stays invalid until makeHeader() is called,
    // because isValid() wants one or the other.
    ListCell(MailListView* view, QTreeWidgetItem* item, int column) : m_view(view), m_item(item), m_column(column) {}

    // Must run before the item is freed. The methods that read the item check isValid() first, so
    // a detached cell answers with empty values instead of reaching freed memory.
    void detach() { m_item = nullptr; }
    bool isHeader() const { return m_header; }
    void makeHeader() { m_header = true; }
    QTreeWidgetItem* item() const { return m_item; }

    bool isValid() const override
    {
        // The view pointer clears itself when the view is destroyed, but the item pointer does not
        // and depends on detach(). Hiding a column also makes its cells invalid, and purge() then
        // drops them.
        return m_view && (m_header || m_item) && m_view->shownColumns().contains(m_column);
    }
    // No QObject stands behind a cell, so the table finds it again by its accessible id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        const QAccessibleInterface* table = parent();
        return table ? table->window() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        // This gives the interface cached for the view, which is the table itself; indexOfChild()
        // compares against that pointer.
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        // A header "日時△" has the whole text as its name and "昇順で並べ替え" as its description; a bold
        // row cell keeps its plain text as name and is described as "未読".
        if (t == QAccessible::Description)
            return m_header ? MailListSortOrder(headerText()) : unreadMark();
        if (t != QAccessible::Name)
            return {};
        if (m_header)
            return headerText();
        return m_item->text(m_column);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        if (m_header) {
            const QHeaderView* head = m_view->header();
            // The section position already takes horizontal scrolling into account, so only the
            // step from viewport to screen is left.
            const QPoint topLeft = head->viewport()->mapToGlobal(QPoint(head->sectionViewportPosition(m_column), 0));
            return {topLeft, QSize(head->sectionSize(m_column), head->viewport()->height())};
        }
        // The rectangle is in viewport coordinates; mapping it through the view itself would be
        // off by the frame and the header.
        const QRect cell = m_view->visualRect(index());
        return {m_view->viewport()->mapToGlobal(cell.topLeft()), cell.size()};
    }

    QAccessible::Role role() const override { return m_header ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QWidget* area = m_header ? m_view->header()->viewport() : m_view->viewport();
        const QRect onScreen(area->mapToGlobal(QPoint(0, 0)), area->size());
        // A cell that is partly in view still counts as on screen.
        if (!area->isVisible() || !onScreen.intersects(rect())) {
            state.invisible = true;
            state.offscreen = true;
        }
        // Headers can be neither selected nor focused, and the code below needs a row.
        if (m_header)
            return state;
        state.selectable = m_view->selectionMode() != QAbstractItemView::NoSelection;
        state.selected = isSelected();
        state.focusable = true;
        // Compares child numbers, not model indexes, because the current index may lie in a hidden
        // column, which stands for the first shown cell of its row. With 4 shown columns, row 2
        // and place 1 make (2 + 1) * 4 + 1 = 13.
        state.focused = m_view->hasFocus() && m_view->accessibleChild(m_view->currentIndex()) ==
                                                  (rowIndex() + 1) * m_view->shownColumns().size() + columnIndex();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast moves the pointer to the second base class; a plain "this" turned into void*
        // would point at the wrong one. A header is left out because it has no row.
        if (type == QAccessible::TableCellInterface && !m_header)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return isValid() && !m_header && m_view->selectionModel()->isSelected(index()); }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QAccessibleInterface* table = parent();
        // The header cells are the table's first children, so a column's place among the shown
        // ones is also its header's child index.
        QAccessibleInterface* header = table && isValid() ? table->child(columnIndex()) : nullptr;
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override
    {
        // This is the place among the shown columns, not the logical number: with columns 5, 6, 7
        // and 8 shown in that order, logical column 6 gives 1. A hidden column gives -1.
        return m_view ? static_cast<int>(m_view->shownColumns().indexOf(m_column)) : -1;
    }
    int rowIndex() const override { return isValid() && !m_header ? index().row() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // Needs a live view and item, so callers test isValid() first. Looking the index up each time
    // keeps it right after a sort.
    QModelIndex index() const { return m_view->indexFromItem(m_item, m_column); }
    QString headerText() const { return m_view->model()->headerData(m_column, Qt::Horizontal).toString(); }
    // An unread row is shown in bold, which a screen reader cannot hear.
    QString unreadMark() const { return m_item->font(m_column).bold() ? QStringLiteral("未読") : QString(); }

    QPointer<MailListView> m_view;
    // Not owned; the list may free it, and rowsAboutToBeRemoved or modelAboutToBeReset leads to
    // detach() before that.
    QTreeWidgetItem* m_item;
    // Logical number, which stays the same when the user moves columns.
    int m_column;
    bool m_header = false;
};

// The list as a table of its shown columns. It is a flat list (no row has rows below it), so it is a table, not a
// tree. Children: the header cells 0..V-1, then the cell of row r and shown column c at (r + 1) * V + c.
class MailListTable : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit MailListTable(MailListView* view) : QAccessibleWidget(view, QAccessible::Table)
    {
        const QAbstractItemModel* model = view->model();
        // The "about to" signals come while topLevelItem() still finds the leaving rows; purging
        // waits for the later signals. The handlers capture this table while their context is the
        // view, so the connections are kept for the destructor to cut.
        m_connections = {
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, view,
                             [this](const QModelIndex& parent, int first, int last) {
                                 // A valid parent means rows below another row, which have no
                                 // cells here.
                                 if (!parent.isValid())
                                     detachRows(first, last);
                             }),
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, view,
                             [this] { detachRows(0, std::numeric_limits<int>::max()); }),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, [this] { purge(); }),
            QObject::connect(model, &QAbstractItemModel::columnsRemoved, view, [this] { purge(); }),
            QObject::connect(model, &QAbstractItemModel::modelReset, view, [this] { purge(); }),
        };
    }

    // Connections go first, so that no later signal of the model reaches a destroyed table. The
    // cells are registered under their own ids and would otherwise remain in the accessible cache.
    ~MailListTable() override
    {
        for (const QMetaObject::Connection& connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        for (const QAccessible::Id id : std::as_const(m_headers))
            QAccessible::deleteAccessibleInterface(id);
    }

    // QAccessibleInterface
    int childCount() const override
    {
        const int columns = columnCount();
        // The extra row is the header: 3 rows with 4 shown columns give 16 children. With every
        // column hidden there are none, not even headers.
        return columns ? (rowCount() + 1) * columns : 0;
    }
    QAccessibleInterface* child(int index) const override
    {
        const QList<int> shown = list()->shownColumns();
        if (index < 0 || shown.isEmpty())
            return nullptr;
        // Undoes the child numbering: with 4 shown columns, child 13 is 13 / 4 - 1 = row 2 and 13
        // % 4 = place 1, while child 3 gives row -1, the header. The empty check above prevents a
        // division by zero.
        const int row = index / static_cast<int>(shown.size()) - 1;
        const int column = shown.at(index % shown.size());
        if (row < 0)
            return headerCell(column);
        return row < rowCount() ? cell(list()->topLevelItem(row), column) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* cell = dynamic_cast<const ListCell*>(child);
        // Interfaces of other kinds, invalid cells and cells of another table have no number here.
        if (!cell || !cell->isValid() || cell->parent() != this)
            return -1;
        return (cell->isHeader() ? 0 : (cell->rowIndex() + 1) * columnCount()) + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const MailListView* view = list();
        const QPoint global(x, y);
        const QHeaderView* head = view->header();
        // The header is tested first, as it is not part of the list's viewport. To the right of
        // the last section the logical index is -1, for which headerCell() gives null.
        if (!head->isHidden() && head->rect().contains(head->mapFromGlobal(global)))
            return headerCell(head->logicalIndexAt(head->viewport()->mapFromGlobal(global)));
        const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(global));
        return index.isValid() && !index.parent().isValid() ? cell(view->itemFromIndex(index), index.column())
                                                            : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const MailListView* view = list();
        // Without a current row accessibleChild() gives -1, and child() turns that into null.
        return view->hasFocus() ? child(view->accessibleChild(view->currentIndex())) : nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        const QList<int> shown = list()->shownColumns();
        if (row < 0 || row >= rowCount() || column < 0 || column >= shown.size())
            return nullptr;
        // The caller's column is a place among the shown columns, so it is translated to the
        // logical number before the lookup.
        return cell(list()->topLevelItem(row), shown.at(column));
    }
    int selectedCellCount() const override { return static_cast<int>(selectedShownCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : selectedShownCells())
            cells.append(cell(list()->itemFromIndex(index), index.column()));
        return cells;
    }
    QString columnDescription(int column) const override
    {
        const QList<int> shown = list()->shownColumns();
        return column >= 0 && column < shown.size()
                   ? list()->model()->headerData(shown.at(column), Qt::Horizontal).toString()
                   : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return static_cast<int>(selectedColumns().size()); }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override { return static_cast<int>(list()->shownColumns().size()); }
    int rowCount() const override { return list()->topLevelItemCount(); }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        for (int column = 0; column < columnCount(); ++column)
            if (isColumnSelected(column))
                columns.append(column);
        return columns;
    }
    QList<int> selectedRows() const override
    {
        // The selection lists single cells, so a row turns up once per selected cell; the set
        // keeps it once before the whole row is tested.
        QSet<int> touched;
        for (const QModelIndex& index : list()->selectionModel()->selectedIndexes())
            if (!index.parent().isValid())
                touched.insert(index.row());
        QList<int> rows;
        for (const int row : std::as_const(touched))
            if (isRowSelected(row))
                rows.append(row);
        // A QSet has no fixed order, so the row numbers are sorted for the caller.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        const QList<int> shown = list()->shownColumns();
        return column >= 0 && column < shown.size() && rowCount() > 0 &&
               list()->selectionModel()->isColumnSelected(shown.at(column), list()->rootIndex());
    }
    bool isRowSelected(int row) const override
    {
        const QList<int> shown = list()->shownColumns();
        // The test for no shown columns matters: all_of over an empty range is true and would
        // report every row as selected.
        if (row < 0 || row >= rowCount() || shown.isEmpty())
            return false;
        const QItemSelectionModel* selection = list()->selectionModel();
        // Hidden columns are not asked, so a row counts as selected once all its shown cells are.
        return std::all_of(shown.begin(), shown.end(),
                           [&](int column) { return selection->isSelected(list()->model()->index(row, column)); });
    }
    bool selectRow(int row) override
    {
        MailListView* view = list();
        if (row < 0 || row >= rowCount() || view->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        // The selection model does not apply the view's selection mode, so in single mode the old
        // row must be cleared here or two rows would be selected.
        if (view->selectionMode() == QAbstractItemView::SingleSelection)
            view->clearSelection();
        // Column 0 serves just to name the row; the Rows flag widens the selection to all its
        // columns.
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectRow(int row) override
    {
        MailListView* view = list();
        if (row < 0 || row >= rowCount() || view->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    // The list selects messages, whole rows; a column is no choice of its own.
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Besides removed rows, this drops the cells of columns hidden since the last purge.
    void modelChange(QAccessibleTableModelChangeEvent*) override { purge(); }

private:
    // The constructor takes nothing but a MailListView, so the cast holds.
    MailListView* list() const { return static_cast<MailListView*>(widget()); }

    // The selected cells of shown columns, by row and then in the order the columns stand.
    QList<QModelIndex> selectedShownCells() const
    {
        const QList<int> shown = list()->shownColumns();
        QList<QModelIndex> cells;
        for (const QModelIndex& index : list()->selectionModel()->selectedIndexes())
            if (!index.parent().isValid() && shown.contains(index.column()))
                cells.append(index);
        // Sorts by place on screen, not by logical number: if column 7 stands before column 5, the
        // cell of column 7 comes first within its row.
        std::sort(cells.begin(), cells.end(), [&](const QModelIndex& a, const QModelIndex& b) {
            return std::pair(a.row(), shown.indexOf(a.column())) < std::pair(b.row(), shown.indexOf(b.column()));
        });
        return cells;
    }

    // The interface of a row's cell, made when it is first asked for and kept in the accessible cache.
    QAccessibleInterface* cell(QTreeWidgetItem* item, int column) const
    {
        if (!item)
            return nullptr;
        return cached(m_cells, std::pair(item, column), [&] { return new ListCell(list(), item, column); });
    }
    QAccessibleInterface* headerCell(int column) const
    {
        if (column < 0)
            return nullptr;
        // The cell must become a header inside this function, since cached() checks validity
        // straight after it and would delete a cell with neither item nor header mark.
        return cached(m_headers, column, [&] {
            auto* header = new ListCell(list(), nullptr, column);
            header->makeHeader();
            return header;
        });
    }
    // Answers the interface kept under the key, or makes and registers a new one. Registration
    // hands ownership to QAccessible, and the hash keeps just the id. Null means the key names no
    // valid cell now, such as one in a hidden column.
    template <typename Key, typename Make>
    static QAccessibleInterface* cached(QHash<Key, QAccessible::Id>& cache, const Key& key, Make make)
    {
        if (const auto found = cache.constFind(key); found != cache.cend()) {
            QAccessibleInterface* known = QAccessible::accessibleInterface(*found);
            if (known && known->isValid())
                return known;
            // A detached cell whose item's memory came back to a new row: that row gets a cell of its own.
            QAccessible::deleteAccessibleInterface(*found);
            // The id has to be read before this, as removing the entry ends the iterator.
            cache.remove(key);
        }
        ListCell* made = make();
        // Not registered yet, so a plain delete is right here; a registered cell must go through
        // deleteAccessibleInterface().
        if (!made->isValid()) {
            delete made;
            return nullptr;
        }
        cache.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // The rows leave the list (taken out or deleted): their cells may no longer reach their items.
    void detachRows(int first, int last)
    {
        QSet<const QTreeWidgetItem*> leaving;
        // Clips the largest int that a reset passes: with 10 rows the end is 9, and with an empty
        // list it is -1, so the loop does not run.
        const int end = std::min(last, rowCount() - 1);
        for (int row = std::max(first, 0); row <= end; ++row)
            leaving.insert(list()->topLevelItem(row));
        for (const QAccessible::Id id : std::as_const(m_cells)) {
            // The ids in m_cells come from cached(), which registers nothing but ListCell objects,
            // so the cast holds.
            auto* cell = static_cast<ListCell*>(QAccessible::accessibleInterface(id));
            if (cell && leaving.contains(cell->item()))
                cell->detach();
        }
    }

    // Deletes the interfaces that no longer stand for a cell.
    void purge()
    {
        // Headers are checked as well, because a hidden or removed column leaves its header
        // invalid.
        purge(m_cells);
        purge(m_headers);
    }
    template <typename Key> static void purge(QHash<Key, QAccessible::Id>& cache)
    {
        for (auto it = cache.begin(); it != cache.end();) {
            const QAccessibleInterface* known = QAccessible::accessibleInterface(*it);
            if (known && known->isValid()) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(*it);
            // erase() gives the next entry, so the loop moves on without a step of its own.
            it = cache.erase(it);
        }
    }

    // Mutable because const lookups such as child() fill it. The item pointer in the key is
    // compared and never followed, and it may be stale until the next purge.
    mutable QHash<std::pair<QTreeWidgetItem*, int>, QAccessible::Id> m_cells;
    // Keyed by logical column, so a header keeps its interface when its column is moved.
    mutable QHash<int, QAccessible::Id> m_headers;
    QList<QMetaObject::Connection> m_connections;
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    // The meta-object name includes the namespace, so a bare "MailListView" would not match. For
    // other classes the null result lets Qt ask its next factory.
    if (className == QLatin1String(MailListView::staticMetaObject.className()) && object && object->isWidgetType())
        return new MailListTable(static_cast<MailListView*>(object));
    return nullptr;
}

} // namespace

void InstallMailListAccessible()
{
    // The initialiser of a local static runs once, however often a list calls this.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace KestrelApp
