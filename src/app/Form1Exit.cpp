#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/RegCls.h"
#include "local_folders/LocalFolderLayout.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/gui/TrayIcon.h"
#include "service/Transport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QScopedValueRollback>
#include <QTimer>

#include <exception>

namespace KestrelApp {

void Form1::AppEndMnuItm_Click()
{
    Form1Log::Start("AppEndMnuItm_Click");
    // While a logout asks about the waiting faxes, the end waits for its answer: one such question at a time.
    if (!g_bCMenuClickEnabled || bWaitingFaxQuestionOpen)
        return;
    try {
        CheckArrivedMailTmr->stop();
        if (GetCountWaitSendFax() > 0) {
            Platform::MsgResult answer = Platform::MsgResult::None;
            {
                const QScopedValueRollback<bool> open(bWaitingFaxQuestionOpen, true);
                answer = Platform::MessageBox::ask(
                    this, QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"),
                    QStringLiteral("Tessela"), Platform::MsgIcon::Question, Platform::MsgButtons::YesNoCancel);
            }
            if (answer == Platform::MsgResult::Cancel) {
                CheckArrivedMailTmr->start();
                return;
            }
            if (answer == Platform::MsgResult::Yes)
                SendFaxFolderDelete();
        }
        g_bUnLoad = true;
        QApplication::clipboard()->setText(QString());
        ReleaseForExit();
        CloseStatusFrm();
        if (blnIsLogIn && blnIsOnline)
            mnuF_Logout_Click();
        notifyIcon->hide();
        hide();
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("AppEndMnuItm_Click"), QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("AppEndMnuItm_Click");
    QCoreApplication::exit(0);
}

void Form1::ReleaseForExit()
{
    regData->WriteValue(QLatin1String(RegValue::WndHWND), 0);
    DeleteTempFolder();
    RemoveWebLauncher();
    if (bFax_adapter && hAdapterWnd != 0)
        CommonFuncCls().MsSendMessage(hAdapterWnd, lWM_APP_EXIT, 0, 0);
}

void Form1::EndForSession()
{
    Form1Log::Start("EndForSession");
    // Whatever runs or is open: the busy gate, a question or a dialog cannot hold the end of the session. The
    // waiting faxes stay (only the user's Yes deletes them).
    g_bUnLoad = true;
    CheckArrivedMailTmr->stop();
    try {
        if (blnIsLogIn && !xmlData.Kestrel_XmlWrite())
            Form1Log::Error(pstrMsgTelNo, Form1Log::Name("EndForSession"),
                            QStringLiteral("the settings could not be saved"));
        ReleaseForExit();
        CloseRecvNotificationFrm();
        // Idle and logged in: the service's session ends with ours, the one request the end still makes (the hard
        // stop bounds a service that does not answer). With an operation under way its transfer was cut short and
        // the transport is still in its hands, so the session is left to expire at the service.
        if (blnIsLogIn && blnIsOnline && g_bCMenuClickEnabled) {
            const bool ended = TransfersEnded();
            ResumeTransfers();
            mnuF_Logout_Click();
            if (ended)
                EndTransfers();
        }
        notifyIcon->hide();
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("EndForSession"), QString::fromLocal8Bit(e.what()));
    }
    Form1Log::End("EndForSession");
    QCoreApplication::exit(0);
}

QString Form1::GetWorkFolder() const
{
    QString error;
    if (!LocalFolderLayout::MakeWorkFolder(error)) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("GetWorkFolder"), error);
        return {};
    }
    return LocalFolderLayout::WorkFolder();
}

bool Form1::DeleteTempFolder()
{
    try {
        // Worked on through the folders as opened: a link or a folder of someone else in the place of the work
        // folder, or of any folder above it, is not ours to empty.
        QString error;
        if (!LocalFolderLayout::RemoveWorkFolder(error)) {
            Form1Log::Error(pstrMsgTelNo, Form1Log::Name("DeleteTempFolder"),
                            error + QStringLiteral(": the work folder was not removed (completely)"));
            return false;
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("DeleteTempFolder"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

} // namespace KestrelApp
