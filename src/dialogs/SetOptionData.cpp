// The options dialog's controls filled from the settings and read back into them.
#include "dialogs/SetOptionFrm.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/RegCls.h"
#include "foundation/SysMsgCls.h"
#include "foundation/XmlCls.h"
#include "foundation/XmlStatusCls.h"
#include "server_folders/FaxViewerChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <exception>

namespace KestrelApp {

namespace {

// Only 1 checks the box; any other stored number shows as unchecked.
void setFlag(QCheckBox* box, qint32 setting)
{
    box->setChecked(setting == 1);
}

// The reverse of setFlag, but it writes only 0 or 1, so another stored number such as 2 comes back
// as 0.
qint32 flag(const QCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}

// 1 when the box is checked and at least one of its targets is.
qint32 withTarget(const QCheckBox* box, std::initializer_list<const QCheckBox*> targets)
{
    if (!box->isChecked())
        return 0;
    for (const QCheckBox* target : targets) {
        if (target->isChecked())
            return 1;
    }
    return 0;
}

// Called from the catch blocks of SetData and GetData: it shows the exception's text to the user,
// then logs it under the name of the method that failed.
void failure(const char* method, const std::exception& e)
{
    const QString message = QString::fromLocal8Bit(e.what());
    SysMsgCls().LocalMsaage(message);
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::SetOptionFrm::") + QLatin1String(method), message,
                              false);
}

} // namespace

// Fills the controls from the stored values. With bType set it fills every page; otherwise only
// the SSL box and the port, which come from the registry object. Returns false after an exception,
// and controls filled before it keep their new contents.
bool SetOptionFrm::SetData(XmlCls& settings, RegCls& registry)
{
    try {
        if (bType) {
            // 全般
            setFlag(UpdateAutomaticOperationChk, settings.nUpdateAutomaticOperation);
            // 1 stands for the first button and 2 for the second; GetData stores 2 whenever the
            // first is not checked.
            rdoUpdateAutomatic_All->setChecked(settings.nUpdateAutomaticMethod == 1);
            rdoUpdateAutomatic_New->setChecked(settings.nUpdateAutomaticMethod == 2);
            setFlag(FaxPrintAutomaticOperationChk, settings.nFaxPrintAutomaticOperation);
            setFlag(FaxSendAutomaticOperationChk, settings.nFaxSendAutomaticOperation);
            setFlag(IncomingIntervalChk, settings.nIncomingInterval);
            IncomingIntervalTxt->setText(QString::number(settings.nIncomingIntervalTime));

            // 着信通知
            setFlag(MailIsConfirmedChk, settings.nMailIsConfirmed);
            setFlag(RecvPopupDisplayChk, settings.nRecvPopupDisplay);
            setFlag(RecvPopupDisplay_MsgChk, settings.nRecvPopupDisplay_Msg);
            setFlag(RecvPopupDisplay_FaxChk, settings.nRecvPopupDisplay_Fax);
            setFlag(RecvPopupDisplay_RetChk, settings.nRecvPopupDisplay_Ret);
            setFlag(RecvPopupDisplay_EMailChk, settings.nRecvPopupDisplay_EMail);
            setFlag(RecvPopupDisplayDeletionChk, settings.nRecvPopupDisplayDeletion);
            RecvPopupDisplayDeletionTimeTxt->setText(QString::number(settings.nRecvPopupDisplayDeletionTime));
            setFlag(RecvPopupDisplayRingToneIsSoundedChk, settings.nRecvPopupDisplayRingToneIsSounded);
            setFlag(RecvPopupDisplayRingTone_MsgChk, settings.nRecvPopupDisplayRingTone_Msg);
            setFlag(RecvPopupDisplayRingTone_FaxChk, settings.nRecvPopupDisplayRingTone_Fax);
            setFlag(RecvPopupDisplayRingTone_RetChk, settings.nRecvPopupDisplayRingTone_Ret);
            setFlag(RecvPopupDisplayRingTone_EMailChk, settings.nRecvPopupDisplayRingTone_EMail);
            RecvPopupDisplayRingToneFileNameTxt->setText(settings.pstrRecvPopupDisplayRingToneFilename);

            // フォルダ
            FaxSendDataFolderNameTxt->setText(settings.pstrFaxSendDataFolderName);

            // FAX送受信
            setFlag(FaxSendProgressChk, settings.nFaxSendProgress);
            setFlag(LocalRecvFaxForwardChk, settings.nLocalRecvFaxForward);
            // Every value other than 1 and 2 falls to the LSB button, so a stored 0 selects it and
            // GetData then writes 3.
            rdoFaxFormat_PDF->setChecked(settings.nFaxFormat == 1);
            rdoFaxFormat_MSB->setChecked(settings.nFaxFormat == 2);
            rdoFaxFormat_LSB->setChecked(settings.nFaxFormat != 1 && settings.nFaxFormat != 2);

            // FAX印刷
            rdoPrintSizeAuto->setChecked(settings.nFaxPrintSize == 2);
            rdoPrintSizeSelect->setChecked(settings.nFaxPrintSize != 2);
            // An empty name leaves the list's current entry alone. For a name that is not in the
            // list findText returns -1, and that index clears the selection.
            if (!settings.pstrFaxPrintSize.isEmpty())
                cmbFaxPrintSize->setCurrentIndex(cmbFaxPrintSize->findText(settings.pstrFaxPrintSize));

            // その他
            AlertLimitTxt->setText(settings.pstrAlertLimit);
            // This setting is stored as 1 or 2, not 1 or 0, so GetData does not use flag() for it.
            AlertVisibleChk->setChecked(settings.nAlertTimeVisible == 1);
            FaxSendRecvWorkFolderNameTxt->setText(settings.pstrFaxSendRecvWorkFolderName);
            FaxSendSendWorkFolderNameTxt->setText(settings.pstrFaxSendSendWorkFolderName);
            setFlag(AutoDownloadChk, settings.nAutoDownload);
            AutoDownloadFolderNameTxt->setText(settings.pstrAutoDownloadFolderName);

            // その他2
            int x = 0;
            // The read fills four values at once; x and y are needed only to make the call, and
            // just the last two reach the controls.
            int y = 0;
            int view = 0;
            int top = 0;
            XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top);
            StatusChk->setChecked(view == 1);
            StatusTopChk->setChecked(top == 1);
            // This state comes from FaxViewerChoice, not from the settings object.
            FaxViewerChk->setChecked(FaxViewerChoice::Enabled());
        }
        // Outside the bType block because these two controls are filled in both modes.
        chkSSL->setChecked(registry.bSSLFlag);
        txtRecvSvrPortNo->setText(QString::number(registry.nPortNo));
        return true;
    } catch (const std::exception& e) {
        failure("SetData", e);
        return false;
    }
}

// Reads the controls back into the two objects, the counterpart of SetData, with the same bType
// split. It also writes the status XML and the viewer choice on the way, so it does more than fill
// fields. An exception gives false but undoes nothing: values assigned before it remain in both
// objects.
bool SetOptionFrm::GetData(XmlCls& settings, RegCls& registry)
{
    try {
        if (bType) {
            settings.nUpdateAutomaticOperation = flag(UpdateAutomaticOperationChk);
            settings.nUpdateAutomaticMethod = rdoUpdateAutomatic_All->isChecked() ? 1 : 2;
            settings.nFaxPrintAutomaticOperation = flag(FaxPrintAutomaticOperationChk);
            settings.nFaxSendAutomaticOperation = flag(FaxSendAutomaticOperationChk);
            settings.nIncomingInterval = flag(IncomingIntervalChk);
            // OK has made both numbers whole before anything is read here.
            settings.nIncomingIntervalTime = IncomingIntervalTxt->text().trimmed().toInt();

            settings.nMailIsConfirmed = flag(MailIsConfirmedChk);
            // The four kinds are stored as ticked even when the main popup box is off, so the
            // selection is still there when it is turned on again.
            settings.nRecvPopupDisplay_Msg = flag(RecvPopupDisplay_MsgChk);
            settings.nRecvPopupDisplay_Fax = flag(RecvPopupDisplay_FaxChk);
            settings.nRecvPopupDisplay_Ret = flag(RecvPopupDisplay_RetChk);
            settings.nRecvPopupDisplay_EMail = flag(RecvPopupDisplay_EMailChk);
            // The main switch needs a kind to act on: with only the fax box ticked it is stored as
            // 1, with none ticked as 0, and SetData will then show the main box unchecked.
            settings.nRecvPopupDisplay =
                withTarget(RecvPopupDisplayChk, {RecvPopupDisplay_MsgChk, RecvPopupDisplay_FaxChk,
                                                 RecvPopupDisplay_RetChk, RecvPopupDisplay_EMailChk});
            settings.nRecvPopupDisplayDeletion = flag(RecvPopupDisplayDeletionChk);
            settings.nRecvPopupDisplayDeletionTime = RecvPopupDisplayDeletionTimeTxt->text().trimmed().toInt();
            settings.nRecvPopupDisplayRingTone_Msg = flag(RecvPopupDisplayRingTone_MsgChk);
            settings.nRecvPopupDisplayRingTone_Fax = flag(RecvPopupDisplayRingTone_FaxChk);
            settings.nRecvPopupDisplayRingTone_Ret = flag(RecvPopupDisplayRingTone_RetChk);
            settings.nRecvPopupDisplayRingTone_EMail = flag(RecvPopupDisplayRingTone_EMailChk);
            // The sound follows the same rule with its own four boxes, independently of the
            // popup's.
            settings.nRecvPopupDisplayRingToneIsSounded =
                withTarget(RecvPopupDisplayRingToneIsSoundedChk,
                           {RecvPopupDisplayRingTone_MsgChk, RecvPopupDisplayRingTone_FaxChk,
                            RecvPopupDisplayRingTone_RetChk, RecvPopupDisplayRingTone_EMailChk});
            settings.pstrRecvPopupDisplayRingToneFilename = RecvPopupDisplayRingToneFileNameTxt->text();

            settings.pstrFaxSendDataFolderName = FaxSendDataFolderNameTxt->text();

            settings.nFaxSendProgress = flag(FaxSendProgressChk);
            settings.nLocalRecvFaxForward = flag(LocalRecvFaxForwardChk);
            // 1 for PDF, 2 for MSB, and 3 when neither is checked; SetData reads these numbers
            // back.
            settings.nFaxFormat = rdoFaxFormat_PDF->isChecked() ? 1 : rdoFaxFormat_MSB->isChecked() ? 2 : 3;

            settings.nFaxPrintSize = rdoPrintSizeSelect->isChecked() ? 1 : 2;
            // The entry's text is stored, not its index, because SetData finds it again by text.
            // It is saved in automatic mode as well.
            settings.pstrFaxPrintSize = cmbFaxPrintSize->currentText();

            settings.pstrAlertLimit = AlertLimitTxt->text();
            // Off is 2 here, not the 0 that flag() would give.
            settings.nAlertTimeVisible = AlertVisibleChk->isChecked() ? 1 : 2;
            settings.pstrFaxSendRecvWorkFolderName = FaxSendRecvWorkFolderNameTxt->text();
            settings.pstrFaxSendSendWorkFolderName = FaxSendSendWorkFolderNameTxt->text();
            settings.nAutoDownload = flag(AutoDownloadChk);
            settings.pstrAutoDownloadFolderName = AutoDownloadFolderNameTxt->text();
            // toInt gives 0 when the text is empty or not a whole number.
            settings.nAccountRecvSvrPortNo = txtRecvSvrPortNo->text().toInt();

            int x = 0;
            int y = 0;
            int view = 0;
            int top = 0;
            XmlStatusCls status;
            // Read before writing because the write takes all four values: x and y pass through as
            // read, while the view and top values just read are replaced by the two check boxes.
            status.Kestrel_StatusXmlRead(x, y, view, top);
            status.Kestrel_StatusXmlWrite(x, y, flag(StatusChk), flag(StatusTopChk));
            FaxViewerChoice::SetEnabled(registry, FaxViewerChk->isChecked());
        }
        // One check box sets three fields: a bool in each object and the registry object's text
        // form, "true" or "false". They have to change together to stay in agreement.
        settings.bAccountSSL = chkSSL->isChecked();
        registry.bSSLFlag = chkSSL->isChecked();
        registry.pstrSSLFlag = registry.bSSLFlag ? QStringLiteral("true") : QStringLiteral("false");
        // The port follows from the SSL box, 443 for HTTPS and 80 for HTTP, and not from the port
        // text field.
        registry.nPortNo = registry.bSSLFlag ? 443 : 80;
        // Comes last, once both objects hold the new values, and only when the full set of pages
        // was read.
        if (bType)
            settings.UpdateRegDataFaxPath(registry);
        return true;
    } catch (const std::exception& e) {
        failure("GetData", e);
        return false;
    }
}

} // namespace KestrelApp
