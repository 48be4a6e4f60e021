#pragma once

#include "platform/FaxMakingCom.h"

#include <QPointer>

namespace KestrelApp::FaxMaking {

class SendFaxFrm;
class PhoneBookFrm;

// The library's face for the program: one send window and one phone book window at a time.
class FaxMakingService final : public Platform::FaxMakingCom
{
public:
    bool showSendWindow(const Platform::FaxMakingHost& host, const QStringList& files, bool kept) override;
    bool showPhoneBook(const Platform::FaxMakingHost& host, const Platform::FaxContact& add) override;
    void offerSubject(const QString& subject) override;
    void queueFax(const Platform::FaxMakingHost& host, const Platform::FaxOrder& order,
                  const std::function<void(const Platform::FaxOrderResult&)>& done) override;
    void closeAll() override;

private:
    QPointer<SendFaxFrm> m_send;
    // The receiver of the results of orders made without a window.
    QObject m_orders;
    QPointer<PhoneBookFrm> m_book;
};

} // namespace KestrelApp::FaxMaking
