/*
 * Turns the notice settings and the three arrival flags into a rule. Sound and window are judged
 * apart, so an arrival may ring without a window or show one silently; a setting counts as on only
 * at exactly 1.
 */
#include "app/NoticeRule.h"

#include "foundation/XmlCls.h"

#include <QFileInfo>

namespace KestrelApp {

NoticeRule NoticeRule::decide(const XmlCls& s, bool bNotifyFax, bool bNotifyVoice, bool bNotifySendResult)
{
    NoticeRule rule;
    if (s.nMailIsConfirmed != 1 || !(bNotifyFax || bNotifyVoice || bNotifySendResult))
        return rule;

    const bool toneWanted = (bNotifyVoice && s.nRecvPopupDisplayRingTone_Msg == 1) ||
                            (bNotifyFax && s.nRecvPopupDisplayRingTone_Fax == 1) ||
                            (bNotifySendResult && s.nRecvPopupDisplayRingTone_Ret == 1);
    if (s.nRecvPopupDisplayRingToneIsSounded == 1 && toneWanted) {
        const QFileInfo file(s.pstrRecvPopupDisplayRingToneFilename);
        // A folder or a missing file fails isFile() and gives the beep, as does an empty name.
        if (!s.pstrRecvPopupDisplayRingToneFilename.isEmpty() && file.isFile()) {
            rule.sound = Sound::Wave;
            rule.wavePath = file.absoluteFilePath();
        } else {
            rule.sound = Sound::Beep;
        }
    }

    if (s.nRecvPopupDisplay == 1) {
        rule.fax = bNotifyFax && s.nRecvPopupDisplay_Fax == 1;
        rule.sendResult = bNotifySendResult && s.nRecvPopupDisplay_Ret == 1;
        rule.voice = bNotifyVoice && s.nRecvPopupDisplay_Msg == 1;
        // When only voice arrives and its display is off, no button remains and no window is asked
        // for.
        rule.window = rule.fax || rule.sendResult || rule.voice;
    }
    return rule;
}

} // namespace KestrelApp
