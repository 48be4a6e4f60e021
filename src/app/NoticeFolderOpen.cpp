#include "app/NoticeFolderOpen.h"

#include "app/Form1.h"

#include <QPointer>
#include <QTimer>

namespace KestrelApp {

void NoticeOpenFolder(Form1& form, Qt::WindowStates before, const QString& tag, QWidget* notice)
{
    form.Tag.clear();
    if (form.isHidden())
        form.show();
    const Qt::WindowStates sizeStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    form.setWindowState((form.windowState() & ~sizeStates) | (before & sizeStates));
    form.Tag = tag;
    if (notice && notice->isVisible())
        notice->activateWindow();
    form.raise();
    form.activateWindow();
    // Where the desktop refuses to activate a window on request (Wayland, focus-stealing prevention), or the window
    // was active already, no activation comes: once the events of this one have passed, a marker still pending is
    // used here. The routine clears the marker it acts on, so an activation arriving later finds nothing to do.
    QPointer<Form1> target(&form);
    QTimer::singleShot(0, &form, [target, tag] {
        if (target && target->isVisible() && target->Tag == tag)
            target->Form1_Activated();
    });
}

} // namespace KestrelApp
