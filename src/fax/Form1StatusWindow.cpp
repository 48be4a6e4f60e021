// The status window as the main window drives it: shown as the status file says, kept current with the
// client's and the adapter's state.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "fax/StatusFrm.h"
#include "foundation/XmlStatusCls.h"

#include <QGuiApplication>
#include <QScreen>

#include <exception>

namespace KestrelApp {

// Replaces an earlier status window with a new one. False means an exception was logged; the
// caller UpdateStatusFrm checks the window itself instead.
bool Form1::ShowStatusFrm()
{
    try {
        CloseStatusFrm();
        int x = 0;
        int y = 0;
        int view = 0;
        int top = 0;
        // Only the position matters here; UpdateStatusFrm reads the file again for the view and
        // top values.
        const bool stored = XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top);
        auto* window = new StatusFrm(this);
        pStatusFrm = window;
        if (stored) {
            window->PlaceAt(QPoint(x, y));
        } else {
            QRect area;
            if (isMinimized() || !isVisible()) {
                const QScreen* screen = QGuiApplication::primaryScreen();
                area = screen ? screen->availableGeometry() : QRect();
            } else {
                area = frameGeometry();
            }
            // Without a stored position the window is centred over the main window, or on the
            // primary screen when that is minimised or hidden.
            if (area.isValid())
                window->PlaceAt(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        window->show();
        window->repaint();
        window->activateWindow();
        return true;
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("ShowStatusFrm"), QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool Form1::UpdateStatusFrm()
{
    try {
        int x = 0;
        int y = 0;
        int view = 0;
        int top = 0;
        // If nothing can be read, the zeros above stand: no window is opened and one already shown
        // is not kept on top.
        XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top);
        // A window already shown stays when the file says 0.
        if (!IsShowStatusFrm() && view == 1)
            ShowStatusFrm();
        // Asked again, not joined to the test above, so that a window opened just now gets its
        // state in the same call and a failed opening is skipped.
        if (IsShowStatusFrm()) {
            if (pStatusFrm->isMinimized())
                pStatusFrm->showNormal();
            pStatusFrm->activateWindow();
            // The online flag counts only while logged in; otherwise the client shows as logged
            // out whatever the flag says.
            int client = StatusFrm::ClientLoggedOut;
            if (blnIsLogIn)
                client = blnIsOnline ? StatusFrm::ClientOnline : StatusFrm::ClientOffline;
            pStatusFrm->UpdateStatus(client, blnIsAdapter ? 1 : 0);
            pStatusFrm->SetKeepOnTop(top == 1);
        }
        return true;
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("UpdateStatusFrm"), QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void Form1::CloseStatusFrm()
{
    // The program closes the window through CloseByProgram, not through close(). The pointer is
    // then cleared, so later calls see no window.
    if (pStatusFrm)
        pStatusFrm->CloseByProgram();
    pStatusFrm = nullptr;
}

bool Form1::IsShowStatusFrm() const
{
    // A window that exists but is hidden counts as not shown, so UpdateStatusFrm may open a new
    // one.
    return pStatusFrm && pStatusFrm->isVisible();
}

} // namespace KestrelApp
