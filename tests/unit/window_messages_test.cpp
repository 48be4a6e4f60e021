/*
 * Checks the messages that programs post to each other's windows: names become numeric ids, and an
 * open endpoint receives packets through a Unix datagram socket whose file in the message folder
 * is named after its handle. A test opens an endpoint, posts to its handle and runs waitFor until
 * messageReceived has fired, because posting only queues a packet and delivery needs an event
 * loop. Where endpoints are used, the ScopedTestEnv is constructed before them.
 */
#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace KestrelApp::Platform;
using TesselaTest::ScopedTestEnv;

namespace {

// Every message name the program registers.
const char* const kNames[] = {
    "WM_TS_OPEN",   "WM_USER_KESTREL",     "WM_USER_START",          "WM_USER_STATUS",        "WM_USER_CONFIG",
    "WM_USER_EXIT", "WM_USER_CONNECT_CHK", "WM_USER_FERROX_Enabled", "WM_INST_EXIT",          "WM_APP_ferroxHWND",
    "WM_APP_EXIT",  "WM_APP_CONFIG",       "WM_APP_CONNECT_CHK",     "WM_APP_FERROX_Enabled", "WM_APP_STATUS",
};

// Handles events in 5 ms steps until the condition holds. The condition is tested before the
// limit, so 5000 ms gives 1000 sleeps and one last test. Only the sleeps are counted, so slow
// event handling makes the real wait longer.
template <typename Pred> bool waitFor(Pred done, int timeoutMs = 5000)
{
    for (int waited = 0; !done(); waited += 5) {
        if (waited >= timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// The last message overwrites the fields; only the count tells how many came.
struct Received
{
    quint32 message = 0;
    quint32 wParam = 0;
    qint32 lParam = 0;
    int count = 0;
};

// The connection names no receiver object, so it lasts as long as the endpoint, and the target
// must stay alive while events may still be handled.
void record(MessageEndpoint& endpoint, Received& into)
{
    QObject::connect(&endpoint, &MessageEndpoint::messageReceived, [&into](quint32 m, quint32 w, qint32 l) {
        into.message = m;
        into.wParam = w;
        into.lParam = l;
        ++into.count;
    });
}

} // namespace

TEST(WindowMessages, RegisteredIdsAreStableDistinctAndInTheRegisteredRange)
{
    QSet<quint32> ids;
    for (const char* name : kNames) {
        const quint32 id = registerWindowMessage(QString::fromLatin1(name));
        EXPECT_GE(id, 0xC000u) << name;
        EXPECT_LE(id, 0xFFFFu) << name;
        EXPECT_EQ(registerWindowMessage(QString::fromLatin1(name)), id) << name;
        ids.insert(id);
    }
    // A set drops duplicates, so the 15 names must leave 15 ids.
    EXPECT_EQ(ids.size(), static_cast<qsizetype>(std::size(kNames))) << "two names share an id";
    EXPECT_EQ(registerWindowMessage(QString()), 0u);
    // The id is part of what the programs speak to each other: it must never change between builds.
    EXPECT_EQ(registerWindowMessage(QStringLiteral("WM_TS_OPEN")), 0xFC2Cu);
    EXPECT_EQ(registerWindowMessage(QStringLiteral("WM_USER_START")), 0xF326u);
    // Upper and lower case count as different names.
    EXPECT_NE(registerWindowMessage(QStringLiteral("WM_APP_EXIT")),
              registerWindowMessage(QStringLiteral("wm_app_exit")));
}

TEST(WindowMessages, PostedMessagesArriveInOrderWithTheirParameters)
{
    ScopedTestEnv env;
    MessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.open());
    EXPECT_NE(endpoint.handle(), 0u);
    EXPECT_LE(endpoint.handle(), 0x7FFFFFFFu) << "a handle must fit a positive lParam";
    // Neither the group nor others may read the folder, so other ordinary users cannot list the
    // endpoints in it.
    EXPECT_EQ(QFileInfo(windowMessageFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    std::vector<std::tuple<quint32, quint32, qint32>> got;
    QObject::connect(&endpoint, &MessageEndpoint::messageReceived,
                     [&](quint32 m, quint32 w, qint32 l) { got.emplace_back(m, w, l); });
    // The values sit at the edges of their types: a negative lParam, the largest wParam and the
    // largest lParam must arrive without a change of sign or width.
    ASSERT_TRUE(postWindowMessage(endpoint.handle(), 0xC001, 2, -1));
    ASSERT_TRUE(postWindowMessage(endpoint.handle(), 0xC002, 0xFFFFFFFFu, 0x7FFFFFFF));
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0], std::make_tuple(0xC001u, 2u, -1));
    EXPECT_EQ(got[1], std::make_tuple(0xC002u, 0xFFFFFFFFu, 0x7FFFFFFF));
}

TEST(WindowMessages, PostingToAMissingOrClosedWindowAnswersFalse)
{
    ScopedTestEnv env;
    EXPECT_FALSE(postWindowMessage(0, 0xC001, 0, 0));
    EXPECT_FALSE(postWindowMessage(12345, 0xC001, 0, 0));

    MessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.open());
    // Taken before closing, so that the post below goes to the handle that has just ended.
    const WindowHandle handle = endpoint.handle();
    endpoint.close();
    EXPECT_FALSE(endpoint.isOpen());
    EXPECT_FALSE(postWindowMessage(handle, 0xC001, 0, 0));

    // Reopening gives a working endpoint again.
    ASSERT_TRUE(endpoint.open());
    // No event is handled after this, so true shows that the packet was accepted, not that it was
    // delivered.
    EXPECT_TRUE(postWindowMessage(endpoint.handle(), 0xC001, 0, 0));
}

TEST(WindowMessages, AnEndpointLeftByAnEndedRunIsClearedAwayAndALiveOneKept)
{
    ScopedTestEnv env;
    const QString folder = windowMessageFolder();
    ASSERT_FALSE(folder.isEmpty());
    // A run ended by a signal leaves its bound socket behind: bound, then its process gone without closing it.
    const QString stale = folder + QStringLiteral("/12345");
    {
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(stale);
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // Closing a socket does not remove the name it was bound to, so the file must still be here
    // for the endpoints to clear away.
    ASSERT_TRUE(QFileInfo::exists(stale));
    MessageEndpoint running;
    ASSERT_TRUE(running.open());
    // The file name is the handle in decimal.
    const QString live = folder + QLatin1Char('/') + QString::number(running.handle());

    MessageEndpoint next;
    // The second open is the one that could wrongly remove the first endpoint's socket, which is
    // still in use.
    ASSERT_TRUE(next.open());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(postWindowMessage(running.handle(), 0xC001, 1, 2));
}

TEST(WindowMessages, PostingNeverWaitsForAReceiverThatDoesNotRead)
{
    ScopedTestEnv env;
    MessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.open());
    // Nobody handles events here, so the queue fills up; a post must then fail rather than block.
    int accepted = 0;
    // Each post carries its own number, so if 10 were accepted, the last lParam is 9. The limit
    // ends the loop should the queue never fill.
    while (accepted < 100000 && postWindowMessage(endpoint.handle(), 0xC001, 0, accepted))
        ++accepted;
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 100000);

    // Once the receiver reads again, posting works again and nothing was mangled.
    Received got;
    record(endpoint, got);
    ASSERT_TRUE(waitFor([&] { return got.count == accepted; }));
    EXPECT_EQ(got.lParam, accepted - 1);
    EXPECT_TRUE(postWindowMessage(endpoint.handle(), 0xC001, 0, 0));
}

TEST(WindowMessages, DeliveryHappensOnTheThreadThatOwnsTheEndpoint)
{
    ScopedTestEnv env;
    QThread worker;
    worker.start();
    // Has no parent, since an object with one cannot be moved to another thread.
    auto* endpoint = new MessageEndpoint;
    endpoint->moveToThread(&worker);
    bool opened = false;
    // Opened on the worker, where its events are to be handled. The blocking call also makes sure
    // that the flag is set before it is read.
    QMetaObject::invokeMethod(
        endpoint, [&] { opened = endpoint->open(); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(opened);

    // Written on the worker and read here, hence atomic.
    std::atomic<QThread*> deliveredOn{nullptr};
    std::atomic<int> lParam{0};
    // A direct connection runs the lambda on whichever thread emits the signal, so it shows where
    // delivery really happened.
    QObject::connect(
        endpoint, &MessageEndpoint::messageReceived, endpoint,
        [&](quint32, quint32, qint32 l) {
            // Stored before the thread, which is what the wait below looks for, so the value is
            // there once the wait ends.
            lParam = l;
            deliveredOn = QThread::currentThread();
        },
        Qt::DirectConnection);
    ASSERT_TRUE(postWindowMessage(endpoint->handle(), 0xC010, 0, 77));
    ASSERT_TRUE(waitFor([&] { return deliveredOn.load() != nullptr; }));
    EXPECT_EQ(deliveredOn.load(), &worker);
    EXPECT_EQ(lParam.load(), 77);

    // Closed on its own thread, and deleted only after that thread has ended.
    QMetaObject::invokeMethod(
        endpoint, [&] { endpoint->close(); }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    delete endpoint;
}

TEST(WindowMessages, ForeignDatagramsAreIgnored)
{
    ScopedTestEnv env;
    MessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.open());
    Received got;
    record(endpoint, got);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path =
        QFile::encodeName(windowMessageFolder() + QLatin1Char('/') + QString::number(endpoint.handle()));
    // Leaves room for a terminating zero, which the zeroed address supplies.
    ASSERT_LT(path.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    const char junk[] = "0123456789abcdef"; // the right size, the wrong content
    const char shortOne[] = "abc";
    // A marked packet with more after it: the receiver reads only a packet's size of it, which must not pass.
    const quint32 longer[5] = {0x4B57534D, 0xBAD, 3, 4, 0};
    ::sendto(fd, junk, 16, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::sendto(fd, shortOne, sizeof shortOne, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::sendto(fd, longer, 17, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    // Sent last: the socket keeps its order, so once this one arrives the three foreign packets
    // have been read before it.
    ASSERT_TRUE(postWindowMessage(endpoint.handle(), 0xC0DE, 1, 2));
    ASSERT_TRUE(waitFor([&] { return got.count > 0; }));
    // One more pass, so that a further message still waiting would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(got.count, 1);
    EXPECT_EQ(got.message, 0xC0DEu);
}
