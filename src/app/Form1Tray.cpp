/*
 * Builds the tray icon with its menu and keeps the icon's picture and tooltip in step with the
 * login state. BuildTrayIcon has to run first, since UpdateTaskTrayIcon works on the icon and the
 * four picture holders created there. After that, UpdateTaskTrayIcon copies one holder's picture
 * onto the visible icon each time it is called. The menu handlers pass their work on to other
 * Form1 methods, and those defined here do so only while g_bCMenuClickEnabled is set.
 */
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "dialogs/ClickableLabel.h"
#include "dialogs/MainWindowImages.h"
#include "platform/gui/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <exception>

namespace KestrelApp {

void Form1::BuildTrayIcon()
{
    // The holders are never shown, so they never take a place in the desktop's tray.
    notifyIcon1 = new Platform::TrayIcon(MainWindowImages::trayLoggedOut(), this);
    notifyIcon2 = new Platform::TrayIcon(MainWindowImages::trayOnline(), this);
    notifyIcon3 = new Platform::TrayIcon(MainWindowImages::trayOnlineNew(), this);
    notifyIcon4 = new Platform::TrayIcon(MainWindowImages::trayOffline(), this);

    TaskTrayCMenu = new QMenu(this);
    TaskTrayCMenu->setObjectName(QStringLiteral("TaskTrayCMenu"));
    // The lambda adds to TaskTrayCMenu through this, so the menu must already exist when it runs.
    // The slot type takes no arguments, so the checked flag that triggered carries is dropped.
    const auto item = [this](const QString& text, const char* name, void (Form1::*slot)()) {
        QAction* action = TaskTrayCMenu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    TaskTrayLogOut = item(QStringLiteral("ログアウト(&O)"), "TaskTrayLogOut", &Form1::TaskTrayLogOut_Click);
    TaskTrayCMenu->addSeparator();
    TaskTrayFaxSendReserveMnuItm = item(QStringLiteral("ファイルFAX送信(&F)"), "TaskTrayFaxSendReserveMnuItm",
                                        &Form1::TaskTrayFaxSendReserveMnuItm_Click);
    TaskTrayMsgOpen = item(QStringLiteral("WebKestrelを開く(&M)"), "TaskTrayMsgOpen", &Form1::TaskTrayMsgOpen_Click);
    TaskTrayShowMnuItm =
        item(QStringLiteral("Tesselaを開く(&Q)"), "TaskTrayShowMnuItm", &Form1::TaskTrayShowMnuItm_Click);
    TaskTrayCMenu->addSeparator();
    TaskTrayAppEndMnuItm = item(QStringLiteral("終了(&X)"), "TaskTrayAppEndMnuItm", &Form1::AppEndMnuItm_Click);

    // Starts with the logged-out picture and no tooltip; both follow the real state from the first
    // UpdateTaskTrayIcon call.
    notifyIcon = new Platform::TrayIcon(notifyIcon1->icon(), this);
    notifyIcon->setContextMenu(TaskTrayCMenu);
    connect(notifyIcon, &Platform::TrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            notifyIcon_DoubleClick();
    });
    // Showing the icon asks the session bus for the desktop's tray and registers with it, which the window need
    // not wait for: the icon appears as soon as the program's events run, just after the window. An exit begun
    // before then keeps it hidden.
    QTimer::singleShot(0, this, [this] {
        if (!g_bUnLoad)
            notifyIcon->show();
    });
}

// Being logged out wins over the online flag, and lTurn counts only when logged in and online. For
// example, with lTurn 1, an empty Tag and one label ending in "(3)", the icon takes notifyIcon3's
// picture; without that label it takes notifyIcon2's.
void Form1::UpdateTaskTrayIcon(int lTurn)
{
    Form1Log::Start("UpdateTaskTrayIcon");
    try {
        if (!blnIsLogIn) {
            notifyIcon->setIcon(notifyIcon1->icon());
            notifyIcon->setToolTip(QStringLiteral("Kestrel(ﾛｸﾞｱｳﾄ)"));
        } else if (!blnIsOnline) {
            notifyIcon->setIcon(notifyIcon4->icon());
            notifyIcon->setToolTip(QStringLiteral("Kestrel(ｵﾌﾗｲﾝ)"));
        } else {
            // A count in parentheses on a folder label means something unread.
            bool unread = !Tag.isEmpty();
            // The list needs one element type, hence the casts. Only the half-width parenthesis
            // matches.
            for (const QLabel* label : {static_cast<QLabel*>(lblMSSendFax), static_cast<QLabel*>(lblMSRecvFax),
                                        static_cast<QLabel*>(lblMessage), static_cast<QLabel*>(lblRecvFax)})
                unread = unread || label->text().contains(QLatin1Char('('));
            notifyIcon->setIcon(unread ? notifyIcon3->icon() : notifyIcon2->icon());
            notifyIcon->setToolTip(QStringLiteral("Kestrel(ｵﾝﾗｲﾝ)"));
            // Must follow the choice above to override it: lTurn 0 shows notifyIcon3's picture
            // even with nothing unread.
            if (lTurn == 0)
                notifyIcon->setIcon(notifyIcon3->icon());
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("UpdateTaskTrayIcon"), QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("UpdateTaskTrayIcon");
}

void Form1::notifyIcon_DoubleClick()
{
    // Goes through the menu handler, so a double click obeys g_bCMenuClickEnabled too.
    TaskTrayShowMnuItm_Click();
}

void Form1::TaskTrayLogOut_Click()
{
    Form1Log::Start("TaskTrayLogOut_Click");
    // A click refused here has logged its Start line but gets no End line.
    if (!g_bCMenuClickEnabled)
        return;
    mnuF_Logout_Click();
    Form1Log::End("TaskTrayLogOut_Click");
}

void Form1::TaskTrayFaxSendReserveMnuItm_Click()
{
    Form1Log::Start("TaskTrayFaxSendReserveMnuItm_Click");
    if (!g_bCMenuClickEnabled)
        return;
    OpenFileFaxSend();
    Form1Log::End("TaskTrayFaxSendReserveMnuItm_Click");
}

void Form1::TaskTrayMsgOpen_Click()
{
    Form1Log::Start("TaskTrayMsgOpen_Click");
    if (!g_bCMenuClickEnabled)
        return;
    OpenWebMail(0);
    Form1Log::End("TaskTrayMsgOpen_Click");
}

} // namespace KestrelApp
