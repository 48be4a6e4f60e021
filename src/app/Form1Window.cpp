#include "app/Form1.h"

#include "app/Form1Log.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace KestrelApp {

namespace {
// The narrowest the first status bar panel may become.
constexpr int kStatusPanelMinWidth = 10;
// How long a shown main window waits for the desktop to activate it before it starts up without activation.
constexpr int kFirstActivationGraceMs = 1000;

Qt::WindowStates sizeState(Qt::WindowStates state)
{
    return state & (Qt::WindowMaximized | Qt::WindowFullScreen);
}
} // namespace

void Form1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        Form1_Load();
        // A desktop that gives a new window no focus (a Wayland compositor that prevents focus stealing, or has no
        // seat at all) never activates it, and the start-up login waits for that activation: a window still not
        // activated after a moment starts up all the same. An activation that comes later finds it done.
        QTimer::singleShot(kFirstActivationGraceMs, this, [this] {
            if (g_bFirstLoad && isVisible())
                Form1_Activated();
        });
    }
}

void Form1::Form1_Load()
{
    LayoutRegions();
    SetInfoVisible(false);
}

void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form1_Activated();
    else if (event->type() == QEvent::WindowStateChange)
        Form1_Resize();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form1_Resize();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the program ends through the exit sequence alone.
    event->ignore();
    Form1_Closing();
}

void Form1::Form1_Closing()
{
    try {
        if (!(windowState() & Qt::WindowMinimized))
            nBeforeWindowState = sizeState(windowState());
        SetDispMode(false);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("Form1_Closing"), QString::fromLocal8Bit(e.what()));
    }
}

void Form1::Form1_Resize()
{
    try {
        if (!g_bFirstLoad && !(windowState() & Qt::WindowMinimized))
            nBeforeWindowState = sizeState(windowState());
        const int dH = height() - nFormHeight;
        const int dW = width() - nFormWidth;
        if (nFolderCtrlHeight != 0)
            LocalFolderTV->resize(LocalFolderTV->width(), std::max(0, nFolderCtrlHeight + dH));
        if (nListCtrlHeight != 0)
            MailListLV->resize(MailListLV->width(), std::max(0, nListCtrlHeight + dH));
        if (nListCtrlWidth != 0)
            MailListLV->resize(std::max(0, nListCtrlWidth + dW), MailListLV->height());
        if (nFolderNameWidth != 0) {
            const int w = std::max(0, nFolderNameWidth + dW);
            FolderNameLbl->resize(w, FolderNameLbl->height());
            lklFolderInfo->resize(w, lklFolderInfo->height());
        }
        if (nstatusBarWidth != 0 && nstatusBarWidth + dW >= kStatusPanelMinWidth)
            statusBarPanels[0]->setFixedWidth(nstatusBarWidth + dW);
        update();
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("Form1_Resize"), QString::fromLocal8Bit(e.what()));
    }
}

void Form1::TaskTrayShowMnuItm_Click()
{
    Form1Log::Start("TaskTrayShowMnuItm_Click");
    if (!g_bCMenuClickEnabled)
        return;
    try {
        const bool hiddenWhileLoggedIn = blnIsLogIn && !isVisible();
        SetDispMode(true);
        if (hiddenWhileLoggedIn) {
            // An arrival that waits for the window's showing keeps its marker, so its folder is shown.
            if (Tag.isEmpty())
                Tag = TagUpdateForm;
            Form1_Activated();
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("TaskTrayShowMnuItm_Click"), QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("TaskTrayShowMnuItm_Click");
}

void Form1::mnuF_Close_Click()
{
    Form1Log::Start("mnuF_Close_Click");
    SetDispMode(false);
    Form1Log::End("mnuF_Close_Click");
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MailListLV && event->type() == QEvent::KeyPress)
        return MailListLV_KeyDown(static_cast<QKeyEvent*>(event));
    if (watched == MailListLV && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        MailListLV_MenuKey();
        return true;
    }
    if (watched == m_mailListViewport && event->type() == QEvent::MouseButtonRelease)
        MailListLV_MouseUp();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace KestrelApp
