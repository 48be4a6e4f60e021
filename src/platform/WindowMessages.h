#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace KestrelApp::Platform {

// A window handle: a 32-bit number naming a message endpoint of some process of this user.
using WindowHandle = quint32;

// The id of a registered window message: derived from the name alone, so every process agrees on it,
// in the range 0xC000-0xFFFF. 0 for an empty name.
quint32 registerWindowMessage(const QString& name);

// Posts a message to the endpoint named by the handle and returns at once, without waiting for it to be
// handled. False when no such endpoint exists or it does not take the message.
bool postWindowMessage(WindowHandle target, quint32 message, quint32 wParam, qint32 lParam);

// The receiving end of window messages for one window: a Unix-domain socket in a private folder of the
// user's runtime folder. Messages are delivered on the thread that owns the endpoint (the UI thread), and
// only from processes of the same user.
class MessageEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit MessageEndpoint(QObject* parent = nullptr);
    ~MessageEndpoint() override;

    // Opens the endpoint under a fresh handle; false when that fails.
    bool open();
    void close();
    bool isOpen() const { return m_fd >= 0; }
    WindowHandle handle() const { return m_handle; }

Q_SIGNALS:
    void messageReceived(quint32 message, quint32 wParam, qint32 lParam);

private:
    void readPending();

    int m_fd = -1;
    WindowHandle m_handle = 0;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
};

// The folder the endpoints live in (<runtime folder>/tessela-wm, mode 0700), created when missing; empty when
// it cannot be made private.
QString windowMessageFolder();

} // namespace KestrelApp::Platform
