#pragma once

#include <QStyledItemDelegate>

namespace KestrelApp {

// Draws the message list's cells with grid lines and keeps the size column right-aligned, whatever the code
// that fills the rows sets.
class MailListDelegate : public QStyledItemDelegate
{
public:
    explicit MailListDelegate(int rightAlignedColumn, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int m_rightAlignedColumn;
};

} // namespace KestrelApp
