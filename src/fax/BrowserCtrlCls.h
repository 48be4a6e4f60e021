#pragma once

#include <QString>

namespace KestrelApp {

// The search for a browser window that already shows the service, so a command brings it forward instead of
// opening another one. Holds no state.
class BrowserCtrlCls
{
public:
    // What is sought, by the command asking.
    enum Mode : int {
        LoginPage = 1, // a window showing the service host
        StartPage = 2, // the same, holding the account's cookie; it is reloaded when found
        FileFax = 4,   // never sought
        Help = 5,      // never sought
    };

    // Brings every matching window of the desktop to the front and answers how many there were; 0 for any
    // mode other than 1 and 2. An error ends the search with the count so far.
    qint32 KSBrowserActivate(int nMode, const QString& pstrAccountId) const;

    // The account of the cookie's "key=" entry: the last ":"-part of its value, up to "@", in lower case.
    // False when there is no "key=" entry, no ";" after it, or no "@" in that part.
    static bool GetAccountFromCookie(const QString& pstrCookie, QString& pstrAccount);
};

} // namespace KestrelApp
