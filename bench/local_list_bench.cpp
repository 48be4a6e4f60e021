// The message list on an office's years of faxes: the adapter's received folder holding 10,000 and 50,000 faxes,
// against a bare QTreeWidget doing the same work on the same folder in the same run:
//   - choosing the folder (the list filled and sorted), against listing the folder with each file's size and
//     time and filling a bare list with the same cells;
//   - sorting by a column with nothing and with every row selected, against the bare list's sortItems;
//   - select all and copy, against selecting all in the bare list and reading the selected rows' paths;
//   - deleting 1,000 files (to the trash, then the list filled again), against trashing the same files and
//     filling the bare list again;
//   - the heap the filled list takes per row, against the bare list's.
// Goals: at most 2x, and no more memory per row. A filling that runs on after the call returns is timed to its
// last row. The longest time the window did not answer a 20 ms timer during each step is printed with them.

#include "LocalFoldersTestSupport.h"
#include "RatioReporter.h"

#include "server_folders/ServerListCells.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace KestrelApp;
using namespace KestrelApp::ServerList;

namespace {

constexpr int Deleted = 1000;

struct World
{
    TesselaTest::LocalWorld local;
    QTreeWidget bare;
    int files = 0;

    World()
    {
        local.logIn();
        bare.setColumnCount(ColumnCount);
        bare.setSelectionMode(QAbstractItemView::ExtendedSelection);
        bare.resize(800, 600);
        bare.show();
    }
};

World* world = nullptr;
std::map<std::string, qint64> longestStall;

QString faxName(int i)
{
    const QDateTime when = QDateTime(QDate(2019, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 3517);
    return when.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral("_03%1.tif").arg(11110000 + i * 7 % 9000000);
}

void makeFile(const QString& folder, int i)
{
    QFile file(folder + QLatin1Char('/') + faxName(i));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(1 + i % 5000, 'x'));
}

// The received folder holding exactly the faxes 0 .. files - 1.
void haveFiles(int files)
{
    const QString folder = world->local.recv();
    if (world->files > files) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        world->files = 0;
    }
    for (int i = world->files; i < files; ++i)
        makeFile(folder, i);
    world->files = files;
}

void emptyTrash()
{
    QDir(world->local.env.home() + QStringLiteral("/.local/share/Trash")).removeRecursively();
}

Form1& form()
{
    return *world->local.form;
}

// Lets a filling that runs on in the event loop finish.
void settle()
{
    QCoreApplication::sendPostedEvents();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

void waitForRows(QTreeWidget* list, int rows)
{
    QElapsedTimer limit;
    limit.start();
    while (list->topLevelItemCount() < rows && limit.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

void chooseFolder(int rows)
{
    form().lblRecvFax_Click();
    waitForRows(form().MailListLV, rows);
}

// What a bare list shows for the same folder: each file's path, name, time and size.
void bareFill(int rows)
{
    QTreeWidget& bare = world->bare;
    bare.clear();
    const QFileInfoList infos =
        QDir(world->local.recv()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    QList<QTreeWidgetItem*> items;
    items.reserve(infos.size());
    for (const QFileInfo& info : infos) {
        auto* row = new QTreeWidgetItem;
        row->setText(ColFilePath, info.filePath());
        row->setText(ColMessageId, QStringLiteral("0"));
        row->setText(ColDate, info.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        row->setText(ColTelNo, info.fileName().section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, 0));
        row->setText(ColFileName, info.fileName());
        row->setText(ColSize, QString::number(info.size()) + QStringLiteral("B"));
        items.append(row);
    }
    bare.addTopLevelItems(items);
    bare.sortItems(ColDate, Qt::DescendingOrder);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(rows);
}

// Runs a step with a 20 ms timer and keeps the longest gap between its ticks.
void timed(const std::string& key, const std::function<void()>& step)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ping;
    ping.setInterval(20);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    ping.start();
    step();
    longest = std::max(longest, clock.elapsed() - last);
    ping.stop();
    qint64& kept = longestStall[key];
    kept = std::max(kept, longest);
}

void BM_ChooseFolder(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    haveFiles(rows);
    for (auto _ : state) {
        state.PauseTiming();
        form().MailListLV->clear();
        state.ResumeTiming();
        timed("ChooseFolder/" + std::to_string(rows), [rows] { chooseFolder(rows); });
    }
}

void BM_BareFill(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    haveFiles(rows);
    for (auto _ : state) {
        state.PauseTiming();
        world->bare.clear();
        state.ResumeTiming();
        bareFill(rows);
    }
}

void sortBench(benchmark::State& state, bool allSelected)
{
    const int rows = static_cast<int>(state.range(0));
    haveFiles(rows);
    chooseFolder(rows);
    if (allSelected)
        form().MailListLV->selectAll();
    else
        form().MailListLV->clearSelection();
    settle();
    int column = ColTelNo;
    for (auto _ : state) {
        timed(std::string(allSelected ? "SortAllSelected/" : "Sort/") + std::to_string(rows), [&] {
            form().MailListLV_ColumnClick(column);
            QCoreApplication::processEvents();
        });
        column = column == ColTelNo ? ColSize : ColTelNo;
    }
    if (form().MailListLV->selectedItems().size() != (allSelected ? rows : 0))
        state.SkipWithError("the selection did not survive the sort");
}

void bareSortBench(benchmark::State& state, bool allSelected)
{
    const int rows = static_cast<int>(state.range(0));
    haveFiles(rows);
    bareFill(rows);
    if (allSelected)
        world->bare.selectAll();
    settle();
    int column = ColTelNo;
    bool ascending = true;
    for (auto _ : state) {
        world->bare.sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        QCoreApplication::processEvents();
        column = column == ColTelNo ? ColSize : ColTelNo;
        ascending = !ascending;
    }
}

void BM_Sort(benchmark::State& state)
{
    sortBench(state, false);
}
void BM_BareSort(benchmark::State& state)
{
    bareSortBench(state, false);
}
void BM_SortAllSelected(benchmark::State& state)
{
    sortBench(state, true);
}
void BM_BareSortAllSelected(benchmark::State& state)
{
    bareSortBench(state, true);
}

void BM_SelectAllAndCopy(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    haveFiles(rows);
    chooseFolder(rows);
    for (auto _ : state) {
        state.PauseTiming();
        form().MailListLV->clearSelection();
        settle();
        state.ResumeTiming();
        timed("SelectAllAndCopy/" + std::to_string(rows), [] {
            form().mnuE_SelAll_Click();
            form().CopyClipboard();
            QCoreApplication::processEvents();
        });
    }
}

void BM_BareSelectAllAndRead(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    haveFiles(rows);
    bareFill(rows);
    for (auto _ : state) {
        state.PauseTiming();
        world->bare.clearSelection();
        settle();
        state.ResumeTiming();
        world->bare.selectAll();
        QStringList paths;
        for (const QTreeWidgetItem* row : world->bare.selectedItems())
            paths << row->text(ColFilePath);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(paths.size());
    }
}

// The faxes deleted are the first 1,000 rows as the list is sorted; they are made again between iterations.
QStringList firstRowsSelected(QTreeWidget* list)
{
    list->clearSelection();
    QStringList paths;
    QItemSelection selection(list->model()->index(0, 0), list->model()->index(Deleted - 1, ColumnCount - 1));
    list->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (int i = 0; i < Deleted; ++i)
        paths << list->topLevelItem(i)->text(ColFilePath);
    return paths;
}

void remake(const QStringList& paths)
{
    for (const QString& path : paths) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(100, 'x'));
    }
}

void BM_Delete1000(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    haveFiles(rows);
    QStringList paths;
    for (auto _ : state) {
        state.PauseTiming();
        remake(paths);
        emptyTrash();
        chooseFolder(rows);
        paths = firstRowsSelected(form().MailListLV);
        settle();
        state.ResumeTiming();
        timed("Delete1000/" + std::to_string(rows), [rows] {
            form().DeleteSelectLocalFiles();
            waitForRows(form().MailListLV, rows - Deleted);
        });
    }
    const bool shown = form().MailListLV->topLevelItemCount() == rows - Deleted;
    remake(paths);
    emptyTrash();
    if (!shown)
        state.SkipWithError("the list does not show what is left");
}

void BM_BareDelete1000(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    haveFiles(rows);
    QStringList paths;
    for (auto _ : state) {
        state.PauseTiming();
        remake(paths);
        emptyTrash();
        bareFill(rows);
        paths = firstRowsSelected(&world->bare);
        settle();
        state.ResumeTiming();
        for (const QString& path : std::as_const(paths)) {
            QFile file(path);
            file.moveToTrash();
        }
        bareFill(rows - Deleted);
    }
    remake(paths);
    emptyTrash();
}

size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap a filled list holds per row, the program's against the bare list's.
void printMemoryPerRow(int rows)
{
    haveFiles(rows);
    form().MailListLV->clear();
    world->bare.clear();
    settle();
    const size_t empty = heapInUse();
    chooseFolder(rows);
    settle();
    const double program = double(heapInUse() - empty) / rows;
    form().MailListLV->clear();
    settle();
    const size_t empty2 = heapInUse();
    bareFill(rows);
    settle();
    const double bare = double(heapInUse() - empty2) / rows;
    world->bare.clear();
    std::printf("Memory per row at %d files: %.2fx (%.0f bytes vs %.0f bytes)\n", rows, program / bare, program, bare);
}

// Each size under names of its own: the ratios pair runs by name.
void registerPair(const char* name, void (*measured)(benchmark::State&), const char* baselineName,
                  void (*baseline)(benchmark::State&), std::vector<TesselaBench::RatioReporter::Ratio>& ratios,
                  const char* what)
{
    for (const int rows : {10000, 50000}) {
        const int iterations = rows == 10000 ? 5 : 3;
        const std::string suffix = "_" + std::to_string(rows);
        const std::string measuredName = name + suffix;
        const std::string baselineRun = baselineName + suffix;
        benchmark::RegisterBenchmark(measuredName.c_str(), measured)
            ->Arg(rows)
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(baselineRun.c_str(), baseline)
            ->Arg(rows)
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
        ratios.push_back({std::string(what) + " at " + std::to_string(rows) + " files", measuredName, baselineRun});
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto owned = std::make_unique<World>();
    world = owned.get();

    std::vector<TesselaBench::RatioReporter::Ratio> ratios;
    registerPair("ChooseFolder", BM_ChooseFolder, "BareFill", BM_BareFill, ratios, "Choosing the folder");
    registerPair("Sort", BM_Sort, "BareSort", BM_BareSort, ratios, "Sorting, nothing selected");
    registerPair("SortAllSelected", BM_SortAllSelected, "BareSortAllSelected", BM_BareSortAllSelected, ratios,
                 "Sorting, every row selected");
    registerPair("SelectAllAndCopy", BM_SelectAllAndCopy, "BareSelectAllAndRead", BM_BareSelectAllAndRead, ratios,
                 "Select all and copy");
    registerPair("Delete1000", BM_Delete1000, "BareDelete1000", BM_BareDelete1000, ratios, "Deleting 1,000 files");

    TesselaBench::RatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    for (const auto& [name, stall] : longestStall)
        std::printf("Longest unanswered 20 ms timer, %s: %lld ms\n", name.c_str(), static_cast<long long>(stall));
    for (const int rows : {10000, 50000})
        printMemoryPerRow(rows);
    owned.reset();
    benchmark::Shutdown();
    return 0;
}
