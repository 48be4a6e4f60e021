/*
 * Hands callers the installed sound player, or a do-nothing one while none is installed, so they
 * can play a tone without checking for null.
 */
#include "platform/Sound.h"

namespace KestrelApp::Platform {

namespace {
class SilentPlayer final : public SoundPlayer
{
public:
    void playWave(const QString&) override {}
    void beep() override {}
};
SilentPlayer& silent()
{
    static SilentPlayer player;
    return player;
}
SoundPlayer* g_installed = nullptr;
} // namespace

SoundPlayer& SoundPlayer::current()
{
    return g_installed ? *g_installed : silent();
}

void SoundPlayer::install(SoundPlayer* player)
{
    g_installed = player;
}

} // namespace KestrelApp::Platform
