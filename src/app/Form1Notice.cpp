// The arrival notice of the main window: the ring tone, the rising notice window and, where windows cannot place
// themselves, the same notice as a desktop notification.

#include "app/DesktopNotifier.h"
#include "app/Form1.h"
#include "app/Form1Log.h"
#include "app/NoticeFolderOpen.h"
#include "app/NoticeRule.h"
#include "app/RecvNotificationFrm.h"
#include "dialogs/ClickableLabel.h"
#include "foundation/CommonFuncCls.h"
#include "platform/Sound.h"

#include <QAccessible>
#include <QDBusConnection>

#include <algorithm>
#include <exception>
#include <limits>

namespace KestrelApp {

void Form1::ShowRecvNotification(bool bNotifyFax, bool bNotifyVoice, bool bNotifySendResult)
{
    Form1Log::Start("ShowRecvNotification");
    try {
        const NoticeRule rule = NoticeRule::decide(xmlData, bNotifyFax, bNotifyVoice, bNotifySendResult);
        // One sound for the whole announcement, however many kinds arrived. The tone is played by its own file
        // name: a Linux file name need not survive a trip through the legacy code page.
        if (rule.sound == NoticeRule::Sound::Wave)
            Platform::SoundPlayer::current().playWave(rule.wavePath);
        else if (rule.sound == NoticeRule::Sound::Beep)
            CommonFuncCls().PlayBeep();

        if (rule.window) {
            CloseRecvNotificationFrm();
            auto* frm = new RecvNotificationFrm;
            pRecvNotificationFrm = frm;
            frm->nBeforeWindowState = nBeforeWindowState;
            frm->RecvKindSet(rule.fax, rule.sendResult, rule.voice, false);
            frm->ShowRecvNotificationFrmByModeless(this, &xmlData);
            ShowRecvNotificationOnDesktop(frm, rule.fax, rule.sendResult, rule.voice);
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("ShowRecvNotification"), QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("ShowRecvNotification");
}

void Form1::ShowRecvNotificationOnDesktop(RecvNotificationFrm* frm, bool bFax, bool bSendResult, bool bVoice)
{
    // Also for a screen reader's user: the desktop reads its notifications out and reaches them by keyboard.
    if (!DesktopNotifier::NeededOnThisDesktop() && !QAccessible::isActive())
        return;
    if (!pDesktopNotifier) {
        pDesktopNotifier =
            new DesktopNotifier(QDBusConnection::sessionBus(), QLatin1String(DesktopNotifier::DefaultService), this);
    }
    if (!pDesktopNotifier->IsAvailable())
        return;
    connect(pDesktopNotifier, &DesktopNotifier::KindInvoked, this, &Form1::RecvNotification_KindInvoked,
            Qt::UniqueConnection);
    // It lasts as long as the window would.
    int expireMs = 0;
    if (xmlData.nRecvPopupDisplayDeletion == 1)
        expireMs = static_cast<int>(std::clamp<qint64>(qint64(xmlData.nRecvPopupDisplayDeletionTime) * 1000, 1,
                                                       std::numeric_limits<int>::max()));
    const quint64 number = pDesktopNotifier->Notify(bFax, bSendResult, bVoice, expireMs);
    // Dealt with in the window (a button, its close picture, its timer): the desktop's copy goes too.
    DesktopNotifier* notifier = pDesktopNotifier;
    connect(frm, &QObject::destroyed, notifier, [notifier, number] { notifier->CloseIfLatest(number); });
}

void Form1::RecvNotification_KindInvoked(const QString& tag)
{
    Form1Log::Start("RecvNotification_KindInvoked");
    try {
        // What the window's button of that kind does, whether or not the window is still there.
        RecvNotificationFrm* frm = IsShowRecvNotificationFrm() ? pRecvNotificationFrm.get() : nullptr;
        if (frm && tag == TagNewFax && frm->FaxPictBox->isEnabled())
            frm->FaxPictBox_Click();
        else if (frm && tag == TagNewVoice && frm->VoicePictBox->isEnabled())
            frm->VoicePictBox_Click();
        else if (frm && tag == TagNewMail && frm->MailPictBox->isEnabled())
            frm->MailPictBox_Click();
        else
            NoticeOpenFolder(*this, nBeforeWindowState, tag, nullptr);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("RecvNotification_KindInvoked"), QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("RecvNotification_KindInvoked");
}

void Form1::CloseRecvNotificationFrm()
{
    try {
        if (IsShowRecvNotificationFrm())
            pRecvNotificationFrm->close();
        pRecvNotificationFrm = nullptr;
        if (pDesktopNotifier)
            pDesktopNotifier->Close();
    } catch (const std::exception& e) {
        CommonFuncCls().OutPutLog(pstrMsgTelNo, QStringLiteral("Form1::CloseRecvNotificationFrm"),
                                  QString::fromLocal8Bit(e.what()), false);
    }
}

bool Form1::IsShowRecvNotificationFrm() const
{
    return pRecvNotificationFrm && !pRecvNotificationFrm->IsDisposed();
}

} // namespace KestrelApp
