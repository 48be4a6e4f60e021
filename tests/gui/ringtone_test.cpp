// The default ring tone the program ships: a real WAV file in the program's sound folder, named by the default
// settings, and what an arrival plays with those settings.

#include "Form1TestSupport.h"
#include "support/RecordingSound.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace KestrelApp;
using TesselaTest::RecordingSound;

namespace {

const QString kToneName = QStringLiteral("着信音_ピンポン1.WAV");

// The build puts the sound folder beside the program; the test's program folder gets a copy of it.
QString installSoundFolder(const QString& programDir)
{
    const QString built = QStringLiteral(TESSELA_BINARY_DIR "/src/sound/") + kToneName;
    QDir().mkpath(programDir + QStringLiteral("/sound"));
    const QString copy = programDir + QStringLiteral("/sound/") + kToneName;
    QFile::copy(built, copy);
    return copy;
}

struct Wave
{
    quint16 format = 0, channels = 0, bits = 0;
    quint32 rate = 0, byteRate = 0;
    QByteArray data;
};

// Reads the chunks of a RIFF WAVE file; false when it is not one.
bool readWave(const QByteArray& file, Wave& wave)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const QByteArray id = file.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        const qsizetype body = at + 8;
        if (body + qsizetype(size) > file.size())
            return false;
        if (id == "fmt " && size >= 16) {
            const char* f = file.constData() + body;
            wave.format = qFromLittleEndian<quint16>(f);
            wave.channels = qFromLittleEndian<quint16>(f + 2);
            wave.rate = qFromLittleEndian<quint32>(f + 4);
            wave.byteRate = qFromLittleEndian<quint32>(f + 8);
            wave.bits = qFromLittleEndian<quint16>(f + 14);
            haveFormat = true;
        } else if (id == "data") {
            wave.data = file.mid(body, size);
        }
        at = body + size + (size & 1);
    }
    return haveFormat && !wave.data.isEmpty();
}

// The loudest sample between two times, as a fraction of full scale (16-bit mono).
double peak(const Wave& wave, double from, double to)
{
    const auto* samples = reinterpret_cast<const qint16*>(wave.data.constData());
    const qsizetype count = wave.data.size() / 2;
    const auto first = std::min<qsizetype>(count, qsizetype(from * wave.rate));
    const auto last = std::min<qsizetype>(count, qsizetype(to * wave.rate));
    int loudest = 0;
    for (qsizetype i = first; i < last; ++i)
        loudest = std::max(loudest, std::abs(int(qFromLittleEndian(samples[i]))));
    return loudest / 32768.0;
}

} // namespace

TEST(RingTone, TheDefaultToneIsAPlayableTwoToneChimeInTheSoundFolder)
{
    TesselaTest::ScopedTestEnv env;
    const QString tone = installSoundFolder(env.programDir());
    EXPECT_EQ(XmlCls().pstrRecvPopupDisplayRingToneFilename, tone);

    QFile file(tone);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the build made no ring tone";
    Wave wave;
    ASSERT_TRUE(readWave(file.readAll(), wave));
    EXPECT_EQ(wave.format, 1); // PCM, which every player reads
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.bits, 16);
    EXPECT_EQ(wave.byteRate, wave.rate * 2);
    const double seconds = double(wave.data.size()) / wave.byteRate;
    EXPECT_GE(seconds, 1.0);
    EXPECT_LE(seconds, 3.0);
    // Two strikes: the first sounds at once, the second after it has faded; the end is silent.
    EXPECT_GT(peak(wave, 0.0, 0.1), 0.3);
    EXPECT_GT(peak(wave, 0.42, 0.52), peak(wave, 0.32, 0.42));
    EXPECT_LT(peak(wave, seconds - 0.002, seconds), 0.01);
}

TEST(RingTone, AnArrivalWithTheDefaultSettingsPlaysTheShippedTone)
{
    TesselaTest::Form1World world;
    const QString tone = installSoundFolder(world.env.programDir());
    RecordingSound sound;
    world.form->xmlData = XmlCls();
    world.showAndActivate();
    world.form->blnIsLogIn = world.form->blnIsOnline = true;
    world.form->hide();

    world.form->ShowRecvNotification(true, false, false);

    EXPECT_EQ(sound.waves, std::vector<QString>({tone}));
    EXPECT_EQ(sound.beeps, 0);
    world.form->CloseRecvNotificationFrm();
}
