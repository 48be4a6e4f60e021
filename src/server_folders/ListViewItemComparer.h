#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QCollator;
class QTreeWidget;
class QTreeWidgetItem;

namespace KestrelApp {

// Orders the rows of the message list by one column. Column 8 compares what the cells stand for (seconds,
// pages or bytes); every other column compares its texts by the user's language rules, case-sensitively.
class ListViewItemComparer
{
public:
    // What a cell of column 8 shows.
    enum class SizeKind {
        Duration, // "約" n "秒", or "未録音" (0)
        Pages,    // n "枚"
        Bytes,    // n "B", n "KB" or n "MB" (a megabyte being 1,024,000 bytes)
    };

    int col = 0;
    bool asc = true;

    ListViewItemComparer();
    ListViewItemComparer(int column, bool ascending);
    ~ListViewItemComparer();
    ListViewItemComparer(const ListViewItemComparer&) = delete;
    ListViewItemComparer& operator=(const ListViewItemComparer&) = delete;

    // Negative when x comes first, positive when y does, 0 when they are equal for this column.
    int Compare(const QTreeWidgetItem* x, const QTreeWidgetItem* y) const;
    // The same for two cells of the column.
    int CompareCells(const QString& x, const QString& y) const;
    int CompareTexts(const QString& x, const QString& y) const;

    // The kind of a column-8 cell, decided by its text alone.
    static SizeKind KindOf(const QString& cell);
    // The cell's value read as the given kind; nothing when it is not of that kind or no number. Thousands
    // separators are ignored.
    static std::optional<qint64> ValueOf(const QString& cell, SizeKind kind);

    // Sorts the list's rows with this comparer; equal rows keep their order. The selected rows and the current
    // row stay what they were.
    void SortRows(QTreeWidget* list) const;

private:
    std::unique_ptr<QCollator> m_collator;
};

} // namespace KestrelApp
