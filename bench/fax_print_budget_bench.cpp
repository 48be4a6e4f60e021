// What a hostile fax costs the print component against a normal one: a few kilobytes of G4 asking for a page of
// 22000 x 22000 dots, and one of 1728 x 65535, each drawn into the print document as a job of its own, beside a
// normal 10-page fine fax (1728 x 2292 dots, 204 x 196 dpi). Each job runs in a fresh process of this program, so
// that its peak memory is its own; the figures are that process's peak resident memory and processor time, and
// the hostile jobs are printed as ratios to the normal fax measured in the same run (the budget: a hostile page
// costs no more than twice the normal fax's memory). The hostile pages are measured in colour too, beside a real
// colour page as large as one comes.

#include "platform/print/FaxPageRender.h"
#include "support/FaxTiffFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace KestrelApp::Platform;

extern char** environ;

namespace {

constexpr const char* RenderOption = "--render";

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString fax(const char* name, const TesselaTest::FaxTiffParams& params)
{
    const QString file = folder().filePath(QString::fromLatin1(name));
    if (!QFile::exists(file) && !TesselaTest::writeFaxTiff(file, params))
        std::fprintf(stderr, "cannot write %s\n", name);
    return file;
}

// One job in a child process of this program: its peak memory (MiB) and processor time (s); false if it failed.
struct Cost
{
    double peakMiB = 0;
    double cpuSeconds = 0;
};

bool renderInChild(const QString& file, Cost& cost)
{
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string input = file.toStdString();
    const std::string output = folder().filePath(QStringLiteral("out.pdf")).toStdString();
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(RenderOption),
                            const_cast<char*>(input.c_str()), const_cast<char*>(output.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    cost.peakMiB = usage.ru_maxrss / 1024.0;
    cost.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return true;
}

// The largest cost of each job over its runs: the budget is about the worst.
std::map<std::string, Cost> g_costs;

void measure(benchmark::State& state, const char* name, const QString& file)
{
    Cost worst;
    for (auto _ : state) {
        Cost cost;
        if (!renderInChild(file, cost)) {
            state.SkipWithError("the job's process failed");
            return;
        }
        worst.peakMiB = std::max(worst.peakMiB, cost.peakMiB);
        worst.cpuSeconds = std::max(worst.cpuSeconds, cost.cpuSeconds);
    }
    state.counters["peak_MiB"] = worst.peakMiB;
    state.counters["cpu_s"] = worst.cpuSeconds;
    g_costs[name] = worst;
}

void BM_NormalFineFax10Pages(benchmark::State& state)
{
    measure(state, "normal", fax("normal.tif", {1728, 2292, 204, 196, 4, 10}));
}
BENCHMARK(BM_NormalFineFax10Pages)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HostilePage22000Square(benchmark::State& state)
{
    measure(state, "22000 x 22000", fax("square.tif", {22000, 22000, 204, 196, 4, 1}));
}
BENCHMARK(BM_HostilePage22000Square)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HostilePage1728x65535(benchmark::State& state)
{
    measure(state, "1728 x 65535", fax("lines.tif", {1728, 65535, 204, 196, 4, 1}));
}
BENCHMARK(BM_HostilePage1728x65535)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same hostile pages in colour, and a real colour page as large as one comes (an A4 scan at 600 dpi), which is
// reduced as it is read to the resolution colour prints at.
void BM_HostileColourPage22000Square(benchmark::State& state)
{
    measure(state, "22000 x 22000 in colour", fax("square-colour.tif", {22000, 22000, 204, 196, 5, 1, false, true}));
}
BENCHMARK(BM_HostileColourPage22000Square)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HostileColourPage1728x65535(benchmark::State& state)
{
    measure(state, "1728 x 65535 in colour", fax("lines-colour.tif", {1728, 65535, 204, 196, 5, 1, false, true}));
}
BENCHMARK(BM_HostileColourPage1728x65535)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ColourScanA4At600Dpi(benchmark::State& state)
{
    measure(state, "colour A4 at 600 dpi", fax("scan-colour.tif", {4961, 7016, 600, 600, 5, 1, false, true}));
}
BENCHMARK(BM_ColourScanA4At600Dpi)->Unit(benchmark::kMillisecond)->Iterations(5);

// The child: draws the one file into the document and ends; a refused page is no failure of the job's process.
int renderJob(const char* input, const char* output)
{
    RenderedFax rendered;
    RenderFaxDocument(QString::fromLocal8Bit(output), {QString::fromLocal8Bit(input)}, QString(), rendered);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], RenderOption) == 0)
        return renderJob(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto normal = g_costs.find("normal");
    if (normal == g_costs.end() || normal->second.peakMiB <= 0 || normal->second.cpuSeconds <= 0)
        return 0;
    std::printf("\nnormal 10-page fine fax: peak memory %.1f MiB, processor time %.3f s\n", normal->second.peakMiB,
                normal->second.cpuSeconds);
    for (const auto& [name, cost] : g_costs) {
        if (name == "normal")
            continue;
        std::printf("%s page %s: peak memory %.2fx the normal fax (%.1f MiB), processor time %.2fx (%.3f s)\n",
                    name.rfind("colour A4", 0) == 0 ? "real" : "hostile", name.c_str(),
                    cost.peakMiB / normal->second.peakMiB, cost.peakMiB, cost.cpuSeconds / normal->second.cpuSeconds,
                    cost.cpuSeconds);
    }
    return 0;
}
