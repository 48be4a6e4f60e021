/*
 * Turns numeric messages, from the session or registered by name, into calls on the form. Power
 * and session-end codes are tested first, then the registered ids, which are compared one by one.
 * An exception from a handler is logged and goes no further, and the answer is then 0.
 */
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/CommonFuncCls.h"
#include "platform/MessageBox.h"
#include "platform/gui/SessionEvents.h"

#include <QTimer>

#include <exception>

namespace KestrelApp {

// Drops WndProc's answer, so the 1 given to the two queries reaches only a direct caller of
// WndProc.
void Form1::OnWindowMessage(quint32 message, quint32 wParam, qint32 lParam)
{
    WndProc(message, wParam, lParam);
}

qint64 Form1::WndProc(quint32 message, quint32 wParam, qint32 lParam)
{
    using namespace Platform::SessionCode;
    try {
        if (message == PowerBroadcast) {
            if (wParam == QuerySuspend)
                return 1;
            if (wParam == Suspend)
                return 0;
            if (wParam == ResumeAutomatic || wParam == ResumeSuspend) {
                g_bReStart = true;
                return 0;
            }
        }
        if (message == QueryEndSession)
            return 1;
        if (message == EndSession) {
            EndForSession();
            return 0;
        }
        // The id of a name whose registration failed is 0 and matches nothing.
        if (message == 0)
            return 0;
        if (message == lWM_TS_OPEN) {
            TaskTrayShowMnuItm_Click();
        } else if (message == lWM_User_KESTREL) {
            HandleUserKestrel(wParam);
        } else if (message == lWM_User_START) {
            // Stored before the adapter is enabled, so whatever enabling sets off already finds
            // the handle.
            hAdapterWnd = static_cast<Platform::WindowHandle>(lParam);
            SetFaxAdapterEnabled(true);
        } else if (message == lWM_User_STATUS) {
            HandleUserStatus(wParam, lParam);
        } else if (message == lWM_User_CONFIG) {
            // A wParam of 1 with lParam 5 shows error 5; with lParam 20 nothing is shown.
            if (wParam == 1 && lParam != 20)
                msgCls.ShowErrorMessage(lParam, 0);
        } else if (message == lWM_APP_EXIT || message == lWM_User_EXIT) {
            // Nothing to do.
        } else if (message == lWM_INST_EXIT) {
            // Written first, before the exit sequence begins.
            WriteReserveLoginInfo();
            AppEndMnuItm_Click();
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("WndProc"), QString::fromLocal8Bit(e.what()));
    }
    return 0;
}

} // namespace KestrelApp
