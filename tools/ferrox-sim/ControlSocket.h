#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

namespace FerroxSim {

// The control channel of the stand-in: a Unix stream socket (mode 0600) on which a test sends one command
// line and reads one answer line per connection.
class ControlServer : public QObject
{
public:
    using Handler = std::function<QByteArray(const QByteArray& line)>;

    explicit ControlServer(Handler handler, QObject* parent = nullptr);
    ~ControlServer() override;

    // False when the socket cannot be bound; also when another live stand-in answers on that path.
    bool listen(const QString& path, QString& error);
    QString path() const { return m_path; }

private:
    void acceptOne();

    Handler m_handler;
    int m_fd = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
};

// Sends one command line to the socket and gives the answer line; false when nobody answers.
bool sendControlCommand(const QString& path, const QByteArray& line, QByteArray& answer, int timeoutMs = 5000);

} // namespace FerroxSim
