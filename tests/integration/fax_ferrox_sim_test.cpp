// The adapter stand-in as the client meets it: window messages both ways, the shared registry values and the
// fax files it leaves in the two folders the client publishes.
#include "FerroxSimFixture.h"

#include "foundation/RegCls.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"
#include "service/TiffPages.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace KestrelApp;
using namespace TesselaTest;
using Platform::registerWindowMessage;

namespace {

// A recorded message holds its name rather than its number, because the number comes from
// registerWindowMessage at run time. Expectations can then be written with the names both sides
// register.
struct Message
{
    QString name;
    quint32 wParam;
    qint32 lParam;
    bool operator==(const Message& other) const
    {
        return std::tie(name, wParam, lParam) == std::tie(other.name, other.wParam, other.lParam);
    }
};

// GoogleTest finds this through the namespace of its argument, so it has to stay in the same
// namespace as Message. Without it a failed comparison would show the raw bytes of the struct.
void PrintTo(const Message& m, std::ostream* os)
{
    *os << m.name.toStdString() << " " << m.wParam << " " << m.lParam;
}

// The client's side: a window that records what the adapter posts to it.
class ClientWindow
{
public:
    // The handler is connected before the endpoint is opened, so a message that arrives right
    // after opening is still recorded. The handler keeps this, so the object must stay where it
    // was built.
    ClientWindow()
    {
        QObject::connect(&endpoint, &Platform::MessageEndpoint::messageReceived,
                         [this](quint32 message, quint32 wParam, qint32 lParam) {
                             // The number as text is the fallback. A message outside the list
                             // below is still recorded and counted, and then shows up in a failed
                             // comparison as a bare number.
                             QString name = QString::number(message);
                             for (const char* n : {"WM_USER_START", "WM_USER_STATUS", "WM_USER_KESTREL",
                                                   "WM_USER_CONFIG", "WM_USER_EXIT"}) {
                                 if (registerWindowMessage(QLatin1String(n)) == message)
                                     name = QLatin1String(n);
                             }
                             received.push_back({name, wParam, lParam});
                         });
        endpoint.open();
    }
    // The count is the total since the window was built, not since the last wait, so each later
    // wait in a test asks for a higher number. Messages beyond the count do not make it fail.
    bool waitForCount(size_t count) { return waitUntil([&] { return received.size() >= count; }); }

    Platform::MessageEndpoint endpoint;
    std::vector<Message> received;
};

Platform::RegistryKey clientKey()
{
    return Platform::RegistryKey(Platform::RegistryRoot::CurrentUser, QLatin1String(Platform::kKestrelKeyPath));
}

// The status of the read is dropped. Values written as numbers are read here as text too, which is
// why callers convert the result or compare it with "0".
QString regValue(const char* name)
{
    QString text;
    clientKey().readString(QLatin1String(name), text);
    return text;
}

// An ASSERT macro needs a function that returns void. A failure leaves only this helper; the
// calling test is marked as failed but goes on to its next line.
void post(Platform::WindowHandle to, const char* name, quint32 wParam = 0, qint32 lParam = 0)
{
    ASSERT_TRUE(Platform::postWindowMessage(to, registerWindowMessage(QLatin1String(name)), wParam, lParam));
}

class FerroxSimTest : public ::testing::Test
{
protected:
    // Publishes what the adapter looks up: both folders and the client's window. It runs before
    // any test starts the adapter, and a failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(client.endpoint.isOpen());
        auto key = clientKey();
        ASSERT_EQ(key.create(), Platform::RegStatus::Ok);
        sendPath = QDir(env.root()).filePath(QStringLiteral("send/temp_adapter/0312345678"));
        recvPath = QDir(env.root()).filePath(QStringLiteral("recv"));
        key.writeString(QLatin1String(RegValue::SendPath), sendPath);
        key.writeString(QLatin1String(RegValue::RecvPath), recvPath);
        // The handle is stored as a signed 32-bit number, the same width that a message's lParam
        // has.
        key.writeNumber(QLatin1String(RegValue::WndHWND), static_cast<qint32>(client.endpoint.handle()));
    }

    // The order of these members matters. The environment is built first and destroyed last, so
    // the window and the adapter process live entirely inside it, and the adapter goes before the
    // window it posts to.
    ScopedTestEnv env;
    ClientWindow client;
    FerroxSimProcess adapter;
    QString sendPath;
    QString recvPath;
};

} // namespace

TEST_F(FerroxSimTest, AnnouncesItselfAndLeavesFaxesWithTheirNotices)
{
    ASSERT_TRUE(adapter.start({QStringLiteral("/r"), QStringLiteral("--pstn"), QStringLiteral("0299990000")}));
    // Two messages belong to the start: the adapter's own handle, then its status. Waiting for
    // both also means the registry value read next has had time to be written.
    ASSERT_TRUE(client.waitForCount(2));
    const qint32 handle = regValue(RegValue::FaxAdpHWND).toInt();
    EXPECT_NE(handle, 0);
    EXPECT_EQ(client.received[0], (Message{QStringLiteral("WM_USER_START"), 0, handle}));
    EXPECT_EQ(client.received[1], (Message{QStringLiteral("WM_USER_STATUS"), 1, 0}));
    EXPECT_EQ(regValue(RegValue::PstnNo), QStringLiteral("0299990000"));

    bool ok = false;
    // The command's values end up in the file name: stamp 20261201093000 and number 0455556666
    // give MLSF20261201093000_0455556666.tif in the send folder.
    QByteArray answer = ferroxCtl(QStringLiteral("waiting-fax to=0455556666 stamp=20261201093000 pages=3"), &ok);
    ASSERT_TRUE(ok) << answer.toStdString();
    const QString waiting = QDir(sendPath).filePath(QStringLiteral("MLSF20261201093000_0455556666.tif"));
    EXPECT_EQ(TiffDocument(waiting).pageCount(), 3);
    // A received fax is named the other way round, stamp first and then the sender, with _N at the
    // end. The command gives no page count, and one page is expected.
    answer = ferroxCtl(QStringLiteral("received-fax from=0311112222 stamp=20261201094000"), &ok);
    ASSERT_TRUE(ok) << answer.toStdString();
    EXPECT_EQ(TiffDocument(QDir(recvPath).filePath(QStringLiteral("20261201094000_0311112222_N.tif"))).pageCount(), 1);
    // Nothing but the finished files is ever in the folders.
    EXPECT_EQ(QDir(sendPath).entryList(QDir::Files | QDir::Hidden).size(), 1);

    ASSERT_TRUE(ferroxCtl(QStringLiteral("status 90 10002")).startsWith("ok"));
    // Five is the two messages of the start, one WM_USER_KESTREL for each of the two faxes and the
    // status just asked for. The notices tell the kinds apart by wParam: 2 for the waiting fax, 3
    // for the received one.
    ASSERT_TRUE(client.waitForCount(5));
    EXPECT_EQ(client.received[2], (Message{QStringLiteral("WM_USER_KESTREL"), 2, 0}));
    EXPECT_EQ(client.received[3], (Message{QStringLiteral("WM_USER_KESTREL"), 3, 0}));
    EXPECT_EQ(client.received[4], (Message{QStringLiteral("WM_USER_STATUS"), 90, 10002}));

    // Without the folder the client publishes there is nowhere to put a fax.
    clientKey().deleteValue(QLatin1String(RegValue::SendPath));
    // The command is refused with a text that names the missing value, and ok, still true from the
    // received fax, has to be turned to false by this call.
    EXPECT_EQ(ferroxCtl(QStringLiteral("waiting-fax to=0455556666"), &ok), QByteArray("error no SendPath"));
    EXPECT_FALSE(ok);
}

TEST_F(FerroxSimTest, AnswersTheClientsRequestsAndEndsOnExit)
{
    // Started before the client: it learns the client's window from "WM_APP_ferroxHWND".
    clientKey().writeNumber(QLatin1String(RegValue::WndHWND), 0);
    // With the start status switched off and no client window published, nothing should reach the
    // client yet. The first recorded message can then be taken as the answer to a request.
    ASSERT_TRUE(adapter.start({QStringLiteral("--start-status"), QStringLiteral("none")}));
    const auto adapterWnd = static_cast<Platform::WindowHandle>(regValue(RegValue::FaxAdpHWND).toUInt());
    ASSERT_NE(adapterWnd, 0u);
    // The client's window has to be told first, since the answer to the connection check is posted
    // to it.
    post(adapterWnd, "WM_APP_ferroxHWND", client.endpoint.handle());
    post(adapterWnd, "WM_APP_FERROX_Enabled", 1);
    post(adapterWnd, "WM_APP_CONNECT_CHK");
    ASSERT_TRUE(client.waitForCount(1));
    EXPECT_EQ(client.received[0], (Message{QStringLiteral("WM_USER_STATUS"), 1, 0}));

    // Both settings are made before the requests are posted, because they decide the answers: the
    // failed port check turns status 1, 0 into 90, 10001, and 31 comes back as the lParam of
    // WM_USER_CONFIG.
    ASSERT_TRUE(ferroxCtl(QStringLiteral("port-check fail")).startsWith("ok"));
    ASSERT_TRUE(ferroxCtl(QStringLiteral("config-result 31")).startsWith("ok"));
    post(adapterWnd, "WM_APP_CONNECT_CHK");
    post(adapterWnd, "WM_APP_CONFIG");
    ASSERT_TRUE(client.waitForCount(3));
    EXPECT_EQ(client.received[1], (Message{QStringLiteral("WM_USER_STATUS"), 90, 10001}));
    EXPECT_EQ(client.received[2], (Message{QStringLiteral("WM_USER_CONFIG"), 1, 31}));

    // Neither the window nor the enabled flag is echoed in a message, so the adapter's own state
    // is asked whether the first two posts were taken in.
    const QJsonObject state = ferroxState();
    EXPECT_EQ(state.value(QStringLiteral("client")).toInteger(), client.endpoint.handle());
    EXPECT_EQ(state.value(QStringLiteral("enabled")).toInt(), 1);

    post(adapterWnd, "WM_APP_EXIT");
    // The exit is asked for by message and happens in another process, so the exit code and the
    // registry are looked at only after the process has ended. By then the adapter has set its
    // published handle back to 0.
    ASSERT_TRUE(adapter.process()->waitForFinished(5000));
    EXPECT_EQ(adapter.process()->exitCode(), 0);
    EXPECT_EQ(regValue(RegValue::FaxAdpHWND), QStringLiteral("0"));
}
