/*
 * Decides which of two message list cells comes first. CompareCells sends cells of column 8
 * through KindOf and ValueOf, which turn display text into a number, and passes other cells to the
 * collator set up in the constructor. Ascending or descending is applied last, to the finished
 * result. The sorting of whole rows uses the same two static methods to build its keys, so a
 * change to them alters both paths.
 */
#include "server_folders/ListViewItemComparer.h"

#include <QCollator>

#include <algorithm>
#include <limits>
#include <vector>

namespace KestrelApp {

namespace {

constexpr int kSizeColumn = 8;
constexpr qint64 kKiloByte = 1024;
// 1000 times kKiloByte, so "1MB" equals "1000KB" and comes after "999KB" (1,022,976).
constexpr qint64 kMegaByte = 1024000;

// "1,234" gives 1234. Empty text, a fraction such as "1.5" or a value beyond 64 bits gives
// nothing.
std::optional<qint64> number(QString digits)
{
    digits.remove(QLatin1Char(','));
    digits = digits.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int sign(qint64 difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

} // namespace

ListViewItemComparer::ListViewItemComparer() : ListViewItemComparer(0, true) {}

ListViewItemComparer::ListViewItemComparer(int column, bool ascending)
    : col(column), asc(ascending), m_collator(std::make_unique<QCollator>())
{
    m_collator->setCaseSensitivity(Qt::CaseSensitive);
    // Digits compare as characters, so "10" comes before "9".
    m_collator->setNumericMode(false);
}

ListViewItemComparer::~ListViewItemComparer() = default;

ListViewItemComparer::SizeKind ListViewItemComparer::KindOf(const QString& cell)
{
    const QString text = cell.trimmed();
    if (text == QStringLiteral("未録音") || text.endsWith(QStringLiteral("秒")))
        return SizeKind::Duration;
    if (text.endsWith(QStringLiteral("枚")))
        return SizeKind::Pages;
    // Bytes is also the fallback for empty or unknown text, for which ValueOf then finds no
    // number.
    return SizeKind::Bytes;
}

std::optional<qint64> ListViewItemComparer::ValueOf(const QString& cell, SizeKind kind)
{
    const QString text = cell.trimmed();
    if (KindOf(text) != kind)
        return std::nullopt;
    switch (kind) {
    case SizeKind::Duration:
        if (text == QStringLiteral("未録音"))
            return 0;
        if (!text.startsWith(QStringLiteral("約")))
            return number(text.chopped(1));
        // "約30秒" loses its first and last characters and gives 30.
        return number(text.mid(1).chopped(1));
    case SizeKind::Pages:
        return number(text.chopped(1));
    case SizeKind::Bytes: {
        const auto scaled = [&text](int suffixLength, qint64 factor) -> std::optional<qint64> {
            const auto value = number(text.chopped(suffixLength));
            // The limits are divided beforehand because an overflowing signed multiplication is
            // undefined.
            if (!value || *value > std::numeric_limits<qint64>::max() / factor ||
                *value < std::numeric_limits<qint64>::min() / factor)
                return std::nullopt;
            return *value * factor;
        };
        // The longer suffixes are tested first: "5KB" also ends in B, and cutting only that would
        // leave "5K", which is no number.
        if (text.endsWith(QStringLiteral("MB"), Qt::CaseInsensitive))
            return scaled(2, kMegaByte);
        if (text.endsWith(QStringLiteral("KB"), Qt::CaseInsensitive))
            return scaled(2, kKiloByte);
        if (text.endsWith(QLatin1Char('B'), Qt::CaseInsensitive))
            return scaled(1, 1);
        return number(text);
    }
    }
    return std::nullopt;
}

int ListViewItemComparer::CompareTexts(const QString& x, const QString& y) const
{
    const int result = m_collator->compare(x, y);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int ListViewItemComparer::CompareCells(const QString& x, const QString& y) const
{
    int result = 0;
    if (col == kSizeColumn) {
        // The kind of x decides; a y of another kind, or a cell without a number, makes the rows equal.
        const SizeKind kind = KindOf(x);
        const auto valueX = ValueOf(x, kind);
        const auto valueY = ValueOf(y, kind);
        if (valueX && valueY)
            result = sign(*valueX - *valueY);
    } else {
        result = CompareTexts(x, y);
    }
    // Equal rows stay equal in both directions.
    return asc ? result : -result;
}

} // namespace KestrelApp
