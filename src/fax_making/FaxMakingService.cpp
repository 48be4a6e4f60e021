/*
 * Shows the send window and the phone book, reusing each while it is visible, and carries signals
 * between them. The phone book's handlers look up m_send when they run, so a contact chosen there
 * reaches the send window open at that moment, or nothing if it is gone. The connections use the
 * sending window as context and end with it.
 */
#include "fax_making/FaxMakingService.h"

#include "fax_making/PhoneBookFrm.h"
#include "fax_making/SendFaxFrm.h"

#include <QGuiApplication>
#include <QScreen>

namespace KestrelApp::FaxMaking {

namespace {

// Only a fresh window is shrunk to the screen and centred, so a reused one stays where the user
// put it.
void bringUp(QWidget* window, bool fresh)
{
    if (fresh) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window->resize(window->size().boundedTo(area.size()));
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    }
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

bool FaxMakingService::showSendWindow(const Platform::FaxMakingHost& host, const QStringList& files, bool kept)
{
    // A window closed a moment ago is on its way out, however long its deletion waits for the event loop.
    const bool fresh = !m_send || !m_send->isVisible();
    if (fresh) {
        m_send = new SendFaxFrm(host);
        // The host is captured by value, because the signal can come long after this call has
        // returned.
        QObject::connect(m_send.data(), &SendFaxFrm::phoneBookRequested, m_send.data(),
                         [this, host] { showPhoneBook(host, {}); });
    }
    m_send->addFiles(files, kept);
    bringUp(m_send, fresh);
    return true;
}

bool FaxMakingService::showPhoneBook(const Platform::FaxMakingHost& host, const Platform::FaxContact& add)
{
    const bool fresh = !m_book || !m_book->isVisible();
    if (fresh) {
        m_book = new PhoneBookFrm(host.accountFolder);
        QObject::connect(m_book.data(), &PhoneBookFrm::chosen, m_book.data(),
                         [this](const Platform::FaxContact& contact) {
                             if (m_send)
                                 m_send->setDestination(contact);
                         });
        QObject::connect(m_book.data(), &PhoneBookFrm::changed, m_book.data(), [this] {
            if (m_send)
                m_send->refreshCompletion();
        });
    }
    // Set on every call, since a send window may have opened or gone since the book was last
    // shown.
    m_book->setChoosing(m_send != nullptr);
    if (!add.number.isEmpty())
        m_book->offer(add);
    bringUp(m_book, fresh);
    return true;
}

void FaxMakingService::offerSubject(const QString& subject)
{
    if (m_send)
        m_send->offerSubject(subject);
}

void FaxMakingService::closeAll()
{
    if (m_send)
        m_send->closeKeeping();
    if (m_book)
        m_book->close();
}

} // namespace KestrelApp::FaxMaking
