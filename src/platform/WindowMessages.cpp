/*
 * Passes small fixed-size messages between processes of one user over Unix datagram sockets, where
 * a handle is the number that names a socket file. postWindowMessage sends one Packet from a
 * throwaway socket to the path endpointAddress builds. A MessageEndpoint binds such a path in
 * open(), and its notifier then runs readPending, which filters what arrived and emits
 * messageReceived. Both sides find the path through windowMessageFolder, so without that folder
 * nothing can be opened or posted.
 */
#include "platform/WindowMessages.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace KestrelApp::Platform {

namespace {

constexpr quint32 kMagic = 0x4B57534D; // marks a datagram as a window message of ours

// Travels as raw bytes: four 32-bit fields, 16 bytes without padding. Sender and receiver must
// share this layout, since readPending drops a datagram of any other size.
struct Packet
{
    quint32 magic;
    quint32 message;
    quint32 wParam;
    qint32 lParam;
};

// Fills in the socket path for a handle; false without a folder or when the path is too long. The
// path must be shorter than sun_path, because its terminating zero is counted in `length` and
// callers use sun_path as a C string.
bool endpointAddress(WindowHandle handle, sockaddr_un& address, socklen_t& length)
{
    const QString folder = windowMessageFolder();
    if (folder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(joinPath(folder, QString::number(handle)));
    if (path.size() >= static_cast<int>(sizeof address.sun_path))
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(path.size()) + 1);
    return true;
}

// Removes the endpoints that runs ended by a signal left behind: a datagram socket nobody is bound to any more
// refuses a connection. A live endpoint accepts one and stays. The folder is ours alone (windowMessageFolder).
void removeLeftEndpoints(const QString& folder)
{
    // QDir::System is needed for sockets to be listed at all.
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool numeric = false;
        const WindowHandle handle = name.toUInt(&numeric);
        sockaddr_un address;
        socklen_t length = 0;
        if (!numeric || handle == 0 || !endpointAddress(handle, address, length))
            continue;
        struct stat info;
        if (::lstat(address.sun_path, &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
            continue;
        const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return;
        // Connecting a datagram socket sends nothing, so a live endpoint sees no message from this
        // probe. errno is evaluated before close() can change it.
        const bool refused =
            ::connect(probe, reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno == ECONNREFUSED;
        ::close(probe);
        if (refused)
            ::unlink(address.sun_path);
    }
}

} // namespace

QString windowMessageFolder()
{
    const QString runtime = runtimeDir();
    if (runtime.isEmpty())
        return {};
    const QString folder = joinPath(runtime, QStringLiteral("tessela-wm"));
    // A folder that others may enter, or that is not ours, could hand our messages to a stranger.
    return makePrivateFolder(folder) ? folder : QString();
}

quint32 registerWindowMessage(const QString& name)
{
    if (name.isEmpty())
        return 0;
    // FNV-1a over the UTF-8 name: the same in every process and every run.
    quint32 hash = 2166136261u;
    const QByteArray bytes = name.toUtf8();
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // Folds the hash into 16384 ids, so two names can share one. For "a" the hash is 0xE40C292C,
    // the remainder 0x292C and the id 0xE92C.
    return 0xC000u + (hash % 0x4000u);
}

bool postWindowMessage(WindowHandle target, quint32 message, quint32 wParam, qint32 lParam)
{
    if (target == 0)
        return false;
    sockaddr_un address;
    socklen_t length = 0;
    if (!endpointAddress(target, address, length))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const Packet packet{kMagic, message, wParam, lParam};
    const ssize_t sent =
        ::sendto(fd, &packet, sizeof packet, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), length);
    ::close(fd);
    // A datagram is queued whole or not at all; as the socket does not block, a full queue at the
    // receiver gives false instead of a wait.
    return sent == static_cast<ssize_t>(sizeof packet);
}

MessageEndpoint::MessageEndpoint(QObject* parent) : QObject(parent) {}

MessageEndpoint::~MessageEndpoint()
{
    close();
}

bool MessageEndpoint::open()
{
    // Opening again gives up the former handle, so handles passed on earlier stop working.
    close();
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    // The kernel then attaches the sender's credentials to every datagram; a forged one cannot pass.
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    const QString folder = windowMessageFolder();
    if (!folder.isEmpty())
        removeLeftEndpoints(folder);
    // Binding fails with EADDRINUSE when the file already exists, and only then is another number
    // worth trying. Candidates start at 1 because 0 means no endpoint.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const WindowHandle candidate = QRandomGenerator::global()->bounded(1u, 0x7FFFFFFFu);
        sockaddr_un address;
        socklen_t length = 0;
        if (!endpointAddress(candidate, address, length))
            break;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            ::chmod(address.sun_path, 0600);
            m_fd = fd;
            m_handle = candidate;
            m_path = QFile::decodeName(address.sun_path);
            m_notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &MessageEndpoint::readPending);
            return true;
        }
        if (errno != EADDRINUSE)
            break;
    }
    ::close(fd);
    return false;
}

void MessageEndpoint::close()
{
    if (m_fd < 0)
        return;
    // The notifier goes before its descriptor is closed, or it would watch a number the system may
    // hand out again.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    QFile::remove(m_path);
    m_path.clear();
    m_handle = 0;
}

void MessageEndpoint::readPending()
{
    // Drains the queue until recvmsg fails, normally because nothing is left. The header is
    // rebuilt each round, since recvmsg overwrites its lengths and flags.
    for (;;) {
        Packet packet{};
        iovec io{&packet, sizeof packet};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(m_fd, &header, MSG_DONTWAIT);
        if (got < 0)
            return;
        // Stays false when no credentials came along, so such a datagram is dropped.
        bool sameUser = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred credentials;
                std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
                sameUser = credentials.uid == ::getuid();
            }
        }
        // A longer datagram is cut to the packet's size and flagged: it is not one of ours either.
        if (!sameUser || got != static_cast<ssize_t>(sizeof packet) || (header.msg_flags & MSG_TRUNC) != 0 ||
            packet.magic != kMagic)
            continue;
        Q_EMIT messageReceived(packet.message, packet.wParam, packet.lParam);
    }
}

} // namespace KestrelApp::Platform
