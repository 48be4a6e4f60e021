// One full refresh of the three server folders (100 records each) through the service client, measured beside
// three plain libcurl posts of the same bodies to the same simulator: the ratio of the two is the client's own
// cost on top of the transfer. A third figure is the in-process cost of analysing and merging 100 records, beside
// merely reading the same answer with the client's JSON reader (what no analysis can do without).

#include "SimulatorSession.h"
#include "service/ServiceJson.h"

#include <curl/curl.h>

#include <memory>
#include <string>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

using TesselaBench::SimulatorSession;

constexpr int RecordsPerFolder = 100;

size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One simulator with three full folders and a logged-in client, shared by the network benchmarks.
struct Fixture : SimulatorSession
{
    Fixture()
    {
        if (!start())
            return;
        for (SimFolder folder : {SimFolder::Fax, SimFolder::Send, SimFolder::Msg}) {
            for (int i = 0; i < RecordsPerFolder; ++i)
                sim.addMessage(Tel, folder, {{"notify", false}, {"displayname", "ベンチ商事"}});
        }
        logIn();
    }
};

void BM_ClientFullRefreshOfThreeFolders(benchmark::State& state)
{
    Fixture& f = TesselaBench::session<Fixture>();
    if (!f.usableFor(state))
        return;
    for (auto _ : state) {
        for (int folder = 1; folder <= 3; ++folder) {
            if (!f.client->GetMailList(nullptr, 1, folder))
                state.SkipWithError("refresh failed");
        }
        benchmark::DoNotOptimize(f.client->nFaxListCnt + f.client->nSendListCnt + f.client->nMsgListCnt);
    }
    if (f.client->nFaxListCnt != RecordsPerFolder || f.client->nMsgListCnt != RecordsPerFolder)
        state.SkipWithError("unexpected record count");
}

void BM_PlainCurlThreePostsOfTheSameBodies(benchmark::State& state)
{
    Fixture& f = TesselaBench::session<Fixture>();
    if (!f.usableFor(state))
        return;
    const QByteArray common = "login_id=" + f.client->szLogin_id + "&session_id=" + f.client->szSession_id +
                              "&ks_telnumber=" + SimulatorSession::Tel.toLatin1() + "&expired=60&data_type=";
    const QByteArray bodies[] = {common + "fax", common + "send", common + "msg"};
    const QByteArray url = "https://" + f.sim.host().toLatin1() + "/ts/update";
    const QByteArray ca = f.sim.caFile().toLocal8Bit();

    CURL* handle = curl_easy_init();
    std::string answer;
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    for (auto _ : state) {
        for (const QByteArray& body : bodies) {
            answer.clear();
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.constData());
            if (curl_easy_perform(handle) != CURLE_OK)
                state.SkipWithError("plain post failed");
            benchmark::DoNotOptimize(answer.data());
        }
    }
    curl_easy_cleanup(handle);
}

QByteArray hundredRecords()
{
    QByteArray body = R"({"result":true,"msg":"","session_result":true,"faxes":[)";
    for (int i = 0; i < RecordsPerFolder; ++i) {
        body += QStringLiteral(R"(%1{"receive_id":"%2","is_read":false,"sender_telnumber":"0311112222",)"
                               R"("displayname":"山田商店","received_at":"2026-12-01 09:%3:12.345678+09",)"
                               R"("filepath":"/kestrel/fax/0312345678/%2.tif","size":3,"error_code":0})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(1000 + i)
                    .arg(59 - i % 60, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    }
    return body + "]}";
}

void BM_AnalyseAndMergeOneHundredRecords(benchmark::State& state)
{
    ScopedTestEnv env;
    auto client = std::make_unique<httpCovCls>();
    const QByteArray body = hundredRecords();
    for (auto _ : state) {
        client->BackUpData();
        client->MailListAnalysis(body, nullptr, 1);
        client->JointData(1);
        benchmark::DoNotOptimize(client->nFaxListCnt);
    }
    if (client->nFaxListCnt != RecordsPerFolder)
        state.SkipWithError("unexpected record count");
}

void BM_ReadTheSameAnswerOnly(benchmark::State& state)
{
    const QByteArray body = hundredRecords();
    for (auto _ : state) {
        const ServiceJson::Document document(body);
        benchmark::DoNotOptimize(document.isValid());
    }
}

} // namespace

BENCHMARK(BM_ClientFullRefreshOfThreeFolders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCurlThreePostsOfTheSameBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseAndMergeOneHundredRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTheSameAnswerOnly)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return TesselaBench::runPrintingRatios<Fixture>(
        argc, argv,
        {
            {"full refresh through the client / plain libcurl posts", "BM_ClientFullRefreshOfThreeFolders",
             "BM_PlainCurlThreePostsOfTheSameBodies"},
            {"analysing and merging 100 records / reading the answer only", "BM_AnalyseAndMergeOneHundredRecords",
             "BM_ReadTheSameAnswerOnly"},
        },
        // A refresh's time moves with where the scheduler puts the client and the simulator from one second to
        // the next: many shuffled parts give a steady median.
        16);
}
