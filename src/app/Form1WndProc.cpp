#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/CommonFuncCls.h"
#include "platform/MessageBox.h"
#include "platform/gui/SessionEvents.h"

#include <QTimer>

#include <exception>

namespace KestrelApp {

namespace {
constexpr int kAdapterPollingInterval = 20000;
// Adapter states and errors (wParam and lParam of "WM_USER_STATUS").
constexpr quint32 kStatusNotReady = 0;
constexpr quint32 kStatusReady = 1;
constexpr quint32 kStatusMaking = 10;
constexpr quint32 kStatusMade = 11;
constexpr quint32 kStatusError = 90;
constexpr qint32 kErrModemConnection = 10002;
constexpr qint32 kErrSendInterrupted = 10011;
constexpr qint32 kErrSilent = 10020;
constexpr int kPortCheckOffers = 3;
} // namespace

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
            AppEndMnuItm_Click();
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
            hAdapterWnd = static_cast<Platform::WindowHandle>(lParam);
            SetFaxAdapterEnabled(true);
        } else if (message == lWM_User_STATUS) {
            HandleUserStatus(wParam, lParam);
        } else if (message == lWM_User_CONFIG) {
            if (wParam == 1 && lParam != 20)
                msgCls.ShowErrorMessage(lParam, 0);
        } else if (message == lWM_APP_EXIT || message == lWM_User_EXIT) {
            // Nothing to do.
        } else if (message == lWM_INST_EXIT) {
            WriteReserveLoginInfo();
            AppEndMnuItm_Click();
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("WndProc"), QString::fromLocal8Bit(e.what()));
    }
    return 0;
}

void Form1::HandleUserKestrel(quint32 wParam)
{
    if (!blnIsLogIn)
        return;
    if (wParam == 2) {
        UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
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
                if (answer == static_cast<int>(Platform::MsgResult::Yes) && hAdapterWnd != 0)
                    CommonFuncCls().MsSendMessage(hAdapterWnd, lWM_APP_CONNECT_CHK, 0, 0);
                ++nConnectCheckCount;
            }
        } else if (lParam == kErrSilent) {
            HideProcessingMsg();
        } else if (lParam == kErrSendInterrupted) {
            UpdateFaxSendProgressFrm(-1, QString(), QString());
        } else {
            SetLoginControl(blnIsLogIn, blnIsOnline, 0);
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
        CheckArrivedMailTmr->setInterval(kAdapterPollingInterval);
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
        if (lParam == 11)
            UpdateFaxSendProgressFrm(xmlData.nFaxSendAutomaticOperation == 1 ? 2 : 4, QString(), QString());
        break;
    default:
        break;
    }
}

} // namespace KestrelApp
