/*
 * Carries single JSON requests between processes of one user over a Unix socket, one line each
 * way. On the server side open binds the socket, acceptPending admits peers, and readFrom collects
 * bytes up to the newline and passes the object to the handler with an answer function, which
 * writes the reply and drops the connection. These steps are driven by socket notifiers and
 * timers, so the server needs a running event loop. askFaxRequest is the client side and blocks
 * its caller. Both sides share the address building, the user check and the line format.
 */
#include "platform/FaxRequests.h"

#include "platform/Paths.h"
#include "platform/WindowMessages.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace KestrelApp::Platform {

namespace {

// A request not complete by then is dropped: a peer that connects and says nothing holds nothing for long.
constexpr int kRequestMs = 10000;

// Fails for an empty path and for one that leaves no room for the closing zero byte: with the 108
// bytes Linux gives sun_path, 107 is the longest. The memset supplies that zero and length counts
// it.
bool socketAddress(const QString& path, sockaddr_un& address, socklen_t& length)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || bytes.size() >= static_cast<int>(sizeof address.sun_path))
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(bytes.size()) + 1);
    return true;
}

// The other end of a connected socket runs as this process's user.
bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel supplies these credentials, not the peer's own words; a query that fails counts
    // as another user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
           credentials.uid == ::geteuid();
}

// Compact JSON escapes a newline inside a string, so the raw one added here can only mean the end
// of the message.
QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Writes all of data, waiting for the socket up to the deadline.
bool writeAll(int fd, const QByteArray& data, int timeoutMs)
{
    qint64 done = 0;
    while (done < data.size()) {
        // MSG_DONTWAIT makes even the client's blocking socket report a full buffer, so the wait
        // happens in poll, where timeoutMs limits each single wait. MSG_NOSIGNAL turns a peer that
        // has gone into an error return instead of a SIGPIPE that would end the process.
        const ssize_t sent =
            ::send(fd, data.constData() + done, static_cast<size_t>(data.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// Whether a program listens at the address: a connection is taken (into the backlog) without waiting for it.
bool listening(const sockaddr_un& address, socklen_t length)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a probe nothing is known, so the address counts as in use and open leaves the socket
    // there alone.
    if (probe < 0)
        return true;
    const bool taken =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0 || errno != ECONNREFUSED;
    ::close(probe);
    return taken;
}

} // namespace

// An empty runtime folder gives an empty path, which socketAddress refuses; askFaxRequest then
// reports the program as not running.
QString faxRequestSocketPath(const QString& runtime)
{
    return runtime.isEmpty() ? QString()
                             : joinPath(joinPath(runtime, QStringLiteral("tessela-wm")), QStringLiteral("requests"));
}

// One accepted peer, owning its descriptor, notifier and timer. The server's map holds a shared
// reference, readFrom and drop hold further ones while they work, and the descriptor closes with
// the last. Answers hold only a weak one.
struct FaxRequestServer::Connection
{
    explicit Connection(int descriptor) : fd(descriptor) {}
    ~Connection()
    {
        // The notifier goes before the descriptor is closed, so Qt never watches a closed or
        // reused number.
        delete notifier;
        delete deadline;
        ::close(fd);
    }
    int fd;
    QByteArray received;
    QSocketNotifier* notifier = nullptr;
    QTimer* deadline = nullptr;
};

FaxRequestServer::FaxRequestServer(QObject* parent) : QObject(parent) {}

FaxRequestServer::~FaxRequestServer()
{
    close();
}

// Earlier listening ends first, and a false result leaves the server closed. The members are set
// only after listen has succeeded, so the failure paths have just the local descriptor and the
// socket name to tidy up.
bool FaxRequestServer::open(const Handler& handler)
{
    close();
    // The folder of the window messages: this user's alone, made so when missing.
    const QString folder = windowMessageFolder();
    if (folder.isEmpty())
        return false;
    const QString path = faxRequestSocketPath(runtimeDir());
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(path, address, length))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // Left by a program that ended, unless one still listens there (whether it answers at once or not).
        if (errno != EADDRINUSE || listening(address, length)) {
            ::close(fd);
            return false;
        }
        struct stat info
        {
        };
        // Only a socket of this user is removed to make room. lstat looks at the name itself, so a
        // link or an ordinary file there stays and open fails.
        if (::lstat(address.sun_path, &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid() ||
            ::unlink(address.sun_path) != 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            ::close(fd);
            return false;
        }
    }
    ::chmod(address.sun_path, 0600);
    // The mode is set before listening starts: until then connections are refused, so no peer gets
    // in under the wider mode bind may have given.
    if (::listen(fd, 64) != 0) {
        ::unlink(address.sun_path);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_handler = handler;
    m_notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FaxRequestServer::acceptPending);
    return true;
}

void FaxRequestServer::close()
{
    // Once the connections are gone, an answer still held by a handler finds its weak pointer
    // empty and does nothing.
    m_connections.clear();
    if (m_fd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    // Removes the socket's name as well, so the next open can bind without first probing for a
    // leftover.
    QFile::remove(m_path);
    m_path.clear();
}

void FaxRequestServer::acceptPending()
{
    for (;;) {
        // The listening socket does not block, so the loop takes the peers already waiting and
        // ends when accept4 has none left.
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>(fd);
        connection->notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
        // The lambdas capture the number, not the shared pointer: a connection kept alive by its
        // own notifier or timer would never be released.
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        connection->deadline = new QTimer;
        connection->deadline->setSingleShot(true);
        connect(connection->deadline, &QTimer::timeout, this, [this, fd] { drop(fd); });
        connection->deadline->start(kRequestMs);
        m_connections[fd] = connection;
    }
}

void FaxRequestServer::readFrom(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    // This reference keeps the connection valid to the end of the call, even after drop has taken
    // it out of the map.
    const std::shared_ptr<Connection> connection = found->second;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            drop(fd);
            return;
        }
        connection->received.append(buffer, got);
        const qsizetype end = connection->received.indexOf('\n');
        // The size limit applies only while no newline has come. Reaching it without one ends the
        // reading with end at -1, which is answered below as an unreadable request.
        if (end < 0 && connection->received.size() < MaxFaxRequestBytes)
            continue;
        // One request per connection: the rest is not read.
        connection->notifier->setEnabled(false);
        // From here the handler may take as long as it needs; the deadline covers only the arrival
        // of the request.
        connection->deadline->stop();
        QJsonParseError parsed{};
        const QJsonDocument document =
            end < 0 ? QJsonDocument() : QJsonDocument::fromJson(connection->received.left(end), &parsed);
        connection->received.clear();
        const std::weak_ptr<Connection> weak = connection;
        const QPointer<FaxRequestServer> self(this);
        // A handler may keep this and call it later, when the connection or the whole server is
        // gone; the weak pointer and the QPointer turn such a call into nothing.
        const Answer answer = [weak, self, fd](const QJsonObject& reply) {
            const std::shared_ptr<Connection> open = weak.lock();
            if (!open || !self)
                return;
            writeAll(open->fd, line(reply), 2000);
            self->drop(fd);
        };
        if (end < 0 || parsed.error != QJsonParseError::NoError || !document.isObject()) {
            answer({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("要求を読み取れません")}});
            return;
        }
        // Answered here without the handler, so a client can learn that the program is alive even
        // when no handler is set.
        if (document.object().value(QStringLiteral("command")).toString() == QLatin1String("ping")) {
            answer({{QStringLiteral("ok"), true}});
            return;
        }
        if (m_handler)
            m_handler(document.object(), answer);
        else
            answer({{QStringLiteral("ok"), false}});
        return;
    }
}

void FaxRequestServer::drop(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    // Its notifier may be the caller: deleted once the event loop has left it.
    std::shared_ptr<Connection> connection = std::move(found->second);
    m_connections.erase(found);
    connection->notifier->setEnabled(false);
    connection->deadline->stop();
    // The empty lambda's copy holds the last reference until the next pass of the event loop. The
    // descriptor stays open as long, so accept4 cannot hand out the same number for a new peer
    // meanwhile.
    QTimer::singleShot(0, this, [connection] {});
}

// On false, error holds the text for the user, and notRunning is true only when there is no usable
// address or nobody listens at it, which tells an absent program from one that failed to answer.
bool askFaxRequest(const QString& socketPath, const QJsonObject& request, int timeoutMs, QJsonObject& answer,
                   QString& error, bool* notRunning)
{
    if (notRunning)
        *notRunning = false;
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(socketPath, address, length)) {
        error = QStringLiteral("Tesselaの実行場所がありません");
        if (notRunning)
            *notRunning = true;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const auto fail = [&](const QString& why, bool absent) {
        ::close(fd);
        error = why;
        if (notRunning)
            *notRunning = absent;
        return false;
    };
    // errno is read while the arguments are built, before fail closes the descriptor and could
    // change it.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return fail(QStringLiteral("Tesselaが起動していません"), errno == ENOENT || errno == ECONNREFUSED);
    // Whoever answers there must be this very user, or the request (file names, numbers) would go to a stranger.
    if (!peerIsThisUser(fd))
        return fail(QStringLiteral("Tesselaの実行場所が別のユーザーのものです"), false);
    if (!writeAll(fd, line(request), timeoutMs))
        return fail(QStringLiteral("Tesselaに要求を送れません"), false);
    QByteArray received;
    char buffer[16384];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The timeout starts anew for each wait, so it limits the silence between two pieces of
        // the reply, not the whole exchange.
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return fail(QStringLiteral("Tesselaが応答しません"), false);
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return fail(QStringLiteral("Tesselaが応答を返さずに切断しました"), false);
        received.append(buffer, got);
        if (received.contains('\n'))
            break;
        if (received.size() >= MaxFaxRequestBytes)
            return fail(QStringLiteral("Tesselaの応答が大きすぎます"), false);
    }
    ::close(fd);
    const QJsonDocument document = QJsonDocument::fromJson(received.left(received.indexOf('\n')));
    if (!document.isObject()) {
        error = QStringLiteral("Tesselaの応答を読み取れません");
        return false;
    }
    // True means only that a JSON object came back. A refusal such as ok false arrives this way
    // too, so the caller must look into answer.
    answer = document.object();
    return true;
}

} // namespace KestrelApp::Platform
