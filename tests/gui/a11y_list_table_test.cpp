// The message list as a screen reader is given it: a table of the shown columns only, whose focus and selection
// events name those cells, and whose cells stay right while the list is refilled and sorted.

#include "Form1TestSupport.h"
#include "XSession.h"
#include "server_folders/ListViewItemComparer.h"

#include <QAccessible>
#include <QHeaderView>
#include <QProcess>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <vector>

using namespace KestrelApp;
using TesselaTest::Form1World;

namespace {

// The four shown texts of a message, in the order of the list's columns 5 to 8.
struct Row
{
    const char* date;
    const char* tel;
    const char* name;
    const char* size;
};

// Neither the dates nor the numbers are in order, so a sort has to move rows: by date descending,
// the third row comes first.
constexpr Row kRows[] = {
    {"2026/03/15 12:34:56", "0312345678", "受信", "3枚"},
    {"2026/01/02 08:00:00", "0698765432", "送信", "1枚"},
    {"2026/12/31 23:59:59", "0111111111", "受信", "12枚"},
};

// What a screen reader heard: the kind of each event and the role and text of the object it named.
struct Heard
{
    // Focus or SelectionAdd; listen() drops the other kinds.
    QAccessible::Event type;
    QAccessible::Role role;
    QString text;
};
// Global because Qt takes the update handler as a plain function pointer, which can carry no state
// of its own.
std::vector<Heard> g_heard;

// Keeps the focus and selection events of the message list alone; other widgets raise events too
// while the window is shown and activated.
void listen(QAccessibleEvent* event)
{
    if ((event->type() != QAccessible::Focus && event->type() != QAccessible::SelectionAdd) || !event->object() ||
        event->object()->objectName() != QLatin1String("MailListLV"))
        return;
    // The role and text are copied at once, since the interface may not outlive the event. An
    // event that names no object is kept with NoRole, so the test's check for a cell fails on it
    // instead of passing it over.
    QAccessibleInterface* named = event->accessibleInterface();
    g_heard.push_back({event->type(), named ? named->role() : QAccessible::NoRole,
                       named ? named->text(QAccessible::Name) : QString()});
}

// Each case gets a fresh main window with three rows. The list belongs to that window and the
// table interface to Qt's accessibility cache, so neither pointer is deleted here.
class AccessibleListTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = world.form->MailListLV;
        fill(kRows);
        table = QAccessible::queryAccessibleInterface(list);
        // A fatal failure in SetUp keeps the test body from running, so the cases use both
        // interfaces without checking them again.
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->tableInterface(), nullptr);
    }

    // Rows as the program writes them: its own data in the hidden columns, the shown texts after them.
    template <typename Rows> void fill(const Rows& rows)
    {
        for (const Row& row : rows) {
            // Building the item with the list as its parent appends it and hands it over to the
            // list.
            auto* item = new QTreeWidgetItem(list);
            item->setText(0, QStringLiteral("work"));
            item->setText(1, QStringLiteral("/path/") + QString::fromUtf8(row.tel));
            // The item is already in the list when it is counted, so the first row gets "1".
            // Column 3 is left empty.
            item->setText(2, QString::number(list->topLevelItemCount()));
            item->setText(4, QStringLiteral("0"));
            item->setText(5, QString::fromUtf8(row.date));
            item->setText(6, QString::fromUtf8(row.tel));
            item->setText(7, QString::fromUtf8(row.name));
            item->setText(8, QString::fromUtf8(row.size));
        }
    }

    QString cellText(int row, int column) const
    {
        // A missing cell reads "(none)", which sets it apart from a cell with an empty text.
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("(none)");
    }

    Form1World world;
    QTreeWidget* list = nullptr;
    QAccessibleInterface* table = nullptr;
};

TEST_F(AccessibleListTable, OnlyTheShownColumnsAreCellsAndHeaders)
{
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("メッセージの一覧"));
    QAccessibleTableInterface* grid = table->tableInterface();
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->rowCount(), 3);
    // The children are numbered line by line with the headers first: 0 to 3 are the headers, 4 to
    // 7 the first row, up to 15 for the last cell.
    EXPECT_EQ(table->childCount(), (3 + 1) * 4);
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        // The table's column 0 is the list's column 5, as the five before it are hidden.
        const QString header = list->headerItem()->text(column + 5);
        EXPECT_EQ(grid->columnDescription(column), header);
        QAccessibleInterface* headerCell = table->child(column);
        ASSERT_NE(headerCell, nullptr);
        EXPECT_EQ(headerCell->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(headerCell->text(QAccessible::Name), header);
    }
    // Fixed words as well: the loop above compares the table with the list's own header and would
    // pass with wrong texts in both.
    EXPECT_EQ(grid->columnDescription(0), QStringLiteral("日時"));
    EXPECT_EQ(grid->columnDescription(1), QStringLiteral("電話番号"));

    // Each cell: its text, its place among the children and as a table cell, its header and its table.
    for (int row = 0; row < 3; ++row) {
        const char* const texts[] = {kRows[row].date, kRows[row].tel, kRows[row].name, kRows[row].size};
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(testing::Message() << row << "," << column);
            QAccessibleInterface* cell = grid->cellAt(row, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(texts[column]));
            // The same pointer is wanted by either way in, by place or by child number. Row 1,
            // column 2 is child (1 + 1) * 4 + 2 = 10.
            EXPECT_EQ(table->child((row + 1) * 4 + column), cell) << "one interface for a cell";
            EXPECT_EQ(table->indexOfChild(cell), (row + 1) * 4 + column);
            EXPECT_EQ(cell->parent(), table);
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(place->rowIndex(), row);
            EXPECT_EQ(place->columnIndex(), column);
            EXPECT_EQ(place->table(), table);
            ASSERT_EQ(place->columnHeaderCells().size(), 1);
            EXPECT_EQ(place->columnHeaderCells().first(), table->child(column));
        }
    }
    // One past the last column, one past the last row, and a negative index each way: no cell,
    // rather than a neighbour's.
    for (const auto& [row, column] : {std::pair{0, 4}, {3, 0}, {-1, 0}, {0, -1}})
        EXPECT_EQ(grid->cellAt(row, column), nullptr) << row << "," << column;
    EXPECT_EQ(table->child((3 + 1) * 4), nullptr);

    // A column moved on screen moves among the table's columns too.
    list->header()->moveSection(list->header()->visualIndex(6), list->header()->visualIndex(5));
    // Only the order on screen changed. The items keep the number in column 6 and the date in
    // column 5, so the table has to go by the header's visual order.
    EXPECT_EQ(grid->columnDescription(0), QStringLiteral("電話番号"));
    EXPECT_EQ(cellText(0, 0), QString::fromUtf8(kRows[0].tel));
    EXPECT_EQ(cellText(0, 1), QString::fromUtf8(kRows[0].date));
}

TEST_F(AccessibleListTable, RowsAreSelectedAsTheListSelectsThem)
{
    QAccessibleTableInterface* grid = table->tableInterface();
    EXPECT_TRUE(grid->selectRow(2));
    EXPECT_TRUE(list->topLevelItem(2)->isSelected());
    EXPECT_TRUE(grid->selectRow(0)); // the list selects several rows
    // Row 2 was selected first, yet the rows are expected in list order.
    EXPECT_EQ(grid->selectedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(grid->selectedRowCount(), 2);
    EXPECT_TRUE(grid->isRowSelected(2));
    EXPECT_FALSE(grid->isRowSelected(1));
    // Two rows of four shown cells; the hidden columns do not count.
    EXPECT_EQ(grid->selectedCellCount(), 8);
    QStringList selected;
    for (QAccessibleInterface* cell : grid->selectedCells())
        selected << cell->text(QAccessible::Name);
    EXPECT_EQ(selected.first(), QString::fromUtf8(kRows[0].date));
    // The cells come row by row, so index 4 is the first cell of the second selected row.
    EXPECT_EQ(selected.at(4), QString::fromUtf8(kRows[2].date));
    EXPECT_TRUE(grid->cellAt(2, 3)->state().selected);
    EXPECT_TRUE(grid->cellAt(2, 3)->tableCellInterface()->isSelected());
    EXPECT_FALSE(grid->cellAt(1, 3)->state().selected);
    EXPECT_TRUE(grid->cellAt(1, 3)->state().selectable);
    // Selection goes by whole rows: no column counts as selected, and selectColumn below is
    // refused, as is row 3, which is past the end.
    EXPECT_FALSE(grid->isColumnSelected(0));

    EXPECT_TRUE(grid->unselectRow(2));
    EXPECT_FALSE(list->topLevelItem(2)->isSelected());
    EXPECT_EQ(grid->selectedRows(), (QList<int>{0}));
    EXPECT_FALSE(grid->selectRow(3));
    EXPECT_FALSE(grid->selectColumn(0));
}

// Item views send their events only while a screen reader listens, which the offscreen platform never reports: the
// case runs again in a child on an X server of its own, where the desktop's accessibility is switched on.
bool runsOnAccessibleDesktop(const char* testCase)
{
    // The variable marks the child process. False tells the case to run its body here; true means
    // it is finished in this process, either passed on to the child or failed.
    if (qEnvironmentVariableIsSet("TESSELA_TEST_ACCESSIBLE_DESKTOP")) {
        // The bridge to the accessibility bus switches itself on once it is connected.
        EXPECT_TRUE(TesselaTest::waitFor([] { return QAccessible::isActive(); }, 10000, 20));
        return false;
    }
    // A missing tool fails the case instead of skipping it, so the events cannot go untested
    // unnoticed.
    if (const QString tool = TesselaTest::XSession::missingTool(); !tool.isEmpty()) {
        ADD_FAILURE() << "needs " << tool.toStdString();
        return true;
    }
    TesselaTest::ScopedTestEnv env;
    env.set("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    env.set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", QStringLiteral("1"));
    env.set("QT_ACCESSIBILITY", QStringLiteral("1"));
    // Without this mark the child would start a child of its own, and so on. The child takes over
    // this process's environment, so the variables are set before it starts.
    env.set("TESSELA_TEST_ACCESSIBLE_DESKTOP", QStringLiteral("1"));
    TesselaTest::XSession x;
    if (!x.start(env)) {
        ADD_FAILURE() << "Xvfb with openbox did not start";
        return true;
    }
    // Declared after the session, so it is destroyed before the X server it draws on.
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AccessibleListTable.") + QLatin1String(testCase)});
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
        // Waiting again after the kill lets the process end, so that what it wrote can be read for
        // the failure message.
        child.kill();
        child.waitForFinished(5000);
    }
    const QString output = QString::fromUtf8(child.readAll());
    // The exit code alone is not enough: a filter that matches no test also ends with 0. The line
    // with one passed test shows that the case really ran.
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << output.toStdString();
    return true;
}

TEST_F(AccessibleListTable, FocusAndSelectionEventsNameTheShownCell)
{
    // The name must be this test's own, as it becomes the child's filter.
    if (runsOnAccessibleDesktop("FocusAndSelectionEventsNameTheShownCell"))
        return;
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(listen);
    // The list can take the keyboard focus only in an active window and while enabled, and the
    // focus event depends on it.
    world.showAndActivate();
    world.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.form.get()));
    list->setEnabled(true); // as after a login
    list->setFocus();
    ASSERT_TRUE(TesselaTest::waitFor([&] { return list->hasFocus(); }, 5000, 10));

    // Drops what was heard while the window and the list gained the focus; only the change of the
    // current row counts.
    g_heard.clear();
    list->setCurrentItem(list->topLevelItem(1));
    // Put back before the checks, so that an assertion that leaves the test early does not leave
    // listen() installed.
    QAccessible::installUpdateHandler(before);

    bool focus = false, selection = false;
    for (const Heard& heard : g_heard) {
        SCOPED_TRACE(testing::Message() << "event " << heard.type);
        EXPECT_EQ(heard.role, QAccessible::Cell);
        EXPECT_EQ(heard.text.toStdString(), kRows[1].date) << "not the first shown cell of the row";
        // How many events come and in which order is left open; at least one of each kind is
        // needed.
        focus |= heard.type == QAccessible::Focus;
        selection |= heard.type == QAccessible::SelectionAdd;
    }
    EXPECT_TRUE(focus);
    EXPECT_TRUE(selection);
    QAccessibleInterface* focused = table->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, table->tableInterface()->cellAt(1, 0));
    EXPECT_TRUE(focused->state().focused);
    // Only the row's first shown cell has the focus, though the whole row is current.
    EXPECT_FALSE(table->tableInterface()->cellAt(1, 1)->state().focused);
}

TEST_F(AccessibleListTable, CellsFollowTheirRowsThroughSortsAndRefills)
{
    QAccessibleTableInterface* grid = table->tableInterface();
    // A cell follows its row's item through a sort that keeps the items in the list.
    const QAccessible::Id third = QAccessible::uniqueId(grid->cellAt(2, 1));
    // By date descending, the row of 2026/12/31 goes from the third place to the first, so its
    // cell must now report row 0. The cell is looked up by its id, as an assistive program would
    // hold it.
    list->sortItems(5, Qt::DescendingOrder);
    QAccessibleInterface* followed = QAccessible::accessibleInterface(third);
    ASSERT_NE(followed, nullptr);
    ASSERT_TRUE(followed->isValid());
    EXPECT_EQ(followed->text(QAccessible::Name), QString::fromUtf8(kRows[2].tel));
    EXPECT_EQ(followed->tableCellInterface()->rowIndex(), 0);
    EXPECT_EQ(grid->cellAt(0, 1), followed);

    // The program's own sort takes the rows out and puts them back; the refill deletes them and makes new ones.
    const auto sortByTel = [&] { ListViewItemComparer(6, true).SortRows(list); };
    const auto refill = [&] {
        // clear() deletes the items, so every cell held from before has lost its row.
        list->clear();
        fill(std::vector<Row>{{"2027/02/02 02:02:02", "0222222222", "新", "5枚"},
                              {"2027/01/01 01:01:01", "0999999999", "新", "7枚"}});
    };
    const auto deleteFirst = [&] { delete list->topLevelItem(0); };
    // The cases build on each other and their order matters: three rows are sorted, then replaced
    // by two, of which the first is deleted, leaving 0999999999.
    const struct
    {
        const char* what;
        std::function<void()> change;
        int rows;
        QString firstTel;
    } cases[] = {
        {"program's sort", sortByTel, 3, QString::fromUtf8(kRows[2].tel)},
        {"refill", refill, 2, QStringLiteral("0222222222")},
        {"row deleted", deleteFirst, 1, QStringLiteral("0999999999")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QAccessible::Id> held;
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < 4; ++column)
                held.push_back(QAccessible::uniqueId(grid->cellAt(row, column)));
        // Row 0, column 1: the ids were gathered row by row, so this is the first row's number.
        const QAccessible::Id firstTelCell = held.at(1);
        // Kept only to compare addresses; the item may be deleted by the change and is not read
        // afterwards.
        const QTreeWidgetItem* firstItem = list->topLevelItem(0);

        c.change();

        // The sort by number keeps the same item on top, since 0111111111 is both the latest date
        // and the lowest number; its cell may then stay valid.
        if (!list->topLevelItemCount() || list->topLevelItem(0) != firstItem) {
            QAccessibleInterface* stale = QAccessible::accessibleInterface(firstTelCell);
            // Both outcomes are right: the id is no longer known, or its interface says that it is
            // invalid.
            EXPECT_TRUE(!stale || !stale->isValid()) << "the cell of a row gone is still valid";
        }
        ASSERT_EQ(grid->rowCount(), c.rows);
        EXPECT_EQ(table->childCount(), (c.rows + 1) * 4);
        EXPECT_EQ(cellText(0, 1), c.firstTel);
        for (int row = 0; row < c.rows; ++row)
            for (int column = 0; column < 4; ++column) {
                QAccessibleInterface* cell = grid->cellAt(row, column);
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->text(QAccessible::Name), list->topLevelItem(row)->text(column + 5));
                EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
                EXPECT_EQ(table->indexOfChild(cell), (row + 1) * 4 + column);
            }
        // Held interfaces of rows gone answer as invalid cells, never with a deleted row's data.
        for (const QAccessible::Id id : held)
            if (QAccessibleInterface* cell = QAccessible::accessibleInterface(id); cell && !cell->isValid()) {
                EXPECT_TRUE(cell->text(QAccessible::Name).isEmpty());
                // -1 as row and as child number, so that a stale cell cannot be taken for the one
                // now in its old place.
                EXPECT_EQ(cell->tableCellInterface()->rowIndex(), -1);
                EXPECT_EQ(table->indexOfChild(cell), -1);
            }
    }
}

} // namespace

namespace {

// What the list shows by its looks alone is said too: an unread (bold) row, the column it is sorted by and its
// order, and the folder it shows.
TEST_F(AccessibleListTable, UnreadRowsTheSortOrderAndTheFolderAreSaid)
{
    QFont bold = list->font();
    bold.setBold(true);
    for (int column = 0; column < list->columnCount(); ++column)
        list->topLevelItem(1)->setFont(column, bold);
    QAccessibleTableInterface* grid = table->tableInterface();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(grid->cellAt(row, column)->text(QAccessible::Description),
                      row == 1 ? QStringLiteral("未読") : QString())
                << row << "/" << column;

    for (const auto& [ascending, order] : {std::pair{true, "昇順で並べ替え"}, std::pair{false, "降順で並べ替え"}}) {
        ASSERT_TRUE(world.form->MailLVSort(6, ascending));
        EXPECT_EQ(table->child(0)->text(QAccessible::Description), QString()) << "not sorted by the date";
        EXPECT_EQ(table->child(1)->text(QAccessible::Description), QString::fromUtf8(order));
        // The name stays the header's own text.
        EXPECT_EQ(table->child(1)->text(QAccessible::Name), list->headerItem()->text(6));
    }
    // The bold row kept its mark through the sort.
    int unread = 0;
    for (int row = 0; row < 3; ++row)
        unread += grid->cellAt(row, 0)->text(QAccessible::Description) == QStringLiteral("未読");
    EXPECT_EQ(unread, 1);

    for (const auto& [choose, name] :
         {std::pair{&Form1::lblWaitSendFax_Click, "送信待ちFAXの一覧"},
          std::pair{&Form1::lblSendFax_Click, "送信FAXの一覧"}, std::pair{&Form1::lblMSRecvFax_Click, "受信FAXの一覧"},
          std::pair{&Form1::lblMessage_Click, "メッセージの一覧"}}) {
        (world.form.get()->*choose)();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name), QString::fromUtf8(name));
    }
}

} // namespace
