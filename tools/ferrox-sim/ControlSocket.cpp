/*
 * Carries one command line and one answer line per connection, with both ends of the channel here.
 * On the server side the notifier wakes acceptOne, which reads the line, calls the handler, sends
 * its answer and closes; this runs in the event loop, one connection at a time. On the client side
 * sendControlCommand connects, sends and waits. listen uses it as well, to find out whether a path
 * is already served.
 */
#include "ControlSocket.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace FerroxSim {

namespace {

bool addressOf(const QString& path, sockaddr_un& address, socklen_t& length)
{
    const QByteArray encoded = QFile::encodeName(path);
    // The size must stay below that of sun_path to leave room for the closing zero byte, which the
    // memset supplies.
    if (encoded.isEmpty() || encoded.size() >= static_cast<int>(sizeof address.sun_path))
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    // The length covers the family field, the path and its zero byte: a 10-byte path gives 2 + 10
    // + 1 = 13 on Linux.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(encoded.size()) + 1);
    return true;
}

// Reads until a line end or the end of the stream, waiting at most timeoutMs for each piece.
QByteArray readLine(int fd, int timeoutMs)
{
    QByteArray line;
    char buffer[512];
    // The size limit ends the loop for a peer that never sends a line end.
    while (!line.contains('\n') && line.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            break;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, static_cast<qsizetype>(got));
    }
    // Bytes after the line end are dropped. Without one, whatever arrived before the timeout or
    // the end of the stream is returned.
    const qsizetype end = line.indexOf('\n');
    return end < 0 ? line : line.left(end);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return, where SIGPIPE would end the process.
        const ssize_t put = ::send(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

} // namespace

ControlServer::ControlServer(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {}

ControlServer::~ControlServer()
{
    // m_fd is set only after listen has succeeded, so a socket file that belongs to another
    // adapter is not removed.
    if (m_fd >= 0) {
        ::close(m_fd);
        QFile::remove(m_path);
    }
}

bool ControlServer::listen(const QString& path, QString& error)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(path, address, length)) {
        error = QStringLiteral("unusable control path %1").arg(path);
        return false;
    }
    QByteArray probe;
    // Must come before the unlink below, which would otherwise take the path away from a running
    // adapter.
    if (sendControlCommand(path, "ping", probe, 1000)) {
        error = QStringLiteral("another adapter answers on %1").arg(path);
        return false;
    }
    // Left behind by a stand-in that was killed.
    ::unlink(address.sun_path);
    // Non-blocking, so that the loop in acceptOne ends when no connection is waiting.
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(m_fd, 8) != 0) {
        // The error text is taken before close, which may change errno.
        error = QStringLiteral("cannot listen on %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    }
    ::chmod(address.sun_path, 0600);
    m_path = path;
    m_notifier = new QSocketNotifier(static_cast<qintptr>(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ControlServer::acceptOne);
    return true;
}

void ControlServer::acceptOne()
{
    for (;;) {
        // On Linux an accepted socket does not inherit the non-blocking mode, so writes to it may
        // wait; reads are limited by the poll in readLine.
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // Only this user's processes may steer the adapter.
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid()) {
            const QByteArray line = readLine(client, 2000).trimmed();
            // The added line end closes the answer, so a line end inside the handler's text would
            // cut it short for the reader.
            writeAll(client, m_handler(line) + '\n');
        }
        ::close(client);
    }
}

bool sendControlCommand(const QString& path, const QByteArray& line, QByteArray& answer, int timeoutMs)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(path, address, length))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && writeAll(fd, line + '\n');
    if (ok) {
        answer = readLine(fd, timeoutMs);
        // An empty answer counts as nobody answering. An "error ..." answer still gives true; the
        // caller has to read it.
        ok = !answer.isEmpty();
    }
    ::close(fd);
    return ok;
}

} // namespace FerroxSim
