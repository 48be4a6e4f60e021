/*
 * Adjusts the standard item drawing at three points: alignment, row height and cell edges. The
 * alignment is set in initStyleOption, which the base painting and the size calculation here both
 * go through. The height comes from a sample line measured once per font and kept in two mutable
 * members, since the view calls these const methods very often.
 */
#include "dialogs/MailListDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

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

QSize MailListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem cell = option;
    // The option passed in lacks the item's own data, such as a bold font. The copy is filled here
    // so that the measurement uses the font this cell is drawn with.
    initStyleOption(&cell, index);
    const int extra = japaneseLineHeight(cell.font) - cell.fontMetrics.height();
    if (extra <= 0)
        return size;
    // The cell's height with one line of the list's own font, plus what the Japanese line needs beyond it.
    cell.text = QStringLiteral("0");
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // With a Japanese line of 20 pixels and a font height of 16, extra is 4; a plain cell of 18
    // then gives a row of at least 22.
    const int plain = style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), widget).height();
    size.setHeight(std::max(size.height(), plain + extra));
    return size;
}

int MailListDelegate::japaneseLineHeight(const QFont& font) const
{
    // The starting -1 forces the first measurement. Only the last font is remembered, so
    // alternating between bold and regular cells measures again at each change.
    if (m_measuredHeight < 0 || font != m_measuredFont) {
        // Kana, kanji and full-width signs with their low strokes and marks, laid out as a cell lays its text out.
        QTextLayout layout(QStringLiteral("日本語の「ファイル」（様）ぎゃ"), font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        m_measuredFont = font;
        // Rounding up keeps a fraction of a pixel from cutting the lowest strokes. A height of 0
        // makes extra negative, and the base size is then used unchanged.
        m_measuredHeight = line.isValid() ? qCeil(line.height()) : 0;
    }
    return m_measuredHeight;
}

void MailListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(QColor(220, 220, 220));
    // Drawn after the base painting, so that a selection background does not cover the lines. Each
    // cell draws just its bottom and right edges; its neighbours supply the other two.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

} // namespace KestrelApp
