/*
 * Turns inotify events on one file into the opened and readDone signals. The constructor opens a
 * non-blocking descriptor, adds the watch and ties a socket notifier to it, so readEvents runs
 * when the event loop finds data waiting. If a step fails, m_watch stays negative and nothing is
 * reported.
 */
#include "platform/FileReadWatch.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace KestrelApp::Platform {

FileReadWatch::FileReadWatch(const QString& path, QObject* parent) : QObject(parent)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE_NOWRITE);
    if (m_watch < 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FileReadWatch::readEvents);
}

FileReadWatch::~FileReadWatch()
{
    // The notifier is a child that QObject's destructor deletes later, so it is switched off
    // before its descriptor is closed.
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileReadWatch::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return;
        const QPointer<FileReadWatch> alive(this);
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // A record is its fixed header plus len bytes of name, so the step to the next one
            // needs both.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_OPEN)
                Q_EMIT opened();
            if (alive && (event->mask & IN_CLOSE_NOWRITE))
                Q_EMIT readDone();
            // A receiver may have deleted this watch.
            if (!alive)
                return;
        }
        return;
    }
}

} // namespace KestrelApp::Platform
