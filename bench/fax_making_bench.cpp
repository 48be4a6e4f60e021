// Making an outgoing fax of a 10-page A4 PDF at fine resolution (204 x 196 dpi, CCITT G4), against Ghostscript's
// fax device on the same PDF in the same run (gs -sDEVICE=tiffg4 -r204x196, the converter other fax programs on
// Linux use). Each conversion runs in a process of its own, so its peak memory is its own: ours is
// bench_fax_making_convert, which holds the converter and what it needs, as a converting process would, and not this
// benchmark's libraries, with the page drawing program it runs beside it (their two peaks added, as they run at the
// same time). The figures are printed as ratios of wall time and of peak resident memory to Ghostscript's.

#include "support/GhostscriptPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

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

// Runs the conversion; a process that prints "peak <own> <drawing>" (KiB) is counted with the program it ran.
bool runChild(const std::vector<std::string>& args, Cost& cost)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const QByteArray said = QFile::encodeName(folder().filePath(QStringLiteral("said.txt")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, said.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    cost.seconds = timer.nsecsElapsed() / 1e9;
    cost.peakMiB = usage.ru_maxrss / 1024.0;
    QFile output(QString::fromLocal8Bit(said));
    long own = 0;
    long drawing = 0;
    if (output.open(QIODevice::ReadOnly) &&
        std::sscanf(output.readAll().constData(), "peak %ld %ld", &own, &drawing) == 2)
        cost.peakMiB = double(own + drawing) / 1024.0;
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
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_fax_making_convert");
    measure(state, "tessela", {program.toStdString(), document().toStdString(), out.toStdString(), "10"});
}
BENCHMARK(BM_Tessela)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
