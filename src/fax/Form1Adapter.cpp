// The companion adapter as the main window sees it: its ini file, starting it, telling it whether faxing is
// enabled and opening its settings, and its line number in the received-fax label.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "dialogs/ClickableLabel.h"
#include "fax/AdapterLineNumber.h"
#include "fax/AdapterProgram.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/CommonKernelCls.h"
#include "foundation/RegCls.h"
#include "local_folders/LocalFolderLayout.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QTreeWidget>

#include <array>
#include <exception>

namespace KestrelApp {

// Looks at the disk on each call, so an adapter installed or removed while the client runs is
// noticed. A folder of that name does not count.
bool Form1::IsAdapterProgramPresent() const
{
    return QFileInfo(pstrFaxAdapterPrg).isFile();
}

// Sets MODE=0 under [SYSTEM] in Mode.ini. Without an adapter there is nothing to write and that
// counts as success; false means no folder to write in, a failed write or a logged exception.
bool Form1::UpdateAdapterIni()
{
    try {
        if (!IsAdapterProgramPresent())
            return true;
        // Beside the program, unless that folder is not the user's to write (an installed program).
        const QString folder = Platform::programStateDir();
        if (folder.isEmpty())
            return false;
        const QString ini = Platform::joinPath(folder, QStringLiteral("Mode.ini"));
        return CommonKernelCls().ComWritePrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("MODE"),
                                                              QStringLiteral("0"), ini);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("UpdateAdapterIni"), QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// A handle of 0 means there is no adapter window to tell. The setting is not kept here, so it has
// to be sent again once the handle is known.
void Form1::SetFaxAdapterEnabled(bool bEnabled)
{
    if (hAdapterWnd == 0)
        return;
    CommonFuncCls().MsSendMessage(hAdapterWnd, lWM_APP_FERROX_Enabled, bEnabled ? 1 : 0, 0);
}

void Form1::mnuS_Fax_Click()
{
    Form1Log::Start("mnuS_Fax_Click");
    if (hAdapterWnd != 0)
        CommonFuncCls().MsSendMessage(hAdapterWnd, lWM_APP_CONFIG, 0, 0);
    Form1Log::End("mnuS_Fax_Click");
}

// True when the program was started or there is none to start. True does not mean that the adapter
// is ready: the window is still locked on return from a successful start. The two early returns
// come before the lock and so have nothing to undo.
bool Form1::CreateProcessAdapter()
{
    Form1Log::Start("CreateProcessAdapter");
    bool result = false;
    try {
        if (!IsAdapterProgramPresent()) {
            Form1Log::End("CreateProcessAdapter");
            return true;
        }
        // Version 1 of the adapter drives a modem that needs its own driver.
        const AdapterProgram::FileVersion version = AdapterProgram::ReadFileVersion(pstrFaxAdapterPrg);
        // A file with "1, 0, 0, 0" needs the driver, one with "2, 0, 0, 0" does not, and one whose
        // version cannot be read is started without the check.
        if (version.found && version.major == 1 && !AdapterProgram::DriverPresent(*regData)) {
            Platform::MessageBox::ask(
                QStringLiteral("Ferrox用ドライバーがインストールされていないためFerroxが使用できません。\n"
                               "ドライバーをインストールしてください。"),
                QStringLiteral("Ferrox起動エラー"), Platform::MsgIcon::Error, Platform::MsgButtons::Ok);
            Form1Log::End("CreateProcessAdapter");
            return false;
        }
        // Until the adapter reports its state (WM_USER_STATUS), the window stays locked.
        pFocusBeforeAdapterStart = focusWidget();
        // The focus is noted before this call because a widget that gets disabled loses the
        // keyboard, and focusWidget() would then no longer name it.
        SetLoginControl(false, false, 2);
        ShowProcessingMsg(QStringLiteral("Ferrox起動中です。しばらくお待ちください．．．"), false);
        QString error;
        const AdapterProgram::StartResult started = AdapterProgram::Start(pstrFaxAdapterPrg, error);
        result = started == AdapterProgram::StartResult::Started;
        if (!result) {
            // Nothing will report a state: the lock is undone here.
            HideProcessingMsg();
            // Back to the real login state first, then the focus, since the restore accepts only
            // widgets that are enabled.
            SetLoginControl(blnIsLogIn, blnIsOnline, 0);
            RestoreFocusAfterAdapterStart();
            Form1Log::Error(pstrMsgTelNo, Form1Log::Name("CreateProcessAdapter"), error);
            // For these two results the error is the system's own text and is shown; Failed is
            // only logged.
            if (started == AdapterProgram::StartResult::NotFound ||
                started == AdapterProgram::StartResult::AccessDenied)
                Platform::MessageBox::ask(error, QStringLiteral("Tessela"), Platform::MsgIcon::None,
                                          Platform::MsgButtons::Ok);
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("CreateProcessAdapter"), QString::fromLocal8Bit(e.what()));
        result = false;
    }
    Form1Log::End("CreateProcessAdapter");
    return result;
}

void Form1::RestoreFocusAfterAdapterStart()
{
    // Taken and cleared at once, so a later call cannot hand the keyboard to a widget noted for an
    // earlier start.
    QWidget* focus = pFocusBeforeAdapterStart;
    pFocusBeforeAdapterStart.clear();
    // The window test leaves out widgets of other windows, such as a dialog that had the keyboard.
    const auto usable = [this](const QWidget* widget) {
        return widget && widget->isEnabled() && widget->isVisible() && widget->window() == this;
    };
    // Nothing had it (the login dialog had the keyboard): the current folder gets it, as after a login without
    // the adapter.
    if (!usable(focus) && !usable(focusWidget())) {
        // Apart from Non, nSelFolder must lie in 1 to 6, and the labels must stand in the order of
        // its values: 1 gives lblMSRecvFax, 6 gives lblWaitSendFax.
        const std::array<QWidget*, 6> folders = {lblMSRecvFax, lblMSSendFax, lblMessage,
                                                 lblRecvFax,   lblSendFax,   lblWaitSendFax};
        focus = nSelFolder == SEL_FOLDER::Non ? static_cast<QWidget*>(LocalFolderTV)
                                              : folders[static_cast<size_t>(static_cast<int>(nSelFolder) - 1)];
    }
    // If the noted widget is unusable but another in this window has the keyboard, focus still
    // fails the test here and that one keeps it.
    if (usable(focus))
        focus->setFocus(Qt::OtherFocusReason);
}

// One subfolder for each account number, so accounts do not share files. Only the path is built;
// no folder is made.
QString Form1::GetAdapterTempDir() const
{
    return LocalFolderLayout::AdapterTempFolderName + QLatin1Char('/') + pstrMsgTelNo;
}

// The stored number counts only while logged in with the adapter program in place; a failed read
// or an empty value gives the default too.
QString Form1::GetPstnNo(const QString& pstrDefault) const
{
    if (!blnIsLogIn || !IsAdapterProgramPresent())
        return pstrDefault;
    QString number;
    if (!RegCls::ReadQueryValue(QLatin1String(RegValue::PstnNo), number) || number.isEmpty())
        return pstrDefault;
    return number;
}

void Form1::UpdateLocalRecvFaxName()
{
    try {
        // The label is built from its own text, so repeated calls are harmless: "受信FAX(3)" with
        // number 123 becomes "123(3)", and without a number it turns back into "受信FAX(3)".
        lblRecvFax->setText(
            AdapterLineNumber::LocalRecvFaxLabel(lblRecvFax->text(), GetPstnNo(QStringLiteral("受信FAX"))));
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("UpdateLocalRecvFaxName"), QString::fromLocal8Bit(e.what()));
    }
}

} // namespace KestrelApp
