#pragma once

#include "platform/Sound.h"

#include <QString>

#include <vector>

namespace TesselaTest {

// Takes the program's sounds while it lives and writes down what was asked for.
class RecordingSound final : public KestrelApp::Platform::SoundPlayer
{
public:
    RecordingSound() { install(this); }
    ~RecordingSound() override { install(nullptr); }
    void playWave(const QString& path) override { waves.push_back(path); }
    void beep() override { ++beeps; }

    std::vector<QString> waves;
    int beeps = 0;
};

} // namespace TesselaTest
