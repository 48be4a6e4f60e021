#include "fax_making/PagesAhead.h"

#include "fax_making/DocumentPages.h"

#include <chrono>
#include <system_error>

namespace KestrelApp::FaxMaking {

PagesAhead::PagesAhead(DocumentPages& pages, double yDpi, bool photo, const std::atomic_bool& stop)
    : m_pages(pages), m_yDpi(yDpi), m_photo(photo), m_stop(stop)
{
    // Without a thread to be had, each page is drawn when asked for.
    try {
        m_thread = std::thread(&PagesAhead::draw, this);
    } catch (const std::system_error&) {
    }
}

PagesAhead::~PagesAhead()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    // A page still being drawn when the fax is given up is not waited for.
    if (m_thread.joinable()) {
        if (!m_finished)
            m_pages.abandon();
        m_thread.join();
    }
}

void PagesAhead::draw()
{
    struct Finished
    {
        std::atomic_bool& flag;
        ~Finished() { flag = true; }
    } finished{m_finished};
    for (int index = 0; index < m_pages.pageCount(); ++index) {
        Drawn drawn;
        if (!m_stop.load()) {
            drawn.page = m_pages.faxPage(index, m_yDpi, m_photo);
            if (drawn.page.isNull())
                drawn.error = m_pages.errorString();
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_quit || !m_ready; });
        if (m_quit)
            return;
        const bool failed = drawn.page.isNull();
        m_ready = std::move(drawn);
        lock.unlock();
        m_changed.notify_all();
        // Nothing is drawn after a page that failed: the fax is given up.
        if (failed)
            return;
    }
}

QImage PagesAhead::next(QString& error)
{
    if (!m_thread.joinable()) {
        QImage page = m_stop.load() ? QImage() : m_pages.faxPage(m_index++, m_yDpi, m_photo);
        error = page.isNull() && !m_stop.load() ? m_pages.errorString() : QString();
        return page;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // The fax given up while a page is drawn: the page is given up too, not waited for.
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return m_ready.has_value(); })) {
        if (m_stop.load()) {
            lock.unlock();
            m_pages.abandon();
            error.clear();
            return {};
        }
    }
    Drawn drawn = std::move(*m_ready);
    m_ready.reset();
    lock.unlock();
    m_changed.notify_all();
    error = drawn.error;
    return std::move(drawn.page);
}

} // namespace KestrelApp::FaxMaking
