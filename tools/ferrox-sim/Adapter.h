#pragma once

#include "platform/WindowMessages.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace FerroxSim {

class ControlServer;

struct AdapterOptions
{
    // The arguments the program was started with (recorded for the "state" command).
    QStringList arguments;
    // Written to "PSTN NO".
    QString pstnNo;
    // The state reported after "WM_USER_START": 0 not ready, 1 ready, -1 none.
    int startStatus = 1;
    QString controlPath;
};

// The stand-in companion adapter: a window-message endpoint like the real adapter's main window, the shared
// registry values, the two fax folders the client publishes, and a control socket through which tests make
// it do what the real one does when a document is printed to it or a fax comes in over the line.
class Adapter : public QObject
{
public:
    explicit Adapter(AdapterOptions options, QObject* parent = nullptr);
    ~Adapter() override;

    // Opens the endpoint and the control socket, publishes the handle and the line number and reports to a
    // client that has published its window. False (with a reason) when the endpoint cannot be opened.
    bool start(QString& error);

    // One control command; gives the answer line ("ok ..." or "error ...").
    QByteArray command(const QByteArray& line);

private:
    void onMessage(quint32 message, quint32 wParam, qint32 lParam);
    bool post(quint32 message, quint32 wParam, qint32 lParam);
    void announce();
    void finish();
    QByteArray dropFax(const QStringList& words, bool outgoing);
    QByteArray stateText() const;
    QString messageName(quint32 message) const;

    AdapterOptions m_options;
    KestrelApp::Platform::MessageEndpoint m_endpoint;
    ControlServer* m_control = nullptr;
    QTimer* m_watch = nullptr;
    QString m_endpointFile;
    KestrelApp::Platform::WindowHandle m_client = 0;
    int m_enabled = -1;
    bool m_portCheckOk = true;
    int m_configResult = 20;
    QStringList m_received;
};

} // namespace FerroxSim
