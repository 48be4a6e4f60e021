#include "dialogs/MailListDelegate.h"

#include <QPainter>

namespace KestrelApp {

MailListDelegate::MailListDelegate(int rightAlignedColumn, QObject* parent)
    : QStyledItemDelegate(parent), m_rightAlignedColumn(rightAlignedColumn)
{
}

void MailListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == m_rightAlignedColumn)
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

void MailListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(QColor(220, 220, 220));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

} // namespace KestrelApp
