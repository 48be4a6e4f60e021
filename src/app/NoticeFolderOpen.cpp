#include "app/NoticeFolderOpen.h"

#include "app/Form1.h"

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
}

} // namespace KestrelApp
