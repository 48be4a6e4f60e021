#pragma once

#include <QFont>
#include <QStyledItemDelegate>

namespace KestrelApp {

// Draws the message list's cells with grid lines and keeps the size column right-aligned, whatever the code
// that fills the rows sets. A row is tall enough for Japanese text whatever its own cells hold: the list sizes
// every row like its first, and the Japanese glyphs come from a fallback font taller than the list's own.
class MailListDelegate : public QStyledItemDelegate
{
public:
    explicit MailListDelegate(int rightAlignedColumn, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int japaneseLineHeight(const QFont& font) const;

    int m_rightAlignedColumn;
    mutable QFont m_measuredFont;
    mutable int m_measuredHeight = -1;
};

} // namespace KestrelApp
