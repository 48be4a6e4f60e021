// The window-message packets: whatever datagram reaches a window's endpoint, only a packet of exactly a message's
// size that carries the mark is delivered, once, with its values.

#include "FuzzSupport.h"

#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace KestrelApp::Platform;
using TesselaFuzz::check;

namespace {

// Sends each input as one Unix datagram to a MessageEndpoint and compares what its signal delivers
// with the packet decoded here independently. One Window serves the whole process and holds the
// application, the endpoint, the sending socket and the received list. Each run must clear that
// list before sending, then let the event loop deliver before comparing.
struct Message
{
    quint32 message = 0;
    quint32 wParam = 0;
    qint32 lParam = 0;
};

struct Window
{
    // QCoreApplication keeps references to argc and argv, so they are members declared before app,
    // built first and destroyed after it.
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    MessageEndpoint endpoint;
    sockaddr_un address{};
    int sender = -1;
    QList<Message> received;

    Window()
    {
        TesselaFuzz::scratchDir();
        check(endpoint.open(), "the window's endpoint opens");
        QObject::connect(&endpoint, &MessageEndpoint::messageReceived, [this](quint32 m, quint32 w, qint32 l) {
            received.append(Message{m, w, l});
        });
        const QByteArray path =
            QFile::encodeName(windowMessageFolder() + QLatin1Char('/') + QString::number(endpoint.handle()));
        // Strictly smaller, so the zeroed address keeps a NUL after the path.
        check(path.size() < qsizetype(sizeof address.sun_path), "the endpoint has an address");
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        check(sender >= 0, "a socket to send from");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Window window;
    window.received.clear();
    // Bigger than a datagram can be is the sender's failure, not the receiver's.
    if (::sendto(window.sender, data, size, 0, reinterpret_cast<const sockaddr*>(&window.address),
                 sizeof window.address) != ssize_t(size))
        return 0;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    quint32 packet[4] = {};
    // The size test comes first, so the copy runs only for exactly 16 bytes; a 15-byte input
    // leaves packet zeroed and expects no delivery.
    const bool message = size == sizeof packet && (std::memcpy(packet, data, size), packet[0] == 0x4B57534Du);
    check(window.received.size() == (message ? 1 : 0), "a packet is delivered once, anything else never");
    if (message) {
        const Message& got = window.received.first();
        // The last word is signed: 0xFFFFFFFF must arrive as -1.
        check(got.message == packet[1] && got.wParam == packet[2] && got.lParam == qint32(packet[3]),
              "a message is delivered with its values");
    }
    return 0;
}
