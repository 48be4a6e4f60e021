// The adapter's messages to the main window: its notices of new faxes, its state, progress and errors.
#include "app/Form1.h"

#include "app/PollingInterval.h"
#include "foundation/CommonFuncCls.h"
#include "platform/MessageBox.h"

#include <QTimer>

namespace KestrelApp {

namespace {
// Adapter states and errors (wParam and lParam of "WM_USER_STATUS").
constexpr quint32 kStatusNotReady = 0;
constexpr quint32 kStatusReady = 1;
constexpr quint32 kStatusMaking = 10;
constexpr quint32 kStatusMade = 11;
constexpr quint32 kStatusError = 90;
constexpr qint32 kErrModemConnection = 10002;
constexpr qint32 kErrSendInterrupted = 10011;
constexpr qint32 kErrSilent = 10020;
// Compared with nConnectCheckCount, so counts 0, 1 and 2 each offer another connection check and a
// count of 3 or more does not.
constexpr int kPortCheckOffers = 3;
} // namespace

// Reached for the adapter's notices and also called directly with 2 when the send window has
// queued a fax, so both routes refresh the waiting folder and start the automatic upload alike.
// Nothing happens while logged out.
void Form1::HandleUserKestrel(quint32 wParam)
{
    if (!blnIsLogIn)
        return;
    if (wParam == 2) {
        UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
        // The list is reloaded only if this folder is on view; otherwise just its unread count
        // changes.
        if (nSelFolder == SEL_FOLDER::WaitSendFax)
            lblWaitSendFax_Click();
        if (xmlData.nFaxSendAutomaticOperation == 1)
            SendFaxFolderUpload();
    } else if (wParam == 3) {
        UpdateUnReadCount(SEL_FOLDER::RecvFax);
        if (nSelFolder == SEL_FOLDER::RecvFax)
            lblRecvFax_Click();
        UpdateTaskTrayIcon(0);
        ForwardLocalRecvFax();
    }
}

// Any error marks the adapter as not available, and only a later ready state sets it back.
void Form1::HandleUserStatus(quint32 wParam, qint32 lParam)
{
    switch (wParam) {
    case kStatusError:
        blnIsAdapter = false;
        UpdateStatusFrm();
        if (lParam == kErrModemConnection) {
            if (nConnectCheckCount >= kPortCheckOffers) {
                msgCls.ShowErrorMessage(lParam, 0);
                HideProcessingMsg();
            } else {
                const int answer = msgCls.ShowErrorMessage(lParam, 1);
                // Yes sends the check request only if the adapter's window is known; the count
                // goes up whatever the answer.
                if (answer == static_cast<int>(Platform::MsgResult::Yes) && hAdapterWnd != 0)
                    CommonFuncCls().MsSendMessage(hAdapterWnd, lWM_APP_CONNECT_CHK, 0, 0);
                ++nConnectCheckCount;
            }
        } else if (lParam == kErrSilent) {
            HideProcessingMsg();
        } else if (lParam == kErrSendInterrupted) {
            UpdateFaxSendProgressFrm(-1, QString(), QString());
        } else {
            // Controls and focus come back before the error box, which is shown last.
            SetLoginControl(blnIsLogIn, blnIsOnline, 0);
            RestoreFocusAfterAdapterStart();
            HideProcessingMsg();
            msgCls.ShowErrorMessage(lParam, 0);
        }
        break;
    case kStatusNotReady:
    case kStatusReady:
        blnIsAdapter = wParam == kStatusReady;
        UpdateStatusFrm();
        HideProcessingMsg();
        SetLoginControl(blnIsLogIn, blnIsOnline, 0);
        RestoreFocusAfterAdapterStart();
        // On a running QTimer this restarts the wait with the new interval; a stopped one stays
        // stopped.
        CheckArrivedMailTmr->setInterval(AdapterPollingInterval());
        if (wParam == kStatusReady) {
            activateWindow();
            UpdateLocalRecvFaxName();
        }
        break;
    case kStatusMaking:
        if (lParam == 11)
            UpdateFaxSendProgressFrm(1, QString(), QString());
        break;
    case kStatusMade:
        // With automatic sending on, the progress goes to state 2, otherwise to 4.
        if (lParam == 11)
            UpdateFaxSendProgressFrm(xmlData.nFaxSendAutomaticOperation == 1 ? 2 : 4, QString(), QString());
        break;
    default:
        break;
    }
}

} // namespace KestrelApp
