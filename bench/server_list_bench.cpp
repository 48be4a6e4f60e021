// Filling and sorting the message list of the server folders: 100 records per folder, the most a folder holds.
//
// The benchmarks link the core library only, so the widget-free parts of the server folder view are compiled in
// here: the cell texts of a row, the row comparer and the attachment names. What a refill adds on top is one
// list item per row.
#include "server_folders/AttachmentFileName.cpp"
#include "server_folders/ListViewItemComparer.cpp"
#include "server_folders/ServerListCells.cpp"

#include "platform/Cp932.h"
#include "service/stDataList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <vector>

using namespace KestrelApp;

namespace {

using Row = std::array<QString, 9>;

stDataListArray makeFolder(SEL_FOLDER folder)
{
    stDataListArray list{};
    for (int i = 0; i < MaxDataListCount; ++i) {
        stDataList& r = list[static_cast<size_t>(i)];
        r.nSend_detail_id = folder == SEL_FOLDER::MSSendFax ? 5000 + i : 0;
        setFieldText(r.szReceive_id, QByteArray::number(10000 + i * 7));
        r.bUnread = i % 3 == 0;
        setFieldText(r.szTelNumber, i % 10 == 0 ? QByteArray("anonymous") : QByteArray::number(311110000 + i * 13));
        setFieldText(r.szDisplayName, Platform::toCp932(QStringLiteral("山田商店%1").arg(i % 17)));
        const QString when = QStringLiteral("2026-%1-%2 %3:%4:%5.%6+09")
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + (i * 7) % 28, 2, 10, QLatin1Char('0'))
                                 .arg(i % 24, 2, 10, QLatin1Char('0'))
                                 .arg((i * 11) % 60, 2, 10, QLatin1Char('0'))
                                 .arg((i * 29) % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i * 1013 % 1000000, 6, 10, QLatin1Char('0'));
        setFieldText(r.szDateTime, when.toLatin1());
        setFieldText(r.szFilePath, "/kestrel/fax/0312345678/" + QByteArray::number(10000 + i * 7) + ".tif");
        r.nSize = folder == SEL_FOLDER::MSMessage ? (i * 37) % 120 : 1 + i % 9;
        setFieldText(r.szStatus, Platform::toCp932(i % 11 ? QStringLiteral("正常") : QStringLiteral("エラー")));
    }
    return list;
}

std::vector<Row> fill(const stDataListArray& list, SEL_FOLDER folder)
{
    std::vector<Row> rows;
    rows.reserve(list.size());
    for (const stDataList& r : list) {
        Row row;
        row[1] = Platform::fromCp932(fieldText(r.szFilePath));
        row[2] = Platform::fromCp932(fieldText(r.szReceive_id));
        row[3] = QString::number(r.nSend_detail_id);
        row[4] = r.bUnread ? QStringLiteral("True") : QStringLiteral("False");
        row[5] = ServerList::DateCell(Platform::fromCp932(fieldText(r.szDateTime)));
        row[6] = Platform::fromCp932(fieldText(r.szDisplayName));
        row[7] = Platform::fromCp932(fieldText(r.szStatus));
        row[8] = ServerList::SizeCell(folder, r.nSize);
        rows.push_back(std::move(row));
    }
    return rows;
}

void sortRows(std::vector<Row>& rows, int column, bool ascending)
{
    const ListViewItemComparer comparer(column, ascending);
    std::stable_sort(rows.begin(), rows.end(), [&comparer, column](const Row& a, const Row& b) {
        return comparer.CompareCells(a[static_cast<size_t>(column)], b[static_cast<size_t>(column)]) < 0;
    });
}

// Filling the three folders' rows and sorting each by date, descending (what a refresh redisplays).
void BM_FillAndSortThreeFolders(benchmark::State& state)
{
    const SEL_FOLDER folders[] = {SEL_FOLDER::MSRecvFax, SEL_FOLDER::MSSendFax, SEL_FOLDER::MSMessage};
    std::vector<stDataListArray> lists;
    for (SEL_FOLDER folder : folders)
        lists.push_back(makeFolder(folder));
    for (auto _ : state) {
        for (size_t i = 0; i < 3; ++i) {
            std::vector<Row> rows = fill(lists[i], folders[i]);
            sortRows(rows, 5, false);
            benchmark::DoNotOptimize(rows.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_FillAndSortThreeFolders);

// One sort of a filled folder by a column: 5 (date text), 6 (names by the language's rules), 8 (seconds).
void BM_SortVoiceFolderByColumn(benchmark::State& state)
{
    const int column = static_cast<int>(state.range(0));
    const std::vector<Row> filled = fill(makeFolder(SEL_FOLDER::MSMessage), SEL_FOLDER::MSMessage);
    bool ascending = true;
    for (auto _ : state) {
        std::vector<Row> rows = filled;
        sortRows(rows, column, ascending);
        ascending = !ascending;
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SortVoiceFolderByColumn)->Arg(5)->Arg(6)->Arg(8);

// The attachment names of a whole folder (the automatic download's presence check builds one per record).
void BM_AttachmentNamesOfAFolder(benchmark::State& state)
{
    const stDataListArray list = makeFolder(SEL_FOLDER::MSRecvFax);
    for (auto _ : state) {
        for (const stDataList& r : list)
            benchmark::DoNotOptimize(AttachmentFileName(r, SEL_FOLDER::MSRecvFax, 0));
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AttachmentNamesOfAFolder);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
