// Downloading a 20 MB attachment through the service client beside the curl program fetching the same body from
// the same simulator into the same folder: the ratio of their throughputs is what the client's own handling of a
// large transfer (limits, the file beside the target, the check for a refusal, the replacement) costs.
// The curl program's figure is the transfer time it reports itself, without its start-up.

#include "RatioReporter.h"
#include "service/httpCovCls.h"
#include "support/KestrelSim.h"
#include "support/ManualClock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

const QString Tel = QStringLiteral("0312345678");
const QString Password = QStringLiteral("bench");
constexpr qsizetype AttachmentBytes = 20 * 1024 * 1024;

// A voice message whose attachment is 20 MB that do not compress: a WAV header, then noise.
QByteArray attachment()
{
    QByteArray bytes(AttachmentBytes, Qt::Uninitialized);
    QRandomGenerator random(18);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), AttachmentBytes / 4);
    bytes.replace(0, 4, "RIFF");
    return bytes;
}

struct Fixture
{
    KestrelSim sim;
    ScopedTestEnv env;
    ManualClock clock;
    ScriptedMessageBox boxes;
    QTemporaryDir work;
    std::unique_ptr<httpCovCls> client = std::make_unique<httpCovCls>();
    QString id;
    bool ready = false;
    QString problem;

    Fixture()
    {
        if (!sim.isRunning() || !work.isValid()) {
            problem = sim.errorText();
            return;
        }
        sim.applyTo(env);
        sim.addAccount(Tel, Password);
        id = sim.addMessage(Tel, SimFolder::Msg,
                            {{"notify", false}, {"attachment", QString::fromLatin1(attachment().toBase64())}});
        bool accepted = false;
        ready = !id.isEmpty() && client->Login(Tel.toLatin1(), Password.toLatin1(), {}, nullptr, accepted) && accepted;
        if (!ready)
            problem = QStringLiteral("no message or login refused");
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_ClientDownloadsTwentyMegabytes(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError(f.problem.toStdString().c_str());
        return;
    }
    QString name;
    for (auto _ : state) {
        name = QStringLiteral("MCRV_%1.wav").arg(f.id);
        // Checked already: the download does not mark the message as heard, a request of its own.
        if (!f.client->GetAttachedFileHttp(f.id.toLatin1(), "", "wav", "recv", f.work.path(), name, true))
            state.SkipWithError("download failed");
    }
    if (QFileInfo(name).size() != AttachmentBytes)
        state.SkipWithError("the downloaded file is not the attachment");
    state.SetBytesProcessed(state.iterations() * AttachmentBytes);
}

void BM_CurlProgramDownloadsTheSameBody(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError(f.problem.toStdString().c_str());
        return;
    }
    const QByteArray body = "login_id=" + f.client->szLogin_id +
                            "&session_id=" + httpCovCls::UrlEncode(f.client->szSession_id) +
                            "&ks_telnumber=" + Tel.toLatin1() + "&expired=60&receive_id=" + f.id.toLatin1() +
                            "&file_path=&data_type=wav&data_section=recv&Send_detail_id=0";
    const QString target = f.work.filePath(QStringLiteral("curl.wav"));
    const QStringList arguments = {QStringLiteral("--silent"),
                                   QStringLiteral("--show-error"),
                                   QStringLiteral("--cacert"),
                                   f.sim.caFile(),
                                   QStringLiteral("--data-binary"),
                                   QString::fromLatin1(body),
                                   QStringLiteral("--output"),
                                   target,
                                   QStringLiteral("--write-out"),
                                   QStringLiteral("%{time_total}"),
                                   QStringLiteral("https://%1/ts/data").arg(f.sim.host())};
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        bool seconds = false;
        double taken = 0;
        if (curl.waitForFinished(120000) && curl.exitCode() == 0)
            taken = curl.readAllStandardOutput().trimmed().toDouble(&seconds);
        if (!seconds) {
            state.SkipWithError("the curl program failed");
            break;
        }
        state.SetIterationTime(taken);
    }
    if (QFileInfo(target).size() != AttachmentBytes)
        state.SkipWithError("the curl program's file is not the attachment");
    state.SetBytesProcessed(state.iterations() * AttachmentBytes);
}

} // namespace

BENCHMARK(BM_ClientDownloadsTwentyMegabytes)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_CurlProgramDownloadsTheSameBody)->Unit(benchmark::kMillisecond)->MinTime(2)->UseManualTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TesselaBench::RatioReporter reporter({
        {"throughput of a 20 MB download through the client / the curl program", "BM_ClientDownloadsTwentyMegabytes",
         "BM_CurlProgramDownloadsTheSameBody", true},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
