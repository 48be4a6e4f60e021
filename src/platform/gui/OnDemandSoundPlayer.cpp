/*
 * Forwards wave tones to a player that is fetched on demand and may be missing, while the beep
 * goes straight to QApplication.
 */
#include "platform/gui/OnDemandSoundPlayer.h"

#include <QApplication>

namespace KestrelApp::Platform {

OnDemandSoundPlayer::OnDemandSoundPlayer() = default;

OnDemandSoundPlayer::~OnDemandSoundPlayer() = default;

void OnDemandSoundPlayer::playWave(const QString& path)
{
    if (SoundPlayer* player = m_player.get())
        player->playWave(path);
}

void OnDemandSoundPlayer::beep()
{
    QApplication::beep();
}

} // namespace KestrelApp::Platform
