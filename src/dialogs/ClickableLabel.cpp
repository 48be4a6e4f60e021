#include "dialogs/ClickableLabel.h"

#include <QMouseEvent>

namespace KestrelApp {

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // Not a tab stop, as labels are not: choosing a folder still gives its label the focus. A label that could take
    // the focus itself would also carry a text document of its own for its one line, built at every start.
    setFocusPolicy(Qt::NoFocus);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace KestrelApp
