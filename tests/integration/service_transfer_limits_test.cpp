#include "service/ServiceHost.h"
#include "service/TransferLimits.h"
#include "service/Transport.h"
#include "service/httpCovCls.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

const QString Tel = QStringLiteral("0312345678");
const QString Password = QStringLiteral("pw");

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

// Small limits for one kind while a test runs; every kind gets its built-in limits back afterwards.
class ScopedLimits
{
public:
    ScopedLimits(TransferKind kind, const TransferLimits& limits) { setTransferLimits(kind, limits); }
    ~ScopedLimits() { restoreTransferLimits(); }
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;
};

// One plain form post of the service client's transport, as every session request makes it.
int postAnswer(const char* path)
{
    KestrelHttp& client = http();
    client.Interrupt();
    client.ResetHeaders();
    client.ClearTransferData();
    client.SetContentType("application/x-www-form-urlencoded");
    client.SetPostData("a=1", 3);
    return client.Post(ServiceUrl(path));
}

class ServiceTransferLimits : public ServiceFixture
{
protected:
    ServiceTransferLimits() : ServiceFixture(Tel, Password) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ServiceFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(login());
        work = env.root() + QStringLiteral("/work");
        ASSERT_TRUE(QDir().mkpath(work));
    }

    QString work;
};

} // namespace

TEST_F(ServiceTransferLimits, AnAnswerBeyondItsCapFailsWithoutBeingHeldInMemory)
{
    const ScopedLimits limits(TransferKind::Answer, {64 * KiB, 64 * KiB, 0, 0, 60});
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "length not announced" : "length announced");
        ASSERT_TRUE(sim().hugeNext(1, 8 * MiB, chunked, QStringLiteral("/ts/new")));
        EXPECT_NE(postAnswer("/new"), 0);
        EXPECT_LE(http().TransferData().size(), 64 * KiB);
        EXPECT_TRUE(http().GetLastError().contains(QStringLiteral("larger"))) << http().GetLastError().toStdString();
    }

    // A well-formed answer only a little too large is still no answer: the check fails like an unreachable service.
    ASSERT_TRUE(sim().hugeNext(httpCovCls::AttemptCount, 65 * KiB, false, QStringLiteral("/ts/env")));
    EXPECT_FALSE(client->CheckEnvironInfomation());

    // At the cap it is taken.
    ASSERT_TRUE(sim().hugeNext(1, 64 * KiB, true, QStringLiteral("/ts/env")));
    EXPECT_TRUE(client->CheckEnvironInfomation());
}

TEST_F(ServiceTransferLimits, AnAttachmentBeyondItsCapLeavesNoFile)
{
    const ScopedLimits limits(TransferKind::Attachment, {256 * KiB, 16 * KiB, 0, 0, 60});
    ASSERT_TRUE(sim().hugeNext(1, 8 * MiB, true, QStringLiteral("/ts/data")));
    const QString id = sim().addMessage(Tel, SimFolder::Fax);
    QString name = QStringLiteral("MCRF_big.tif");
    EXPECT_FALSE(client->GetAttachedFileHttp(id.toLatin1(), "", "tif", "recv", work, name, false));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/MCRF_big.tif")));
    EXPECT_LE(http().TransferData().size(), 16 * KiB);
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/read")).isEmpty());
}

TEST_F(ServiceTransferLimits, TricklingAnswersEndWithinTheirBound)
{
    // At 2 bytes a second the 100 bytes would take 50 s; the stall limit alone never ends such a transfer.
    struct Case
    {
        const char* name;
        TransferLimits limits;
    };
    const Case cases[] = {
        {"below the average floor", {64 * KiB, 64 * KiB, 64, 1, 60}},
        {"past the deadline", {64 * KiB, 64 * KiB, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedLimits limits(TransferKind::Answer, c.limits);
        ASSERT_TRUE(sim().trickleNext(1, 2, 100, QStringLiteral("/ts/new")));
        QElapsedTimer timer;
        timer.start();
        EXPECT_NE(postAnswer("/new"), 0);
        EXPECT_LT(timer.elapsed(), 15000);
        EXPECT_FALSE(http().GetLastError().isEmpty());
    }

    // The upload's answer is held the same way.
    // Both directions count towards the average, so the file sent is small beside the floor.
    const ScopedLimits limits(TransferKind::Upload, {64 * KiB, 64 * KiB, 1024, 1, 60});
    const QString file = work + QStringLiteral("/page.tif");
    ASSERT_TRUE(writeFile(file, QByteArray(16, 'x')));
    ASSERT_TRUE(sim().trickleNext(1, 2, 100, QStringLiteral("/ts/send")));
    KestrelWebUpload& uploader = webupload();
    uploader.Reset();
    uploader.ClearTransferData();
    uploader.SetURL(ServiceUrl("/send"));
    uploader.AddFileVar("send_file", file);
    QElapsedTimer timer;
    timer.start();
    EXPECT_NE(uploader.Upload(), 0);
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_TRUE(uploader.GetLastError().contains(QStringLiteral("slower"))) << uploader.GetLastError().toStdString();
}

TEST_F(ServiceTransferLimits, ALargeAttachmentKeepsOnlyItsFirstBytesInMemory)
{
    // A voice message of 64 seconds: a WAV file of about 1 MB.
    const QString id = sim().addMessage(Tel, SimFolder::Msg, {{"seconds", 64}});
    QString name = QStringLiteral("MCRV_long.wav");
    ASSERT_TRUE(client->GetAttachedFileHttp(id.toLatin1(), "", "wav", "recv", work, name, true));
    EXPECT_EQ(QFileInfo(name).size(), 44 + 64 * 8000 * 2);
    const QByteArray kept = http().TransferData();
    EXPECT_TRUE(kept.startsWith("RIFF"));
    EXPECT_LE(kept.size(), transferLimits(TransferKind::Attachment).keptBytes);
    EXPECT_LE(transferLimits(TransferKind::Attachment).keptBytes, 64 * KiB);
    EXPECT_EQ(readFile(name).left(kept.size()), kept);
}

TEST_F(ServiceTransferLimits, OnceTheProgramEndsTheHeldRequestStopsAndNoOtherReachesTheService)
{
    struct Resume
    {
        ~Resume() { ResumeTransfers(); }
    } resume;
    ASSERT_TRUE(sim().delayNext(1, 5000, QStringLiteral("/ts/new")));
    // The end arrives from outside the window's thread, as the signal does, while the service holds the answer:
    // once the request has reached the service.
    const qsizetype before = sim().received(QStringLiteral("/ts/new")).size();
    std::thread ender([before] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sim().received(QStringLiteral("/ts/new")).size() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EndTransfers();
    });
    QElapsedTimer took;
    took.start();
    EXPECT_NE(postAnswer("/new"), 0);
    ender.join();
    EXPECT_LT(took.elapsed(), 3000);

    // Every request after it fails before it starts: the session check makes none of its attempts and waits for
    // no retry, and the uploader sends nothing.
    ASSERT_TRUE(sim().clearReceived());
    const qint64 slept = clock.sleptMilliseconds();
    EXPECT_FALSE(client->CheckEnvironInfomation());
    EXPECT_EQ(clock.sleptMilliseconds(), slept);
    const QString fax = work + QStringLiteral("/fax.tif");
    ASSERT_TRUE(writeFile(fax, "II*"));
    KestrelWebUpload& uploader = webupload();
    uploader.Reset();
    uploader.SetURL(ServiceUrl("/send"));
    uploader.AddFileVar("send_file", fax);
    EXPECT_NE(uploader.Upload(), 0);
    EXPECT_TRUE(sim().received().isEmpty());

    ResumeTransfers();
    EXPECT_TRUE(client->CheckEnvironInfomation());
}
