#pragma once

#include <QString>

namespace KestrelApp {

class XmlCls;

// What one arrival announcement does, decided from the user's notice settings and the service's three arrival
// flags: at most one sound, and at most one window with a button per kind that is both announced and wanted.
struct NoticeRule
{
    enum class Sound {
        None,
        Wave, // the user's ring tone file
        Beep, // the desktop's beep: the ring tone is wanted but its file is missing
    };

    Sound sound = Sound::None;
    QString wavePath;
    bool window = false;
    // The window's buttons.
    bool fax = false;
    bool sendResult = false;
    bool voice = false;

    // Nothing is done unless arrivals are announced at all and at least one flag is set.
    static NoticeRule decide(const XmlCls& settings, bool bNotifyFax, bool bNotifyVoice, bool bNotifySendResult);
};

} // namespace KestrelApp
