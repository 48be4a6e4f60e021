#include "app/Form1.h"

#include "app/Form1Log.h"
#include "app/PollingInterval.h"
#include "dialogs/ClickableLabel.h"
#include "fax/AdapterProgram.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/RegCls.h"
#include "platform/Processes.h"
#include "service/ServiceHost.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <exception>

namespace KestrelApp {

void Form1::Form1_Activated()
{
    try {
        if (g_bFirstLoad) {
            g_bFirstLoad = false;
            ShowProcessingMsg(QStringLiteral("起動準備中です。しばらくお待ちください．．．"), false);
            UpdateLogIn(false, false);
            GetWorkFolder(); // made now, so a refused one shows in the log from the start
            for (QLabel* panel : statusBarPanels)
                panel->clear();

            // The sizes the resize rule starts from.
            nFormHeight = height();
            nFormWidth = width();
            nFolderCtrlHeight = LocalFolderTV->height();
            nListCtrlHeight = MailListLV->height();
            nListCtrlWidth = MailListLV->width();
            nFolderNameWidth = FolderNameLbl->width();
            nstatusBarWidth = statusBarPanels[0]->maximumWidth();

            HideProcessingMsg();

            httpCov.SetHttpDomainName(ServiceBase());
            webuploadCov.SetHttpDomainName(ServiceBase());
            regData->WriteValue(QLatin1String(RegValue::WndHWND), static_cast<qint32>(Handle()));
            const bool adapterPresent = IsAdapterProgramPresent();

            LoginRepeat();
            // The end of the program ran inside the login (its waits let events through): nothing more starts.
            if (g_bUnLoad)
                return;
            if (blnIsLogIn && !adapterPresent)
                CheckArrivedMailTmr->setInterval(AdapterPollingInterval());

            if (bFax_adapter) {
                CreateProcessAdapter();
            } else {
                qint32 adapter = 0;
                RegCls::ReadQueryValue(QLatin1String(RegValue::FaxAdpHWND), adapter);
                hAdapterWnd = static_cast<Platform::WindowHandle>(adapter);
                if (hAdapterWnd != 0)
                    CommonFuncCls().MsSendMessage(hAdapterWnd, lWM_APP_ferroxHWND, Handle(), 0);
                CheckArrivedMailTmr->setInterval(AdapterPollingInterval());
            }
            SetFaxAdapterEnabled(true);
        }

        // An operation holds the busy gate and lets events through (a transfer, a print job, a message box): the
        // marker waits for it to end. Acted on now, it would refresh or switch the folder inside that operation.
        if (blnIsLogIn && !Tag.isEmpty() && !g_bCMenuClickEnabled) {
            bActivationPutOff = true;
            g_bReStart = false;
            return;
        }
        if (blnIsLogIn) {
            if (GetAutoUpdateInfo()) {
                if (Tag == TagNewFax) {
                    nSelFolder = SEL_FOLDER::MSRecvFax;
                    lblMSRecvFax_Click();
                    Tag.clear();
                }
                if (Tag == TagNewVoice) {
                    nSelFolder = SEL_FOLDER::MSMessage;
                    lblMessage_Click();
                    Tag.clear();
                }
                if (Tag == TagNewMail) {
                    nSelFolder = SEL_FOLDER::MSSendFax;
                    lblMSSendFax_Click();
                    Tag.clear();
                }
                if (Tag == TagUpdateForm)
                    Tag.clear();
            } else if (Tag == TagNewFax) {
                nSelFolder = SEL_FOLDER::MSRecvFax;
                UpdateServerFolderInfo(1);
            } else if (Tag == TagNewVoice) {
                nSelFolder = SEL_FOLDER::MSMessage;
                UpdateServerFolderInfo(1);
            } else if (Tag == TagNewMail) {
                nSelFolder = SEL_FOLDER::MSSendFax;
                UpdateServerFolderInfo(1);
            } else if (Tag == TagUpdateForm) {
                UpdateServerFolderInfo(1);
            }
        } else {
            Tag.clear();
        }
        g_bReStart = false;
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("Form1_Activated"), QString::fromLocal8Bit(e.what()));
    }
}

// Repeats the whole activation, so Tag is read as it stands now, and several activations put off
// during one operation come to a single run.
void Form1::RunPutOffActivation()
{
    // Closed again before this ran: the next opening of the gate comes back here.
    if (!bActivationPutOff || !g_bCMenuClickEnabled)
        return;
    bActivationPutOff = false;
    // A window hidden meanwhile keeps its marker for the next showing.
    if (isVisible())
        Form1_Activated();
}

// The first load is left out because Form1_Activated writes the handle itself. After g_bUnLoad is
// set, ReleaseForExit writes 0 as the handle, and a new value here would undo that.
void Form1::Form1_HandleCreated()
{
    if (g_bFirstLoad || g_bUnLoad)
        return;
    try {
        regData->WriteValue(QLatin1String(RegValue::WndHWND), static_cast<qint32>(Handle()));
        if (AdapterProgram::IsRunning() && hAdapterWnd != 0)
            CommonFuncCls().MsSendMessage(hAdapterWnd, lWM_APP_ferroxHWND, Handle(), 0);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1_HandleCreated"), QString::fromLocal8Bit(e.what()));
    }
}

} // namespace KestrelApp
