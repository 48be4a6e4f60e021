#include "platform/sound/QtSoundPlayer.h"

#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

namespace KestrelApp::Platform {

QtSoundPlayer::QtSoundPlayer() : m_effect(std::make_unique<QSoundEffect>()) {}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::playWave(const QString& path)
{
    m_effect->stop();
    const QUrl source = QUrl::fromLocalFile(path);
    if (m_effect->source() != source)
        m_effect->setSource(source);
    // Loading runs in the background; a tone asked for while it loads starts once it is ready.
    m_effect->play();
}

void QtSoundPlayer::beep()
{
    QApplication::beep();
}

} // namespace KestrelApp::Platform
