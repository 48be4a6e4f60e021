// The row comparer of the message list and the sort of the rows.
#include "server_folders/ListViewItemComparer.h"

#include <QTreeWidget>

#include <tuple>

#include <gtest/gtest.h>

using namespace KestrelApp;

namespace {

// A nine-column list with one row per text, the text in the given column.
std::unique_ptr<QTreeWidget> listWith(int column, const QStringList& texts)
{
    auto list = std::make_unique<QTreeWidget>();
    list->setColumnCount(9);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QString& text : texts) {
        auto* row = new QTreeWidgetItem(list.get());
        row->setText(column, text);
        row->setText(2, text); // a second copy to follow the row
    }
    return list;
}

QStringList column(const QTreeWidget& list, int col)
{
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts << list.topLevelItem(i)->text(col);
    return texts;
}

} // namespace

TEST(ServerSort, ValuesOfSizeCells)
{
    using Kind = ListViewItemComparer::SizeKind;
    EXPECT_EQ(ListViewItemComparer::ValueOf(QStringLiteral("未録音"), Kind::Duration), 0);
    EXPECT_EQ(ListViewItemComparer::ValueOf(QStringLiteral("約12秒"), Kind::Duration), 12);
    EXPECT_EQ(ListViewItemComparer::ValueOf(QStringLiteral("3枚"), Kind::Pages), 3);
    EXPECT_EQ(ListViewItemComparer::ValueOf(QStringLiteral("1,023B"), Kind::Bytes), 1023);
    EXPECT_EQ(ListViewItemComparer::ValueOf(QStringLiteral("1KB"), Kind::Bytes), 1024);
    EXPECT_EQ(ListViewItemComparer::ValueOf(QStringLiteral("2MB"), Kind::Bytes), 2048000);
    EXPECT_EQ(ListViewItemComparer::ValueOf(QStringLiteral("1,234MB"), Kind::Bytes), 1234LL * 1024000);
    EXPECT_FALSE(ListViewItemComparer::ValueOf(QStringLiteral("3枚"), Kind::Duration));
    EXPECT_FALSE(ListViewItemComparer::ValueOf(QStringLiteral("約x秒"), Kind::Duration));
    EXPECT_FALSE(ListViewItemComparer::ValueOf(QString(), Kind::Bytes));
    EXPECT_FALSE(ListViewItemComparer::ValueOf(QStringLiteral("99999999999999999999MB"), Kind::Bytes));
}

TEST(ServerSort, DurationsAscendingPutUnrecordedFirst)
{
    auto list = listWith(
        8, {QStringLiteral("約12秒"), QStringLiteral("未録音"), QStringLiteral("約5秒"), QStringLiteral("約100秒")});
    ListViewItemComparer(8, true).SortRows(list.get());
    EXPECT_EQ(column(*list, 8), (QStringList{QStringLiteral("未録音"), QStringLiteral("約5秒"),
                                             QStringLiteral("約12秒"), QStringLiteral("約100秒")}));
    ListViewItemComparer(8, false).SortRows(list.get());
    EXPECT_EQ(column(*list, 8).first(), QStringLiteral("約100秒"));
    EXPECT_EQ(column(*list, 8).last(), QStringLiteral("未録音"));
}

TEST(ServerSort, SizesByBytesNotByText)
{
    auto list = listWith(8, {QStringLiteral("1KB"), QStringLiteral("1,023B"), QStringLiteral("999B"),
                             QStringLiteral("1,000B"), QStringLiteral("1MB"), QStringLiteral("999KB")});
    ListViewItemComparer(8, true).SortRows(list.get());
    EXPECT_EQ(column(*list, 8), (QStringList{QStringLiteral("999B"), QStringLiteral("1,000B"), QStringLiteral("1,023B"),
                                             QStringLiteral("1KB"), QStringLiteral("999KB"), QStringLiteral("1MB")}));
}

TEST(ServerSort, PagesAndMixedKinds)
{
    auto list = listWith(8, {QStringLiteral("10枚"), QStringLiteral("2枚"), QStringLiteral("1枚")});
    ListViewItemComparer(8, true).SortRows(list.get());
    EXPECT_EQ(column(*list, 8), (QStringList{QStringLiteral("1枚"), QStringLiteral("2枚"), QStringLiteral("10枚")}));

    // A cell of another kind than x's compares equal, whichever the direction.
    QTreeWidgetItem pages, seconds;
    pages.setText(8, QStringLiteral("3枚"));
    seconds.setText(8, QStringLiteral("約5秒"));
    EXPECT_EQ(ListViewItemComparer(8, true).Compare(&pages, &seconds), 0);
    EXPECT_EQ(ListViewItemComparer(8, false).Compare(&seconds, &pages), 0);
}

TEST(ServerSort, TextColumnsAndDirection)
{
    auto list = listWith(5, {QStringLiteral("2012/03/15 12:34:56"), QStringLiteral("2013/01/01 00:00:00"),
                             QStringLiteral("2012/03/15 09:00:00")});
    ListViewItemComparer(5, false).SortRows(list.get());
    EXPECT_EQ(column(*list, 5),
              (QStringList{QStringLiteral("2013/01/01 00:00:00"), QStringLiteral("2012/03/15 12:34:56"),
                           QStringLiteral("2012/03/15 09:00:00")}));

    const ListViewItemComparer byName(6, true);
    EXPECT_LT(byName.CompareTexts(QStringLiteral("abc"), QStringLiteral("abd")), 0);
    // Case-sensitive: differing only in case is not equal.
    EXPECT_NE(byName.CompareTexts(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_EQ(byName.CompareTexts(QStringLiteral("山田"), QStringLiteral("山田")), 0);

    const ListViewItemComparer byDefault;
    EXPECT_EQ(byDefault.col, 0);
}

TEST(ServerSort, SelectionAndCurrentRowSurviveTheSort)
{
    auto list = listWith(8, {QStringLiteral("3枚"), QStringLiteral("1枚"), QStringLiteral("2枚")});
    list->topLevelItem(0)->setSelected(true); // "3枚"
    list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    ListViewItemComparer(8, true).SortRows(list.get());
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(8), QStringLiteral("3枚"));
    EXPECT_EQ(list->currentItem()->text(8), QStringLiteral("3枚"));
    EXPECT_EQ(list->indexOfTopLevelItem(list->selectedItems().first()), 2);
}

namespace {

// A large list of rows whose column 6 repeats a few names in mixed case and script, and column 2 names the row.
std::unique_ptr<QTreeWidget> largeList(int rows)
{
    const QStringList names = {
        QStringLiteral("山田商店"), QStringLiteral("abc"),    QStringLiteral("ABC"), QStringLiteral("Ábc"),
        QStringLiteral("やまだ"),   QStringLiteral("ヤマダ"), QStringLiteral("b"),   QString(),
        QStringLiteral("10"),       QStringLiteral("9")};
    auto list = std::make_unique<QTreeWidget>();
    list->setColumnCount(9);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < rows; ++i) {
        auto* row = new QTreeWidgetItem;
        row->setText(2, QString::number(i));
        row->setText(6, names[(i * 7) % names.size()]);
        row->setText(8, QStringLiteral("%1枚").arg((i * 31) % 97));
        items.append(row);
    }
    list->addTopLevelItems(items);
    return list;
}

QStringList selectedIds(const QTreeWidget& list)
{
    QStringList ids;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (list.topLevelItem(i)->isSelected())
            ids << list.topLevelItem(i)->text(2);
    }
    return ids;
}

} // namespace

TEST(ServerSort, EveryRowOfALargeListStaysSelectedInTheNewOrder)
{
    auto list = largeList(10000);
    list->selectAll();
    ListViewItemComparer(6, true).SortRows(list.get());
    ASSERT_EQ(list->topLevelItemCount(), 10000);
    EXPECT_EQ(list->selectedItems().size(), 10000);
    EXPECT_EQ(selectedIds(*list).size(), 10000);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 10000);
    // The order changed, and the selection is one range again, not one per row.
    EXPECT_NE(list->topLevelItem(1)->text(2), QStringLiteral("1"));
    EXPECT_EQ(list->selectionModel()->selection().size(), 1);

    ListViewItemComparer(8, false).SortRows(list.get());
    EXPECT_EQ(list->selectedItems().size(), 10000);
    EXPECT_EQ(list->selectionModel()->selection().size(), 1);
}

TEST(ServerSort, ScatteredSelectionFollowsItsRows)
{
    auto list = largeList(3000);
    QStringList wanted;
    for (int i = 0; i < list->topLevelItemCount(); i += 3) {
        list->topLevelItem(i)->setSelected(true);
        wanted << list->topLevelItem(i)->text(2);
    }
    list->setCurrentItem(list->topLevelItem(5), 0, QItemSelectionModel::NoUpdate);
    ListViewItemComparer(6, false).SortRows(list.get());
    QStringList now = selectedIds(*list);
    EXPECT_NE(now, wanted); // in the new order
    now.sort();
    wanted.sort();
    EXPECT_EQ(now, wanted);
    EXPECT_EQ(list->selectedItems().size(), wanted.size());
    EXPECT_EQ(list->currentItem()->text(2), QStringLiteral("5"));
    EXPECT_FALSE(list->currentItem()->isSelected());
}

// The keys made once per sort order the rows exactly as comparing the cells pairwise does, equal rows keeping
// their order, in both directions and by the C and the Japanese language's rules.
TEST(ServerSort, SortKeysOrderAsTheCellComparison)
{
    const QLocale before;
    for (const auto& [language, col, ascending] :
         {std::tuple{QLocale::C, 6, true}, std::tuple{QLocale::C, 6, false}, std::tuple{QLocale::Japanese, 6, true},
          std::tuple{QLocale::Japanese, 6, false}, std::tuple{QLocale::Japanese, 8, true},
          std::tuple{QLocale::C, 8, false}}) {
        QLocale::setDefault(QLocale(language));
        {
            auto list = largeList(500);
            std::vector<QTreeWidgetItem*> expected;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                expected.push_back(list->topLevelItem(i));
            const ListViewItemComparer comparer(col, ascending);
            std::stable_sort(expected.begin(), expected.end(),
                             [&comparer](auto* a, auto* b) { return comparer.Compare(a, b) < 0; });
            comparer.SortRows(list.get());
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                ASSERT_EQ(list->topLevelItem(i), expected[static_cast<size_t>(i)]) << language << col << ascending << i;
        }
    }
    QLocale::setDefault(before);
}
