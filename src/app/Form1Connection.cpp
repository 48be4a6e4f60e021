// The online/offline switch every service request reports to, and the offline alert window.
#include "app/Form1.h"

#include "app/AlertMsgFrm.h"
#include "app/Form1Log.h"
#include "foundation/CommonFuncCls.h"
#include "platform/Clock.h"
#include "service/Transport.h"

#include <QGuiApplication>
#include <QScreen>

#include <exception>
#include <limits>

namespace KestrelApp {

void Form1::SetConnectionStatus(bool bStatus, const QString& pstrFuncName, const QString& pstrErrMsg)
{
    const CommonFuncCls f;
    try {
        if (!blnIsLogIn)
            return;
        // A request the end of the program cut short says nothing of the connection: the end sequence goes on
        // from the state before it (and so still ends the service's session).
        if (!bStatus && TransfersEnded()) {
            f.OutPutLog(pstrMsgTelNo, pstrFuncName, pstrErrMsg + QStringLiteral(" (the program is ending)"), false);
            return;
        }
        if (bStatus) {
            CloseAlertMsgFrm();
            if (blnIsOnline)
                return;
        } else if (!blnIsOnline) {
            f.OutPutLog(pstrMsgTelNo, pstrFuncName, pstrErrMsg, false);
            UpdateAlertMsgFrm();
            return;
        }

        // The switch.
        f.OutPutLog(pstrMsgTelNo, pstrFuncName, pstrErrMsg, bStatus);
        f.OutPutLog(pstrMsgTelNo, QStringLiteral("Form1::SetConnectionStatus"),
                    bStatus ? QStringLiteral("【オンライン状態】に切替えます")
                            : QStringLiteral("【オフライン状態】に切替えます"),
                    bStatus);
        if (!bStatus)
            dtOfflineStart = Platform::Clock::current().now();
        bConnectionSwitchUnderGate = !g_bCMenuClickEnabled;
        UpdateLogIn(true, bStatus);
        bConnectionSwitchUnderGate = false;
        ApplyMailListLook();

        // Back online after a refresh that missed a folder: fetch them again.
        if (bStatus && !bLastUpdateServerFolder) {
            const int method = GetAutoUpdateInfo() && xmlData.nUpdateAutomaticMethod == 2 ? 2 : 1;
            // Never inside a running upload pass or refresh: it follows them.
            if (bUploadPassRunning || nServerRefreshDepth > 0)
                nPutOffServerRefresh = method;
            else
                UpdateServerFolderInfo(method);
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::SetConnectionStatus"), QString::fromLocal8Bit(e.what()));
    }
}

// Opens the alert once the offline time reaches the limit and closes it below that. With a limit
// of 10, 9 minutes close it and 10 show it; a limit of 0 keeps it closed.
void Form1::UpdateAlertMsgFrm()
{
    if (g_bUnLoad)
        return;
    const qint64 minutes = CommonFuncCls().GetTargetTime(dtOfflineStart, 1);
    bool numeric = false;
    const qint64 limit = xmlData.pstrAlertLimit.trimmed().toLongLong(&numeric);
    // An empty setting also ends here: the error is logged and an alert already open stays as it
    // is.
    if (!numeric) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::UpdateAlertMsgFrm"),
                        QStringLiteral("the offline alert limit is not a number: ") + xmlData.pstrAlertLimit);
        return;
    }
    try {
        if (limit != 0 && minutes >= limit) {
            if (!IsShowAlertMsgFrm()) {
                ShowAlertMsgFrm();
            } else {
                pAlertMsgFrm->setWindowState(pAlertMsgFrm->windowState() & ~Qt::WindowMinimized);
                pAlertMsgFrm->raise();
                pAlertMsgFrm->activateWindow();
            }
            if (pAlertMsgFrm) {
                // The minutes are capped before the cast, which could otherwise turn a very large
                // value into a wrong one.
                pAlertMsgFrm->lTime = static_cast<qint32>(qMin<qint64>(minutes, std::numeric_limits<qint32>::max()));
                pAlertMsgFrm->bTimeVisible = xmlData.nAlertTimeVisible == 1;
                pAlertMsgFrm->UpdateAlertMsgFrm();
            }
        } else {
            CloseAlertMsgFrm();
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::UpdateAlertMsgFrm"), QString::fromLocal8Bit(e.what()));
    }
}

void Form1::ShowAlertMsgFrm()
{
    CloseAlertMsgFrm();
    // A top-level window of its own: it shows also while the main window is hidden in the tray.
    pAlertMsgFrm = new AlertMsgFrm(this);
    connect(pAlertMsgFrm, &AlertMsgFrm::closedWith, this, &Form1::AlertMsgFrm_Closed);
    // The comparison matters when an older alert is destroyed after a newer one has been opened:
    // the pointer to the newer one must stay.
    connect(pAlertMsgFrm, &QObject::destroyed, this, [this](QObject* window) {
        if (pAlertMsgFrm == window)
            pAlertMsgFrm = nullptr;
    });

    // Sized first, because the centring below works with the frame's width and height.
    pAlertMsgFrm->adjustSize();
    QRect frame = pAlertMsgFrm->frameGeometry();
    if (isMinimized() || !isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            frame.moveCenter(screen->availableGeometry().center());
    } else {
        frame.moveCenter(frameGeometry().center());
    }
    pAlertMsgFrm->move(frame.topLeft());
    pAlertMsgFrm->ShowAlertMsgFrm(this);
}

void Form1::CloseAlertMsgFrm()
{
    if (!pAlertMsgFrm)
        return;
    // The pointer is cleared and the signals are cut before close(), so closing from here does not
    // reach AlertMsgFrm_Closed and cannot be taken for the user's wish to exit.
    AlertMsgFrm* window = pAlertMsgFrm;
    pAlertMsgFrm = nullptr;
    window->disconnect(this);
    window->close();
}

bool Form1::IsShowAlertMsgFrm() const
{
    return pAlertMsgFrm != nullptr;
}

// An exit goes the same way as the menu item, so it can still ask about waiting faxes, and it does
// nothing while the busy gate is closed.
void Form1::AlertMsgFrm_Closed(bool bExit)
{
    pAlertMsgFrm = nullptr;
    if (!bExit)
        return;
    CommonFuncCls().OutPutLog(pstrMsgTelNo, QStringLiteral("AlertMsgFrm_Closed"),
                              QStringLiteral("警告画面でのTS終了実施"), true);
    AppEndMnuItm_Click();
}

} // namespace KestrelApp
