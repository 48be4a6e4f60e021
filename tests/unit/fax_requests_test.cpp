// The request socket of the running program: a request and its answer, an answer given later, what is no
// request, a socket left by a program that ended, and one that another program still serves.
#include "platform/FaxRequests.h"
#include "platform/Paths.h"
#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace KestrelApp::Platform;
using TesselaTest::ScopedTestEnv;

namespace {

// Runs the event loop, which serves the socket, until the asking thread has its answer.
template <typename T> bool waitFor(std::future<T>& future, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct Asked
{
    bool ok = false;
    bool notRunning = false;
    QJsonObject answer;
    QString error;
};

std::future<Asked> ask(const QJsonObject& request, const QByteArray& raw = {})
{
    const QString path = faxRequestSocketPath(runtimeDir());
    return std::async(std::launch::async, [path, request, raw] {
        Asked asked;
        if (raw.isEmpty()) {
            asked.ok = askFaxRequest(path, request, 5000, asked.answer, asked.error, &asked.notRunning);
            return asked;
        }
        // Bytes that are no request, straight onto the socket.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::write(fd, raw.constData(), static_cast<size_t>(raw.size())) == raw.size()) {
            char reply[256] = {};
            asked.ok = ::read(fd, reply, sizeof reply - 1) > 0;
            asked.answer = QJsonDocument::fromJson(QByteArray(reply).trimmed()).object();
        }
        ::close(fd);
        return asked;
    });
}

} // namespace

TEST(FaxRequests, ARequestIsAnsweredNowOrLaterAndWhatIsNoRequestIsRefused)
{
    ScopedTestEnv env;
    FaxRequestServer server;
    QList<QJsonObject> seen;
    FaxRequestServer::Answer later;
    ASSERT_TRUE(server.open([&](const QJsonObject& request, const FaxRequestServer::Answer& answer) {
        seen.append(request);
        if (request.value(QStringLiteral("command")) == QLatin1String("later"))
            later = answer;
        else
            answer({{QStringLiteral("ok"), true}, {QStringLiteral("echo"), request.value(QStringLiteral("to"))}});
    }));
    // Only this user may reach it.
    EXPECT_EQ(QFile::permissions(server.path()) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFileDevice::Permissions());

    auto now = ask({{QStringLiteral("command"), QStringLiteral("send")}, {QStringLiteral("to"), QStringLiteral("03")}});
    ASSERT_TRUE(waitFor(now));
    const Asked first = now.get();
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.answer.value(QStringLiteral("echo")).toString(), QStringLiteral("03"));

    // The answer of a long job comes when the job is done.
    auto slow = ask({{QStringLiteral("command"), QStringLiteral("later")}});
    QElapsedTimer timer;
    timer.start();
    while (!later && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(later);
    EXPECT_NE(slow.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
    later({{QStringLiteral("ok"), true}, {QStringLiteral("file"), QStringLiteral("MLSF.tif")}});
    ASSERT_TRUE(waitFor(slow));
    EXPECT_EQ(slow.get().answer.value(QStringLiteral("file")).toString(), QStringLiteral("MLSF.tif"));

    auto garbage = ask({}, "this is no request\n");
    ASSERT_TRUE(waitFor(garbage));
    const Asked refused = garbage.get();
    ASSERT_TRUE(refused.ok);
    EXPECT_FALSE(refused.answer.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(seen.size(), 2);
}

TEST(FaxRequests, ASocketLeftBehindIsTakenOverAndOneStillServedIsNot)
{
    ScopedTestEnv env;
    // Nobody there: the asker learns that no program runs.
    auto nobody = ask({{QStringLiteral("command"), QStringLiteral("send")}});
    ASSERT_TRUE(waitFor(nobody));
    const Asked absent = nobody.get();
    EXPECT_FALSE(absent.ok);
    EXPECT_TRUE(absent.notRunning);

    // A program that ended without removing its socket.
    ASSERT_FALSE(windowMessageFolder().isEmpty());
    const QByteArray path = QFile::encodeName(faxRequestSocketPath(runtimeDir()));
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    FaxRequestServer first;
    ASSERT_TRUE(first.open([](const QJsonObject&, const FaxRequestServer::Answer& answer) {
        answer({{QStringLiteral("ok"), true}});
    }));
    // A second program while the first serves: it leaves the first alone, at once.
    FaxRequestServer second;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(second.open([](const QJsonObject&, const FaxRequestServer::Answer&) {}));
    EXPECT_LT(timer.elapsed(), 1000);
    auto still = ask({{QStringLiteral("command"), QStringLiteral("send")}});
    ASSERT_TRUE(waitFor(still));
    EXPECT_TRUE(still.get().answer.value(QStringLiteral("ok")).toBool());
}
