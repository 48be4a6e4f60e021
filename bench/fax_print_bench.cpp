// Printing a 10-page fine-resolution fax (1728 x 2292 dots, 204 x 196 dpi, CCITT G4): every page read with
// libtiff and drawn at its true size onto the printer device, the PDF document the print component hands to
// the scheduler. The baseline, run beside it, draws the same ten pages, decoded beforehand, with a bare
// QPdfWriter: the ratio of the two is the component's own cost (reading, paper choice) on top of Qt's drawing.
// The process's peak memory is reported with each figure.

#include "platform/print/FaxPageRender.h"
#include "platform/print/FaxTiffReader.h"
#include "support/FaxTiffFiles.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <vector>

using namespace KestrelApp::Platform;

namespace {

constexpr int Pages = 10;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString fineFax()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("fine.tif"));
        if (!TesselaTest::writeFaxTiff(file, {1728, 2292, 204, 196, 4, Pages}))
            std::fprintf(stderr, "cannot write the fax\n");
        return file;
    }();
    return path;
}

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The thread's processor time: the machines these run on are shared, and wall time would measure the others.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Pages per processor second of each measurement, for the ratio printed at the end.
double g_component = 0;
double g_baseline = 0;

void report(benchmark::State& state, double started, double& rate)
{
    const double seconds = cpuSeconds() - started;
    rate = seconds > 0 ? double(state.iterations()) * Pages / seconds : 0;
    state.counters["pages_per_s"] = benchmark::Counter(double(state.iterations()) * Pages, benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = peakMemoryMiB();
}

void BM_FaxPrintComponentRender(benchmark::State& state)
{
    const QString fax = fineFax();
    const QString out = folder().filePath(QStringLiteral("component.pdf"));
    const double started = cpuSeconds();
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        RenderedFax rendered;
        if (!RenderFaxPages(printer, {fax}, QString(), rendered) || rendered.pages != Pages)
            state.SkipWithError(rendered.error.toUtf8().constData());
    }
    report(state, started, g_component);
}
BENCHMARK(BM_FaxPrintComponentRender)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BaselineBarePdfWriter(benchmark::State& state)
{
    std::vector<QImage> images;
    FaxTiffReader reader(fineFax());
    for (int i = 0; i < reader.pageCount(); ++i) {
        FaxPage page;
        if (reader.readPage(i, page))
            images.push_back(page.image);
    }
    const QString out = folder().filePath(QStringLiteral("baseline.pdf"));
    const double started = cpuSeconds();
    for (auto _ : state) {
        QPdfWriter writer(out);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(1200);
        QPainter painter(&writer);
        for (size_t i = 0; i < images.size(); ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawImage(QRectF(0, 0, writer.width(), writer.height()), images[i]);
        }
    }
    report(state, started, g_baseline);
}
BENCHMARK(BM_BaselineBarePdfWriter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_component > 0 && g_baseline > 0)
        std::printf("fax print: %.1f pages per processor second, %.2f x the bare PdfWriter baseline (%.1f pages/s); "
                    "peak memory %.1f MiB\n",
                    g_component, g_component / g_baseline, g_baseline, peakMemoryMiB());
    return 0;
}
