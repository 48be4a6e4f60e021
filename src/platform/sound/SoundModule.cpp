// The sound library's entry for the program, which loads the library the first time it plays a tone.

#include "platform/sound/QtSoundPlayer.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void* tessela_new_sound_player()
{
    return static_cast<KestrelApp::Platform::SoundPlayer*>(new KestrelApp::Platform::QtSoundPlayer);
}
