#include "app/Form1.h"

#include "app/Form1Log.h"
#include "dialogs/ClickableLabel.h"
#include "dialogs/Contrast.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <exception>

namespace KestrelApp {

namespace {

// Background and text colour change together, because a text colour chosen for the previous
// background could be unreadable on the new one.
void paintState(QLabel* label, const QColor& background)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    // The state colours are light; the logged-out line has the palette's own, which may be dark.
    palette.setColor(QPalette::WindowText, readableOn({background}));
    label->setPalette(palette);
}

} // namespace

void Form1::UpdateLogIn(bool bLogin, bool bOnline)
{
    try {
        blnIsLogIn = bLogin;
        blnIsOnline = bOnline;
        // The logged-out line points at the tool bar's button, out of the keyboard's reach: the menu command that
        // logs in is named to a screen reader too.
        FolderNameLbl->setAccessibleDescription(
            bLogin ? QString()
                   : QStringLiteral(
                         "キーボードでは、ファイルメニューの「別の電話番号でログイン」(Alt+F、L)でログインします。"));
        // Files handed over before the login go to the send window once the window shows the account.
        if (bLogin && !m_pendingFaxFiles.isEmpty())
            QTimer::singleShot(0, this, [this] { ShowPendingFaxFiles(); });
        // And what was printed to Tessela FAX meanwhile.
        if (bLogin)
            QTimer::singleShot(0, this, [this] { TakePrintJobs(); });
        if (!bLogin) {
            lblLoginTelNo->setText(QStringLiteral("ログアウト"));
            FolderNameLbl->setText(QStringLiteral(" ログインボタンでログインしてください。"));
            const QColor control = palette().color(QPalette::Window);
            paintState(lblLoginTelNo, control);
            paintState(FolderNameLbl, control);
            picStatus1->hide();
            picStatus2->hide();
        } else if (bOnline) {
            lblLoginTelNo->setText(pstrMsgTelNo + QStringLiteral("(オンライン)"));
            FolderNameLbl->setText(QStringLiteral(" 正常に動作しています。"));
            const QColor lightSkyBlue(135, 206, 250);
            paintState(lblLoginTelNo, lightSkyBlue);
            paintState(FolderNameLbl, lightSkyBlue);
            picStatus2->hide();
            picStatus1->show();
            if (bConnectionSwitchUnderGate) {
                bFolderTreePutOff = true;
            } else {
                bFolderTreePutOff = false;
                // The voice folder is shown next: the account's root folder, which may hold years of files, is
                // not listed into the list only to be replaced.
                ResetFolderTV(false);
                lblMessage_Click();
                SetEditMenu();
            }
        } else {
            lblLoginTelNo->setText(pstrMsgTelNo + QStringLiteral("(オフライン)"));
            FolderNameLbl->setText(QStringLiteral(" Kestrelセンターに接続中です。しばらくお待ち下さい．．．"));
            const QColor lightYellow(255, 255, 128);
            paintState(lblLoginTelNo, lightYellow);
            paintState(FolderNameLbl, lightYellow);
            picStatus1->hide();
            picStatus2->show();
            SetInfoVisible(false);
        }
        UpdateTaskTrayIcon(-1);
        SetLoginControl(bLogin, bOnline, 1);
        UpdateStatusFrm();
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("UpdateLogIn"), QString::fromLocal8Bit(e.what()));
    }
}

void Form1::RunPutOffFolderTree()
{
    // Closed again, or no longer online, before this ran: the next opening of the gate (or login) sees to it.
    if (!bFolderTreePutOff || !g_bCMenuClickEnabled)
        return;
    bFolderTreePutOff = false;
    if (blnIsLogIn && blnIsOnline) {
        ResetFolderTV(false);
        lblMessage_Click();
        SetEditMenu();
    }
}

// Later steps override earlier ones, so their order matters: first everything follows the login,
// then come the exceptions, then the online state, and last the busy gate. For toolButtons, a
// logged-out call turns 1 to 3 off and 5 on. Logged in but offline, 1 stays on while 2 to 5 go
// off, including the 5 just turned on.
void Form1::SetLoginControl(bool bLognin, bool bOnline, int nFlg)
{
    try {
        if (!bLognin && nFlg == 1) {
            lblMSRecvFax->setText(QStringLiteral("受信FAX"));
            lblMSSendFax->setText(QStringLiteral("FAX送信履歴"));
            lblMessage->setText(QStringLiteral("メッセージ"));
            lblRecvFax->setText(QStringLiteral("受信FAX"));
            for (QLabel* label : {static_cast<QLabel*>(lblMSRecvFax), static_cast<QLabel*>(lblMSSendFax),
                                  static_cast<QLabel*>(lblMessage), static_cast<QLabel*>(lblRecvFax)}) {
                QFont font = label->font();
                font.setBold(false);
                label->setFont(font);
            }
        }

        // Every region of the window, and the tree.
        for (QWidget* region : centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            region->setEnabled(bLognin);
        toolBarMenu->setEnabled(bLognin);
        statusBar1->setEnabled(bLognin);
        pnlProcessing->setEnabled(bLognin);
        LocalFolderTV->setEnabled(bLognin);

        // Visible in every state; only the enabled state below depends on the login.
        mnuS_Fax->setVisible(true);
        mnuF_Send->setVisible(true);
        mnuF_SendSeparator->setVisible(true);
        for (QAction* action : {mnuEdit->menuAction(), mnuS_Fax, mnuF_FaxSend, mnuF_Logout, mnuF_Update, mnuF_Send})
            action->setEnabled(bLognin);
        // These work without a login. Help and manual are set again below when logged in, and then
        // follow bOnline.
        for (QAction* action : {mnuS_Env, mnuH_Help, mnuH_manual, mnuF_AnotherLogin})
            action->setEnabled(true);
        // Must come after the loop above, which has just enabled this action.
        if (nFlg == 2 || nFlg == 3)
            mnuF_AnotherLogin->setEnabled(false);

        // Qt keeps the children of a disabled widget disabled, so the bar itself has to be on for
        // a button in it to work while logged out.
        toolBarMenu->setEnabled(true);
        for (size_t i = 1; i <= 3; ++i)
            toolButtons[i]->setEnabled(bLognin);
        toolButtons[5]->setEnabled(true);

        TaskTrayLogOut->setEnabled(bLognin);
        TaskTrayFaxSendReserveMnuItm->setEnabled(bLognin);
        TaskTrayMsgOpen->setEnabled(bLognin);

        if (bLognin) {
            for (QAction* action : {mnuF_Open, mnuF_FaxSend, mnuF_Send, mnuH_Help, mnuH_manual})
                action->setEnabled(bOnline);
            for (size_t i = 2; i <= 5; ++i)
                toolButtons[i]->setEnabled(bOnline);
            TaskTrayFaxSendReserveMnuItm->setEnabled(bOnline);
            TaskTrayMsgOpen->setEnabled(bOnline);
        }

        // A change of state reported inside an operation (going offline or back online during a refresh) must
        // not open the busy gate before that operation ends: its controls stay off until it opens the gate.
        if (!g_bCMenuClickEnabled)
            ClickingEnabled(false, false);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SetLoginControl"), QString::fromLocal8Bit(e.what()));
    }
}

} // namespace KestrelApp
