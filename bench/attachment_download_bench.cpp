// Downloading a 20 MB attachment through the service client beside the curl program fetching the same body from
// the same simulator into the same folder: the ratio of their throughputs is what the client's own handling of a
// large transfer (limits, the file beside the target, the check for a refusal, the replacement) costs.
// The curl program's figure is the transfer time it reports itself, without its start-up.

#include "SimulatorSession.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

using TesselaBench::SimulatorSession;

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

struct Fixture : SimulatorSession
{
    QTemporaryDir work;
    QString id;

    Fixture()
    {
        if (!work.isValid()) {
            problem = QStringLiteral("no scratch folder");
            return;
        }
        if (!start())
            return;
        id = sim.addMessage(Tel, SimFolder::Msg,
                            {{"notify", false}, {"attachment", QString::fromLatin1(attachment().toBase64())}});
        if (id.isEmpty()) {
            problem = QStringLiteral("no message");
            return;
        }
        logIn();
    }
};

// A scratch copy is what opening, printing or copying an attachment fetches into the work folder; a kept copy is
// what an automatic download leaves in the user's folder, and waits for the disk as well.
void clientDownloads(benchmark::State& state, httpCovCls::LocalCopy copy)
{
    Fixture& f = TesselaBench::session<Fixture>();
    if (!f.usableFor(state))
        return;
    QString name;
    for (auto _ : state) {
        name = QStringLiteral("MCRV_%1.wav").arg(f.id);
        // Checked already: the download does not mark the message as heard, a request of its own.
        if (!f.client->GetAttachedFileHttp(f.id.toLatin1(), "", "wav", "recv", f.work.path(), name, true, copy))
            state.SkipWithError("download failed");
    }
    if (QFileInfo(name).size() != AttachmentBytes)
        state.SkipWithError("the downloaded file is not the attachment");
    state.SetBytesProcessed(state.iterations() * AttachmentBytes);
}

void BM_ClientDownloadsTwentyMegabytes(benchmark::State& state)
{
    clientDownloads(state, httpCovCls::LocalCopy::Scratch);
}

void BM_ClientKeepsTwentyMegabytes(benchmark::State& state)
{
    clientDownloads(state, httpCovCls::LocalCopy::Kept);
}

void BM_CurlProgramDownloadsTheSameBody(benchmark::State& state)
{
    Fixture& f = TesselaBench::session<Fixture>();
    if (!f.usableFor(state))
        return;
    const QByteArray body =
        "login_id=" + f.client->szLogin_id + "&session_id=" + httpCovCls::UrlEncode(f.client->szSession_id) +
        "&ks_telnumber=" + SimulatorSession::Tel.toLatin1() + "&expired=60&receive_id=" + f.id.toLatin1() +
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
BENCHMARK(BM_ClientKeepsTwentyMegabytes)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_CurlProgramDownloadsTheSameBody)->Unit(benchmark::kMillisecond)->MinTime(2)->UseManualTime();

int main(int argc, char** argv)
{
    return TesselaBench::runPrintingRatios<Fixture>(
        argc, argv,
        {
            {"throughput of a 20 MB download through the client / the curl program",
             "BM_ClientDownloadsTwentyMegabytes", "BM_CurlProgramDownloadsTheSameBody", true},
            {"the same, kept on the disk by the client (the curl program does not wait for the disk)",
             "BM_ClientKeepsTwentyMegabytes", "BM_CurlProgramDownloadsTheSameBody", true},
        });
}
