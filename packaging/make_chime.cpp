// Writes the default ring tone: a two-tone door chime, high then low, as a 16-bit mono PCM WAV file.
// Made at build time so the program ships a tone of its own on a fresh install.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int SampleRate = 22050;
constexpr double Pi = 3.14159265358979323846;

struct Strike
{
    double start;     // seconds
    double frequency; // Hz of the fundamental
    double decay;     // seconds for the sound to fall to 1/e
};

// A struck bar: the fundamental with two weaker overtones that fade faster, and a few milliseconds of
// attack so the tone starts without a click.
double bar(double t, const Strike& s)
{
    if (t < s.start)
        return 0.0;
    const double u = t - s.start;
    const double attack = std::min(1.0, u / 0.004);
    const double body = std::sin(2 * Pi * s.frequency * u) * std::exp(-u / s.decay);
    const double second = 0.35 * std::sin(2 * Pi * s.frequency * 2.76 * u) * std::exp(-u / (s.decay * 0.3));
    const double third = 0.15 * std::sin(2 * Pi * s.frequency * 5.40 * u) * std::exp(-u / (s.decay * 0.15));
    return attack * (body + second + third);
}

void put16(std::ofstream& out, std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void put32(std::ofstream& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }
    // "Pin" on E6, "pon" on C6 a major third below, the second left to ring out.
    const Strike strikes[] = {{0.0, 1318.5, 0.35}, {0.42, 1046.5, 0.55}};
    const double length = 1.6;
    const int count = static_cast<int>(length * SampleRate);

    std::vector<double> mix(static_cast<size_t>(count));
    double peak = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        double v = 0.0;
        for (const Strike& s : strikes)
            v += bar(t, s);
        // The last 50 ms fade to silence so playback ends cleanly.
        const double tail = (length - t) / 0.05;
        if (tail < 1.0)
            v *= tail;
        mix[static_cast<size_t>(i)] = v;
        peak = std::max(peak, std::fabs(v));
    }
    const double gain = peak > 0 ? 0.7 * 32767.0 / peak : 0.0;

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(count) * 2;
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, SampleRate);
    put32(out, SampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (double v : mix)
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * gain))));
    out.close();
    return out ? 0 : 1;
}
