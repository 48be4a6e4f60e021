// The row comparer of the message list and the sort of the rows.
#include "server_folders/ListViewItemComparer.h"

#include <QTreeWidget>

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
