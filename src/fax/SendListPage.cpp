/*
 * Posts an empty form to an https address over a transport the object owns and returns the answer
 * as text.
 */
#include "fax/SendListPage.h"

#include "fax/WebPageAddress.h"
#include "service/KestrelHttp.h"

#include <QUrl>

namespace KestrelApp {

SendListPage::SendListPage() : m_http(std::make_unique<KestrelHttp>()) {}

// Defined here, where KestrelHttp is a complete type: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
SendListPage::~SendListPage() = default;

QString SendListPage::Address(const QString& telNumber, const QString& password)
{
    return WebPageAddress::SendList(telNumber, password);
}

bool SendListPage::Fetch(const QString& url, QString& html, QString& error)
{
    const QUrl address(url);
    if (!address.isValid() || address.scheme() != QLatin1String("https")) {
        error = QStringLiteral("not an https address");
        return false;
    }
    // The transport is reused from call to call, so its headers, transfer kind and data are set
    // anew before each Post.
    m_http->ResetHeaders();
    m_http->SetTransferKind(TransferKind::Page);
    m_http->ClearTransferData();
    m_http->SetContentType("application/x-www-form-urlencoded");
    m_http->SetPostData(nullptr, 0);
    const int code = m_http->Post(url.toUtf8());
    if (code != 0) {
        error = m_http->GetLastError();
        m_http->ClearTransferData();
        return false;
    }
    html = QString::fromUtf8(m_http->TransferData());
    m_http->ClearTransferData();
    return true;
}

} // namespace KestrelApp
