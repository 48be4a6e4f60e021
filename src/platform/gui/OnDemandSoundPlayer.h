#pragma once

#include "platform/Sound.h"

#include "platform/ProgramModule.h"

namespace KestrelApp::Platform {

// The program's sound: the ring tone player on Qt Multimedia is loaded from its library with the first tone, so
// a run without arrivals never loads the audio stack; the beep is the desktop's own and needs none of it. Without
// the library the tones are silent, and the reason is logged once.
class OnDemandSoundPlayer final : public SoundPlayer
{
public:
    OnDemandSoundPlayer();
    ~OnDemandSoundPlayer() override;

    void playWave(const QString& path) override;
    void beep() override;

    // The player, once a first tone has loaded it; null before.
    SoundPlayer* loaded() const { return m_player.loaded(); }

    // The library's name and its factory.
    static constexpr const char* Library = "tessela_sound";
    static constexpr const char* Factory = "tessela_new_sound_player";

private:
    ProgramModule::OnDemand<SoundPlayer> m_player{Library, Factory, "the sound player"};
};

} // namespace KestrelApp::Platform
