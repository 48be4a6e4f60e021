#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace KestrelApp::FaxMaking {

class DocumentPages;

// The black and white pages of one document, each drawn on a thread of its own while the caller codes the one
// before: drawing and coding take their time side by side. The thread runs one page ahead at most, so that no more
// than that page is held beside the one being coded.
class PagesAhead
{
public:
    PagesAhead(DocumentPages& pages, double yDpi, bool photo, const std::atomic_bool& stop);
    ~PagesAhead();
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // The next page in order: null with the reason in `error` (empty when there is none) when it could not be drawn,
    // or when stopped.
    QImage next(QString& error);

private:
    struct Drawn
    {
        QImage page;
        QString error;
    };
    void draw();

    DocumentPages& m_pages;
    const double m_yDpi;
    const bool m_photo;
    const std::atomic_bool& m_stop;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Drawn> m_ready;
    bool m_quit = false;
    // Set by the thread once it draws no more.
    std::atomic_bool m_finished{false};
    // The next page to draw when there is no thread.
    int m_index = 0;
    std::thread m_thread;
};

} // namespace KestrelApp::FaxMaking
