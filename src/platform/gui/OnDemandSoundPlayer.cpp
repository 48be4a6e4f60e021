#include "platform/gui/OnDemandSoundPlayer.h"

#include "platform/ProgramModule.h"

#include <QApplication>

namespace KestrelApp::Platform {

OnDemandSoundPlayer::OnDemandSoundPlayer() = default;

OnDemandSoundPlayer::~OnDemandSoundPlayer() = default;

void OnDemandSoundPlayer::playWave(const QString& path)
{
    if (!m_tried) {
        m_tried = true;
        QString error;
        m_player = ProgramModule::create<SoundPlayer>(QLatin1String(Library), Factory, error);
        if (!m_player)
            qWarning("the sound player could not be loaded: %s", qPrintable(error));
    }
    if (m_player)
        m_player->playWave(path);
}

void OnDemandSoundPlayer::beep()
{
    QApplication::beep();
}

} // namespace KestrelApp::Platform
