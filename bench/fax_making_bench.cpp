// Making an outgoing fax of a 10-page A4 PDF at fine resolution (204 x 196 dpi, CCITT G4), against Ghostscript's
// fax device on the same PDF in the same run (gs -sDEVICE=tiffg4 -r204x196, the converter other fax programs on
// Linux use). Each conversion runs in a process of its own, so its peak memory is its own; the figures are printed
// as ratios of wall time and of peak resident memory to Ghostscript's.

#include "fax_making/FaxMaker.h"
#include "platform/OpenedFolder.h"
#include "support/GhostscriptPdf.h"

#include <QDir>
#include <QElapsedTimer>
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

extern char** environ;

namespace {

constexpr const char* MakeOption = "--make";

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Ten A4 pages of what offices fax: a heading, forty lines of small print, a rule and a box on each.
QString document()
{
    const QString pdf = folder().filePath(QStringLiteral("ten.pdf"));
    if (!QFile::exists(pdf)) {
        const QByteArray program =
            "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
            "1 1 10 { /Helvetica findfont 24 scalefont setfont 72 770 moveto (Quotation) show "
            "/Helvetica findfont 9 scalefont setfont 80 14 740 { 72 exch moveto "
            "(Item description .............................................. 12 x 1,000 JPY = 12,000 JPY) show } for "
            "0.5 setlinewidth 72 70 moveto 451 0 rlineto stroke 400 40 100 20 rectfill showpage pop } for\n";
        if (!TesselaTest::ghostscriptPdf(program, pdf))
            std::fprintf(stderr, "gs could not make the PDF\n");
    }
    return pdf;
}

struct Cost
{
    double seconds = 0;
    double peakMiB = 0;
};

bool runChild(const std::vector<std::string>& args, Cost& cost)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    cost.seconds = timer.nsecsElapsed() / 1e9;
    cost.peakMiB = usage.ru_maxrss / 1024.0;
    return true;
}

std::map<std::string, Cost> g_costs;

void measure(benchmark::State& state, const char* name, const std::vector<std::string>& args)
{
    Cost best{1e9, 0};
    for (auto _ : state) {
        Cost cost;
        if (!runChild(args, cost)) {
            state.SkipWithError("the conversion's process failed");
            return;
        }
        // The quickest run and the largest peak: the time least disturbed by the machine, the memory at its worst.
        best.seconds = std::min(best.seconds, cost.seconds);
        best.peakMiB = std::max(best.peakMiB, cost.peakMiB);
    }
    state.counters["peak_MiB"] = best.peakMiB;
    g_costs[name] = best;
}

void BM_Ghostscript(benchmark::State& state)
{
    const std::string out = folder().filePath(QStringLiteral("gs.tif")).toStdString();
    measure(state, "gs",
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg4", "-r204x196", "-sOutputFile=" + out,
             document().toStdString()});
}
BENCHMARK(BM_Ghostscript)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Tessela(benchmark::State& state)
{
    const QString out = folder().filePath(QStringLiteral("tessela"));
    QDir().mkpath(out);
    measure(state, "tessela",
            {QCoreApplication::applicationFilePath().toStdString(), MakeOption, document().toStdString(),
             out.toStdString()});
}
BENCHMARK(BM_Tessela)->Unit(benchmark::kMillisecond)->Iterations(5);

// The child: makes the fax into the folder as the send window does, then removes it for the next run.
int makeFax(const char* input, const char* output)
{
    QString error;
    const KestrelApp::Platform::OpenedFolder target =
        KestrelApp::Platform::OpenedFolder::open(QString::fromLocal8Bit(output), &error);
    KestrelApp::FaxMaking::Request request;
    request.documents.append({QString::fromLocal8Bit(input), false});
    const std::atomic_bool stop{false};
    const auto result = KestrelApp::FaxMaking::FaxMaker::make(request, target, QDateTime::currentDateTime(),
                                                              QStringLiteral("0312345678"), true, stop);
    if (!result.ok || result.pages != 10) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    return target.removeFile(QFileInfo(result.path).fileName(), nullptr) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The conversion itself: PDF pages need no application object (a cover page would, for its fonts).
    if (argc == 4 && std::strcmp(argv[1], MakeOption) == 0)
        return makeFax(argv[2], argv[3]);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto gs = g_costs.find("gs");
    const auto ours = g_costs.find("tessela");
    if (gs == g_costs.end() || ours == g_costs.end() || gs->second.seconds <= 0 || gs->second.peakMiB <= 0)
        return 0;
    std::printf("\n10-page A4 PDF at 204x196 dpi: Ghostscript %.3f s, %.1f MiB; Tessela %.3f s, %.1f MiB\n",
                gs->second.seconds, gs->second.peakMiB, ours->second.seconds, ours->second.peakMiB);
    std::printf("time ratio (Tessela / Ghostscript): %.2f\n", ours->second.seconds / gs->second.seconds);
    std::printf("peak memory ratio (Tessela / Ghostscript): %.2f\n", ours->second.peakMiB / gs->second.peakMiB);
    return 0;
}
