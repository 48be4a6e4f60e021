/*
 * Finds browser windows that already show the service and raises them. Each window goes through a
 * chain of tests (browser present, address, handle and, for the start page, the account in its
 * cookie), and the first that fails skips it. Addresses and accounts are compared in lower case on
 * both sides, so letter case does not matter.
 */
#include "fax/BrowserCtrlCls.h"

#include "foundation/CommonFuncCls.h"
#include "platform/BrowserWindows.h"
#include "service/ServiceHost.h"

#include <exception>

namespace KestrelApp {

qint32 BrowserCtrlCls::KSBrowserActivate(int nMode, const QString& pstrAccountId) const
{
    if (nMode != LoginPage && nMode != StartPage)
        return 0;
    // Declared outside the try, so windows raised before an exception still count in the result.
    qint32 nCount = 0;
    try {
        const QString fragment = QString::fromLatin1(ServiceHost()).toLower();
        const QString account = pstrAccountId.toLower();
        for (const auto& window : Platform::BrowserWindows::current().list()) {
            if (!window || !window->hasBrowser())
                continue;
            // The host must follow at least one character of the address (its scheme).
            if (window->locationUrl().toLower().indexOf(fragment) < 1)
                continue;
            if (window->handle() == 0)
                continue;
            if (nMode == StartPage) {
                QString found;
                if (!GetAccountFromCookie(window->cookie(), found) || found != account)
                    continue;
            }
            window->bringToFront();
            if (nMode == StartPage)
                window->reload();
            ++nCount;
        }
    } catch (const std::exception& e) {
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("KSBrowserActivate"), QString::fromLocal8Bit(e.what()),
                                  false);
    }
    return nCount;
}

bool BrowserCtrlCls::GetAccountFromCookie(const QString& pstrCookie, QString& pstrAccount)
{
    const QString cookie = pstrCookie.toLower();
    const qsizetype key = cookie.indexOf(QLatin1String("key="));
    if (key < 0)
        return false;
    // Up to, but not including, the last character of the whole text: an entry that ends the text without a
    // ";" after it is not taken.
    const QString entry = cookie.mid(key, cookie.size() - 1 - key);
    const qsizetype semicolon = entry.indexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return false;
    // With "a=1; Key=x:Bob@site; b=2" the entry up to ";" is "key=x:bob@site", its last part is
    // "bob@site", and the account is "bob".
    const QString last = entry.left(semicolon).split(QLatin1Char(':')).last();
    const qsizetype at = last.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    // Written only on success; on a false return the caller's string stays as it was.
    pstrAccount = last.left(at);
    return true;
}

} // namespace KestrelApp
