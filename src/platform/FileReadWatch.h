#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace KestrelApp::Platform {

// Tells when another program has read a file: each time a reader that opened it without writing closes it
// (inotify). Events are delivered on the thread that made the watch.
class FileReadWatch : public QObject
{
    Q_OBJECT
public:
    explicit FileReadWatch(const QString& path, QObject* parent = nullptr);
    ~FileReadWatch() override;

    // False when the system refused the watch; nothing will then be reported.
    bool isWatching() const { return m_watch >= 0; }

Q_SIGNALS:
    // A reader opened the file (it may still be reading).
    void opened();
    // A reader closed the file without having written to it.
    void readDone();

private:
    void readEvents();

    int m_fd = -1;
    int m_watch = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace KestrelApp::Platform
