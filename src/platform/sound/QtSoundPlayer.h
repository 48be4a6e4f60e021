#pragma once

#include "platform/Sound.h"

#include <memory>

class QSoundEffect;

namespace KestrelApp::Platform {

// The ring tone through Qt Multimedia: playing starts and returns at once; a new tone replaces one still
// sounding. The beep is the desktop's own. Installed at start-up.
class QtSoundPlayer final : public SoundPlayer
{
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    void playWave(const QString& path) override;
    void beep() override;

    // The effect that plays the tones (for inspection).
    const QSoundEffect& effect() const { return *m_effect; }

private:
    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace KestrelApp::Platform
