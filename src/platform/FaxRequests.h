#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace KestrelApp::Platform {

// Requests of the user's own programs to the running Tessela (tessela-send, a second start with files, the fax
// printer's backend): one JSON object on one line each way over a stream socket in the private window-message
// folder. Each end checks by SO_PEERCRED that the other one runs as this very user; a request of anybody else is
// dropped unread.

// The socket of the user whose runtime folder that is: <runtime>/tessela-wm/requests.
QString faxRequestSocketPath(const QString& runtime);

// The longest request or answer read, so a peer cannot make either end hold more.
inline constexpr qint64 MaxFaxRequestBytes = 1 << 20;

class FaxRequestServer : public QObject
{
    Q_OBJECT
public:
    // Hands the answer back to the asker, once; an asker that has gone meanwhile is no failure.
    using Answer = std::function<void(const QJsonObject& answer)>;
    using Handler = std::function<void(const QJsonObject& request, const Answer& answer)>;

    explicit FaxRequestServer(QObject* parent = nullptr);
    ~FaxRequestServer() override;

    // Listens at the socket of this user's runtime folder; false when another running program serves it or it
    // cannot be made. A socket left behind by a program that ended is taken over.
    bool open(const Handler& handler);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }

private:
    struct Connection;
    void acceptPending();
    void readFrom(int fd);
    void drop(int fd);

    int m_fd = -1;
    QString m_path;
    Handler m_handler;
    QSocketNotifier* m_notifier = nullptr;
    std::map<int, std::shared_ptr<Connection>> m_connections;
};

// Asks the program listening at socketPath and waits for its answer up to timeoutMs. False, with the reason in
// error, when nobody of this user listens there, the answer does not come in time or is no JSON object;
// notRunning is then set when no program listens at all.
bool askFaxRequest(const QString& socketPath, const QJsonObject& request, int timeoutMs, QJsonObject& answer,
                   QString& error, bool* notRunning = nullptr);

} // namespace KestrelApp::Platform
