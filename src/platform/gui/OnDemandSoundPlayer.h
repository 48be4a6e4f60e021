#pragma once

#include "platform/Sound.h"

#include <memory>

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

    // Whether the player has been loaded (by a first tone).
    bool loaded() const { return m_player != nullptr; }

    // The library's name and its factory.
    static constexpr const char* Library = "tessela_sound";
    static constexpr const char* Factory = "tessela_new_sound_player";

private:
    std::unique_ptr<SoundPlayer> m_player;
    bool m_tried = false;
};

} // namespace KestrelApp::Platform
