#pragma once

#include <QString>

namespace KestrelApp::SecretStore {

// The desktop's secret store (the Secret Service, through QtKeychain): where the saved login keeps its
// passwords, so that none is ever written to the registry store or a settings file.
//
// Every entry belongs to the service name below; the key names the entry. A script (the demo) can prepare an
// entry with: secret-tool store --label=Tessela server "Tessela for Kestrel" user <key> type plaintext

// The service name of every entry.
inline const QString ServiceName = QStringLiteral("Tessela for Kestrel");

enum class Status {
    Ok,
    NotFound,    // the store answered: there is no such entry (a locked store that cannot ask for its
                 // password answers this too)
    Unavailable, // no store answered (no session bus, no Secret Service, access refused, ...)
};

// Each call waits for the store's answer, letting window events through meanwhile (a store may have to ask the
// user to unlock it). A store that gives no answer within a minute counts as unavailable.
Status Read(const QString& key, QString& secret);
Status Write(const QString& key, const QString& secret);
// Ok also when there was nothing to remove.
Status Remove(const QString& key);

// The keys of the saved login: the password and the message password of a telephone number, and the
// passwords kept for the next installed version.
QString PasswordKey(const QString& telNo);
QString MsgPasswordKey(const QString& telNo);
inline const QString ReservePasswordKey = QStringLiteral("Rsv_Pwd");
inline const QString ReserveMsgPasswordKey = QStringLiteral("Rsv_MsgPwd");

} // namespace KestrelApp::SecretStore
