#pragma once

#include <QString>

namespace KestrelApp::Platform {

// Sound without blocking. The GUI installs a player built on Qt Multimedia; without one nothing sounds.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void playWave(const QString& path) = 0;
    virtual void beep() = 0;

    static SoundPlayer& current();
    // Not owned; nullptr goes back to silence.
    static void install(SoundPlayer* player);
};

} // namespace KestrelApp::Platform
