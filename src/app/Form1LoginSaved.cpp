// The saved login (automatic login at start-up) and the login kept for the next installed version.
//
// The telephone number is kept scrambled in the registry store's "Body"; the passwords are kept in the desktop's
// secret store and never in the registry store. Passwords that older versions left scrambled in "Major" and
// "Minor" are moved into the secret store when they are read, and removed from the registry store once the
// secret store has taken them.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "app/SecretStore.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/Crypt.h"
#include "foundation/RegCls.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <stdexcept>

namespace KestrelApp {

namespace {

using Platform::RegistryKey;
using Platform::RegStatus;

// A store that is still being unlocked at the start of the desktop session gets this many tries, this far apart,
// before the login dialog comes up instead of the automatic login.
constexpr int kStartupStoreAttempts = 5;
constexpr int kStartupStoreRetrySeconds = 3;

RegistryKey userKey()
{
    return RegistryKey(Platform::RegistryRoot::CurrentUser, QString::fromLatin1(Platform::kKestrelKeyPath));
}

// A failed registry operation ends the caller with the key's own description of the failure.
void check(RegStatus status, const RegistryKey& key)
{
    if (status != RegStatus::Ok)
        throw std::runtime_error(key.errorText().toStdString());
}

void writeString(RegistryKey& key, const char* name, const QString& text)
{
    check(key.writeString(QLatin1String(name), text), key);
}

QString readString(const RegistryKey& key, const char* name)
{
    QString text;
    const RegStatus status = key.readString(QLatin1String(name), text);
    if (status != RegStatus::NotFound)
        check(status, key);
    return text;
}

// A scrambled value; "" when empty or not decodable (a damaged value is logged).
QString decode(const QString& code, const char* name)
{
    if (code.isEmpty())
        return {};
    QByteArray plain;
    if (Crypt_Decode(code.toLatin1(), plain) != CryptDecodeResult::Decoded) {
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("Form1::ReadAutoLoginInfo"),
                                  QStringLiteral("the saved value %1 cannot be decoded").arg(QLatin1String(name)),
                                  false);
        return {};
    }
    return Platform::fromCp932(plain);
}

} // namespace

void Form1::TellSecretStoreUnavailable()
{
    if (bSecretStoreToldUnavailable)
        return;
    bSecretStoreToldUnavailable = true;
    Platform::MessageBox::ask(
        QStringLiteral("パスワードを安全に保存できる場所（デスクトップのキーリング）が利用できない"
                       "ため、パスワードは保存されません。\n"
                       "ログインのたびにパスワードを入力してください。"),
        QStringLiteral("Tessela"), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
}

bool Form1::ReadAutoLoginInfo(QString& pstrTelNo, QString& pstrPassword, QString& pstrMsgPassword)
{
    pstrTelNo.clear();
    pstrPassword.clear();
    pstrMsgPassword.clear();
    bool showDialog = true;
    try {
        qint32 flag = 0;
        RegCls::ReadQueryValue(QLatin1String(RegValue::KsalikFlg), flag);
        showDialog = flag != 1;

        RegistryKey key = userKey();
        pstrTelNo = decode(readString(key, RegValue::Body), RegValue::Body);

        // Passwords an older version scrambled into the registry store move into the secret store.
        bool storeFailed = false;
        const struct
        {
            const char* name;
            QString* target;
            QString storeKey;
        } legacy[] = {
            {RegValue::Major, &pstrPassword, SecretStore::PasswordKey(pstrTelNo)},
            {RegValue::Minor, &pstrMsgPassword, SecretStore::MsgPasswordKey(pstrTelNo)},
        };
        for (const auto& value : legacy) {
            QString code;
            if (key.readString(QLatin1String(value.name), code) != RegStatus::Ok)
                continue;
            *value.target = decode(code, value.name);
            // The old value goes only once the store holds the password (or there is nothing in it to keep):
            // otherwise it is the one copy left and stays for a later start.
            bool moved = code.isEmpty();
            if (!value.target->isEmpty() && !pstrTelNo.isEmpty()) {
                moved = SecretStore::Write(value.storeKey, *value.target) == SecretStore::Status::Ok;
                storeFailed = storeFailed || !moved;
            }
            if (moved)
                check(key.deleteValue(QLatin1String(value.name)), key);
        }

        if (!pstrTelNo.isEmpty()) {
            // At start-up the desktop may still be unlocking its store: the automatic login waits for it.
            const bool waitForStore = !showDialog && bAutoLoginRun;
            const int attempts = waitForStore ? kStartupStoreAttempts : 1;
            SecretStore::Status status = SecretStore::Status::Ok;
            if (pstrPassword.isEmpty()) {
                for (int attempt = 1; attempt <= attempts; ++attempt) {
                    status = SecretStore::Read(SecretStore::PasswordKey(pstrTelNo), pstrPassword);
                    if (status == SecretStore::Status::Ok || attempt == attempts)
                        break;
                    CommonFuncCls().SleepSet(kStartupStoreRetrySeconds);
                }
            }
            if (status != SecretStore::Status::Unavailable && pstrMsgPassword.isEmpty())
                status = SecretStore::Read(SecretStore::MsgPasswordKey(pstrTelNo), pstrMsgPassword);
            storeFailed = storeFailed || status == SecretStore::Status::Unavailable;
        }
        if (storeFailed)
            TellSecretStoreUnavailable();

        if (!pstrMsgPassword.isEmpty()) {
            pstrPassword = pstrMsgPassword;
            pstrMsgPassword.clear();
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::ReadAutoLoginInfo"), QString::fromLocal8Bit(e.what()));
    }
    return showDialog;
}

bool Form1::InitAutoLoginInfo()
{
    try {
        RegistryKey key = userKey();
        check(key.create(), key);
        check(key.writeNumber(QLatin1String(RegValue::KsalikFlg), 0), key);
        writeString(key, RegValue::Body, QString());
        return true;
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool Form1::WriteAutoLoginInfo()
{
    try {
        RegistryKey key = userKey();
        check(key.create(), key);
        const QString savedTelNo = decode(readString(key, RegValue::Body), RegValue::Body);
        if (!InitAutoLoginInfo())
            return false;
        if (bAutoLogin)
            check(key.writeNumber(QLatin1String(RegValue::KsalikFlg), 1), key);
        if (bSaveMsgTelNo)
            writeString(key, RegValue::Body, QString::fromLatin1(Crypt_GetCode(Platform::toCp932(pstrMsgTelNo))));

        // The passwords saved so far (in the store under the number saved so far, or scrambled by an older version)
        // go only once the store holds the new one, or when none is to be kept: until then they may be the one
        // copy of the user's password.
        const struct
        {
            const char* legacyName;
            bool save;
            const QString& secret;
            QString newKey;
            QString oldKey;
        } passwords[] = {
            {RegValue::Major, bSavePwd, pstrPwd, SecretStore::PasswordKey(pstrMsgTelNo),
             SecretStore::PasswordKey(savedTelNo)},
            {RegValue::Minor, bSaveMsgPwd, pstrMsgPwd, SecretStore::MsgPasswordKey(pstrMsgTelNo),
             SecretStore::MsgPasswordKey(savedTelNo)},
        };
        bool storeFailed = false;
        for (const auto& password : passwords) {
            const bool keep = password.save && !password.secret.isEmpty();
            if (keep && SecretStore::Write(password.newKey, password.secret) != SecretStore::Status::Ok) {
                storeFailed = true;
                continue;
            }
            if (!savedTelNo.isEmpty() && !(keep && password.oldKey == password.newKey))
                SecretStore::Remove(password.oldKey);
            const RegStatus status = key.deleteValue(QLatin1String(password.legacyName));
            if (status != RegStatus::NotFound)
                check(status, key);
        }
        if (storeFailed)
            TellSecretStoreUnavailable();
        return true;
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool Form1::InitReserveLoginInfo()
{
    try {
        RegistryKey key = userKey();
        check(key.create(), key);
        writeString(key, RegValue::RsvTelno, QString());
        writeString(key, RegValue::RsvPwd, QString());
        writeString(key, RegValue::RsvMsgPwd, QString());
        SecretStore::Remove(SecretStore::ReservePasswordKey);
        SecretStore::Remove(SecretStore::ReserveMsgPasswordKey);
        return true;
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void Form1::WriteReserveLoginInfo()
{
    Form1Log::Start("WriteReserveLoginInfo");
    if (!InitReserveLoginInfo())
        return;
    try {
        RegistryKey key = userKey();
        writeString(key, RegValue::RsvTelno, QString::fromLatin1(Platform::toCp932(pstrMsgTelNo).toBase64()));
        // The passwords go to the secret store; the registry store's values stay empty.
        bool storeFailed = false;
        if (!pstrPwd.isEmpty())
            storeFailed = SecretStore::Write(SecretStore::ReservePasswordKey, pstrPwd) != SecretStore::Status::Ok;
        if (!pstrMsgPwd.isEmpty())
            storeFailed =
                SecretStore::Write(SecretStore::ReserveMsgPasswordKey, pstrMsgPwd) != SecretStore::Status::Ok ||
                storeFailed;
        if (storeFailed)
            TellSecretStoreUnavailable();
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("WriteReserveLoginInfo");
}

} // namespace KestrelApp
