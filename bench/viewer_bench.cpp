// The fax viewer on a 10-page fine-resolution fax (1728 x 2292 dots, 204 x 196 dpi, CCITT G4), against libtiff
// decoding the same pages on its own (TIFFReadScanline of every row):
//   - the time from asking for a viewer to its first page drawn, against decoding one page, warm and on the viewer's
//     first use in the process (its library loaded on the way), beside a main window as the program's;
//   - the time to save the fax as PDF from a viewer just opened, against decoding every page, and against tiff2pdf
//     writing the same fax as PDF (its time and its file's size);
//   - the memory the open viewer adds to the process (resident memory with the fax shown at fit width, less the
//     memory before the viewer's library was first loaded), against the fax's pages as one-bit images.
// Goals: at most 3x (5x on first use), 2x and 8x. Times are the process's processor time: the machines these run on are
// shared. The viewer is reached as the program reaches it, through its library loaded on first use.

#include "RatioReporter.h"
#include "common/FaxTiffPage.h"

#include "platform/OnDemandFaxViewer.h"
#include "viewer/FaxDocument.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using KestrelApp::Platform::OnDemandFaxViewer;

extern char** environ;

namespace {

constexpr int Pages = 10;
constexpr int Width = 1728;
constexpr int Height = 2292;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A page as a fax carries one: a heading, sixty lines of text, a table and a signature's strokes, drawn at the
// fax's dots and written CCITT G4 as a fax machine sends it. (Nearly empty pages would make decoding look free.)
bool writeTextPage(TIFF* tiff, int page)
{
    QImage paper(Width, Height, QImage::Format_Grayscale8);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.setPen(QPen(Qt::black, 3));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(64);
        painter.setFont(font);
        painter.drawText(140, 220, QStringLiteral("FACSIMILE  page %1 of %2").arg(page + 1).arg(Pages));
        font.setPixelSize(30);
        painter.setFont(font);
        for (int line = 0; line < 60; ++line)
            painter.drawText(140, 330 + line * 28,
                             QStringLiteral("%1. The delivery of order %2 is planned for the %3th; quantities, "
                                            "prices and terms as agreed.")
                                 .arg(line + 1)
                                 .arg(4711 + line * 13)
                                 .arg(line % 28 + 1));
        for (int row = 0; row <= 6; ++row)
            painter.drawLine(140, 2050 + row * 30, 1588, 2050 + row * 30);
        for (int column = 0; column <= 4; ++column)
            painter.drawLine(140 + column * 362, 2050, 140 + column * 362, 2230);
    }
    std::vector<unsigned char> line(size_t(Width + 7) / 8);
    return SimCommon::writeFaxTiffPage(tiff, Width, Height, page, Pages, [&](int y) {
        std::fill(line.begin(), line.end(), 0);
        const uchar* grey = paper.constScanLine(y);
        for (int x = 0; x < Width; ++x) {
            if (grey[x] < 128)
                line[size_t(x / 8)] |= uchar(0x80 >> (x % 8));
        }
        return line.data();
    });
}

QString fineFax()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("fine.tif"));
        TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), "w");
        bool ok = tiff != nullptr;
        for (int page = 0; page < Pages && ok; ++page)
            ok = writeTextPage(tiff, page);
        if (tiff)
            TIFFClose(tiff);
        if (!ok)
            std::fprintf(stderr, "cannot write the fax\n");
        return file;
    }();
    return path;
}

double cpuSeconds()
{
    timespec ts{};
    // The process's, not the thread's: the viewer decodes and draws on threads of its own.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// libtiff alone: every row of the first `pages` pages.
bool decodeWithLibtiff(int pages)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(fineFax()).constData(), "r");
    if (!tiff)
        return false;
    std::vector<unsigned char> line(size_t(TIFFScanlineSize(tiff)));
    bool ok = true;
    for (int page = 0; page < pages && ok; ++page) {
        ok = TIFFSetDirectory(tiff, tdir_t(page)) != 0;
        quint32 height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        for (quint32 row = 0; row < height && ok; ++row)
            ok = TIFFReadScanline(tiff, line.data(), row, 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

// A fine fax of 200 such pages, for the memory a long fax keeps after it was saved.
constexpr int LongPages = 200;

QString longFax()
{
    const QString file = folder().filePath(QStringLiteral("long.tif"));
    TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), "w");
    bool ok = tiff != nullptr;
    for (int page = 0; page < LongPages && ok; ++page)
        ok = writeTextPage(tiff, page % Pages);
    if (tiff)
        TIFFClose(tiff);
    if (!ok)
        std::fprintf(stderr, "cannot write the long fax\n");
    return file;
}

// A new viewer on the fax, once its first page is drawn; null when none came.
QWidget* openViewer(const QString& fax = fineFax())
{
    if (!OnDemandFaxViewer::instance().show(fax, {}))
        return nullptr;
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("FaxViewerWindow") && widget->isVisible() &&
            !widget->property("benchSeen").toBool())
            window = widget;
    }
    if (!window)
        return nullptr;
    window->setProperty("benchSeen", true);
    const QObject* pages = window->findChild<QObject*>(QStringLiteral("FaxViewerPages"));
    // The page comes from the viewer's decoding thread: wait for its events, up to a deadline.
    QElapsedTimer waited;
    waited.start();
    while (pages && waited.elapsed() < 10000 && pages->property("paintedPages").toInt() == 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return pages && pages->property("paintedPages").toInt() > 0 ? window : nullptr;
}

void closeViewer(QWidget* window)
{
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_LibtiffOnePage(benchmark::State& state)
{
    for (auto _ : state) {
        const double started = cpuSeconds();
        if (!decodeWithLibtiff(1))
            state.SkipWithError("libtiff could not decode the fax");
        state.SetIterationTime(cpuSeconds() - started);
    }
}
BENCHMARK(BM_LibtiffOnePage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LibtiffAllPages(benchmark::State& state)
{
    for (auto _ : state) {
        const double started = cpuSeconds();
        if (!decodeWithLibtiff(Pages))
            state.SkipWithError("libtiff could not decode the fax");
        state.SetIterationTime(cpuSeconds() - started);
    }
}
BENCHMARK(BM_LibtiffAllPages)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ViewerFirstPage(benchmark::State& state)
{
    for (auto _ : state) {
        const double started = cpuSeconds();
        QWidget* window = openViewer();
        const double elapsed = cpuSeconds() - started;
        if (!window) {
            state.SkipWithError("no viewer showed the fax");
            break;
        }
        state.SetIterationTime(elapsed);
        closeViewer(window);
    }
}
BENCHMARK(BM_ViewerFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ViewerSavePdf(benchmark::State& state)
{
    const QString pdf = folder().filePath(QStringLiteral("fine.pdf"));
    for (auto _ : state) {
        QWidget* window = openViewer();
        if (!window) {
            state.SkipWithError("no viewer showed the fax");
            break;
        }
        // The pictures beside the column are drawn first: their decoding is the window's, not the save's.
        const QObject* pictures = window->findChild<QObject*>(QStringLiteral("FaxViewerThumbnails"));
        QElapsedTimer waited;
        waited.start();
        while (pictures && waited.elapsed() < 10000 && pictures->property("picturesPending").toInt() > 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bool saved = false;
        const double started = cpuSeconds();
        QMetaObject::invokeMethod(window, "savePdf", Q_RETURN_ARG(bool, saved), Q_ARG(QString, pdf));
        state.SetIterationTime(cpuSeconds() - started);
        if (!saved)
            state.SkipWithError("the PDF was not saved");
        closeViewer(window);
    }
}
BENCHMARK(BM_ViewerSavePdf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// tiff2pdf on the same fax, side by side: the processor time of its process, and the size of what it writes.
qint64 g_tiff2pdfBytes = 0;

void BM_Tiff2pdf(benchmark::State& state)
{
    const std::string output = folder().filePath(QStringLiteral("tiff2pdf.pdf")).toStdString();
    const std::string input = fineFax().toStdString();
    for (auto _ : state) {
        const char* argv[] = {"tiff2pdf", "-o", output.c_str(), input.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "tiff2pdf", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("tiff2pdf could not be started (libtiff-tools)");
            break;
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tiff2pdf failed");
            break;
        }
        state.SetIterationTime(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    }
    g_tiff2pdfBytes = QFileInfo(QString::fromStdString(output)).size();
}
BENCHMARK(BM_Tiff2pdf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fineFax();

    // A fax is opened from the program's main window, which is on screen by then: Qt's style, its image plugins
    // (the style's first icon loads them all) and the fonts of Japanese text are the program's, loaded at its
    // start. The window stays, as the program's does; what the viewer's first use adds is measured beside it.
    QMainWindow program;
    program.setWindowTitle(QStringLiteral("一覧"));
    program.menuBar()->addMenu(QStringLiteral("ファイル(&F)"))->addAction(QStringLiteral("終了(&X)"));
    program.addToolBar(QStringLiteral("ツールバー"))->addAction(QStringLiteral("受信"));
    auto* list = new QTreeWidget(&program);
    list->setHeaderLabels({QStringLiteral("種別"), QStringLiteral("相手先"), QStringLiteral("件名")});
    new QTreeWidgetItem(list, {QStringLiteral("FAX"), QStringLiteral("株式会社見本"), QStringLiteral("ご注文の件")});
    program.setCentralWidget(list);
    program.statusBar()->showMessage(QStringLiteral("準備完了"));
    program.resize(734, 580);
    program.show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();

    // The memory first, before anything has loaded the viewer.
    QApplication::processEvents();
    const double before = residentBytes();
    // The first viewer of the process is also the viewer's first use: its library is loaded on the way.
    const double firstStarted = cpuSeconds();
    QWidget* window = openViewer();
    const double firstUse = window ? cpuSeconds() - firstStarted : 0;
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    const double after = residentBytes();
    if (window)
        closeViewer(window);
    const double oneBitPages = double(Pages) * ((Width + 31) / 32 * 4) * Height;

    // A long fax open after "PDF保存": what it keeps is bounded by the document's budget, not by its pages. Once as
    // it came, once with every page turned, so that every page is decoded, turned and coded again for the file.
    const QString longFile = longFax();
    const double beforeLong = residentBytes();
    double afterLong = 0;
    double afterTurned = 0;
    if (QWidget* longWindow = openViewer(longFile)) {
        const auto save = [longWindow] {
            bool saved = false;
            QMetaObject::invokeMethod(longWindow, "savePdf", Q_RETURN_ARG(bool, saved),
                                      Q_ARG(QString, folder().filePath(QStringLiteral("long.pdf"))));
            for (int i = 0; i < 50; ++i)
                QApplication::processEvents();
            return saved ? residentBytes() : 0;
        };
        afterLong = save();
        auto* pictures = longWindow->findChild<QAbstractItemView*>(QStringLiteral("FaxViewerThumbnails"));
        QAction* halfTurn = nullptr;
        for (QAction* action : longWindow->findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("180°回転"))
                halfTurn = action;
        }
        if (pictures && halfTurn) {
            pictures->selectAll();
            halfTurn->trigger();
            afterTurned = save();
        }
        closeViewer(longWindow);
    }

    TesselaBench::RatioReporter reporter({
        {"first page shown / libtiff decoding one page (goal <= 3)", "BM_ViewerFirstPage", "BM_LibtiffOnePage"},
        {"PDF saved / libtiff decoding all pages (goal <= 2)", "BM_ViewerSavePdf", "BM_LibtiffAllPages"},
        {"PDF saved / tiff2pdf on the same fax (goal <= 2)", "BM_ViewerSavePdf", "BM_Tiff2pdf"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatios();
    const double onePage = reporter.seconds("BM_LibtiffOnePage");
    if (firstUse <= 0 || onePage <= 0)
        std::printf("first page shown on the viewer's first use: not measured\n");
    else
        std::printf(
            "first page shown on the viewer's first use / libtiff decoding one page (goal <= 5): %.2fx (%.1f us "
            "vs %.1f us)\n",
            firstUse / onePage, firstUse * 1e6, onePage * 1e6);
    const qint64 savedBytes = QFileInfo(folder().filePath(QStringLiteral("fine.pdf"))).size();
    if (g_tiff2pdfBytes > 0 && savedBytes > 0)
        std::printf("PDF saved / tiff2pdf's file, in size (goal <= 1): %.2fx (%lld vs %lld bytes)\n",
                    double(savedBytes) / double(g_tiff2pdfBytes), static_cast<long long>(savedBytes),
                    static_cast<long long>(g_tiff2pdfBytes));
    if (!window || before <= 0)
        std::printf("memory added by the open viewer: not measured\n");
    else
        std::printf("memory added by the open viewer / the pages as one-bit images (goal <= 8): %.2fx (%.1f MiB vs "
                    "%.1f MiB)\n",
                    (after - before) / oneBitPages, (after - before) / 1048576.0, oneBitPages / 1048576.0);
    const auto printLongMemory = [beforeLong](const char* how, double after) {
        if (after <= 0)
            std::printf("memory with a %d-page fax open after saving it as PDF%s: not measured\n", LongPages, how);
        else
            std::printf("memory with a %d-page fax open after saving it as PDF%s / the document's budget (goal <= 1): "
                        "%.2fx (%.1f MiB vs %.1f MiB)\n",
                        LongPages, how, (after - beforeLong) / double(KestrelApp::Viewer::FaxDocument::MaxDecodedBytes),
                        (after - beforeLong) / 1048576.0,
                        double(KestrelApp::Viewer::FaxDocument::MaxDecodedBytes) / 1048576.0);
    };
    printLongMemory("", afterLong);
    printLongMemory(", every page turned", afterTurned);
    return 0;
}
