/*
 * Holds the client's settings and exchanges them with the registry, opening a new key object for
 * each operation. The constructor sets defaults before it reads, and a missing key makes the read
 * store those defaults. Texts are cut to their code page 932 widths on the way in and on the way
 * out. Failures take one of two routes: ReadRegKey and the WriteValue pair log them, while
 * WriteRegKey, the ReadQueryValue pair and the machine-wide checks show a message.
 */
#include "foundation/RegCls.h"

#include "foundation/CommonFuncCls.h"
#include "foundation/SysMsgCls.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QStandardPaths>

#include <limits>

namespace KestrelApp {

using Platform::RegistryKey;
using Platform::RegistryRoot;
using Platform::RegStatus;

namespace {

constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\USB7554";
// Alternatives, tried in this order by ChkFaxadapterDriver_VISTA; one that exists is enough.
constexpr const char* kModemKeys[] = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Unimodem\\DeviceSpecific\\SmartUSB56 Voice Modem::Smart "
    "Link::Smart Link",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Unimodem\\DeviceSpecific\\SmartUSB56 Modem::Smart Link::Smart "
    "Link",
};

RegistryKey userKey()
{
    return RegistryKey(RegistryRoot::CurrentUser, QString::fromLatin1(Platform::kKestrelKeyPath));
}

void showError(const QString& text)
{
    SysMsgCls().LocalMsaage(text);
}

void logError(const QString& telNo, const QString& funcName, const QString& text)
{
    CommonFuncCls().OutPutLog(telNo, funcName, text, false);
}

// The leading decimal digits as a number, 0 without any; a run too long for 32 bits gives the largest one.
qint32 leadingNumber(const QString& text)
{
    // 64 bits leave room for the step that passes the limit: from 2147483647 one more digit gives
    // at most 21474836479. "443abc" gives 443.
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<qint32>::max())
            return std::numeric_limits<qint32>::max();
    }
    return static_cast<qint32>(value);
}

// Reads one of the first three fields; false when missing or unreadable (errors are logged).
bool readField(const RegistryKey& key, const char* name, int maxBytes, QString& field)
{
    QString text;
    const RegStatus status = key.readString(QString::fromLatin1(name), text);
    if (status != RegStatus::Ok) {
        if (status != RegStatus::NotFound)
            logError(QString(), QStringLiteral("ReadRegKey"), key.errorText());
        return false;
    }
    // The field is assigned only after a good read, so a missing value leaves the default or
    // earlier text in place.
    field = RegCls::CutToBytes(text, maxBytes);
    return true;
}

} // namespace

// Measures the whole text first and walks it character by character only when it is too long. With
// 3 bytes allowed, "あい" (2 bytes each) reaches 2, then 4, and is cut to "あ".
QString RegCls::CutToBytes(const QString& text, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (Platform::toCp932(text).size() <= maxBytes)
        return text;
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is measured and kept as one unit, so the cut cannot fall between its
        // halves.
        const qsizetype width = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        used += Platform::toCp932(text.mid(end, width)).size();
        if (used > maxBytes)
            break;
        end += width;
    }
    return text.left(end);
}

QString RegCls::DefaultSendPath()
{
    return Platform::joinPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                              QStringLiteral("My Tessela/send/temp_adapter"));
}

QString RegCls::DefaultRecvPath()
{
    return Platform::joinPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                              QStringLiteral("My Tessela/recv"));
}

QString RegCls::DefaultWndClsName()
{
    return QStringLiteral("WindowsForms10.Window.8.app4");
}

// The defaults must be in place before ReadRegKey runs: it writes them out when the key is missing
// and leaves them in fields it cannot read. Its result is not kept, so a failed read shows only in
// the log.
RegCls::RegCls()
    : pstrSendPath(CutToBytes(DefaultSendPath(), kSendPathBytes)),
      pstrRecvPath(CutToBytes(DefaultRecvPath(), kRecvPathBytes)), pstrWndClsName(DefaultWndClsName())
{
    ReadRegKey();
}

// Reads in a fixed order and stops at the first failure without undoing anything. After false, the
// fields read so far are new and the others keep what they held before.
bool RegCls::ReadRegKey()
{
    RegistryKey key = userKey();
    const RegStatus opened = key.open();
    if (opened == RegStatus::NotFound) {
        // The current field values become the stored ones. The answer is true whatever the write
        // gives, since the fields are usable either way and WriteRegKey shows its own errors.
        WriteRegKey();
        return true;
    }
    if (opened != RegStatus::Ok) {
        logError(QString(), QStringLiteral("ReadRegKey"), key.errorText());
        return false;
    }

    // The || stops at the first field that fails: without "RecvPath", neither the window class nor
    // the SSL values are read.
    if (!readField(key, RegValue::SendPath, kSendPathBytes, pstrSendPath) ||
        !readField(key, RegValue::RecvPath, kRecvPathBytes, pstrRecvPath) ||
        !readField(key, RegValue::WndClsName, kWndClsNameBytes, pstrWndClsName))
        return false;

    // The SSL values are optional, unlike the first three. The port is read only when the flag
    // exists; without the flag, bSSLFlag and nPortNo keep their values, at first true and 443.
    QString ssl;
    const RegStatus sslStatus = key.readString(QString::fromLatin1(RegValue::SSLFlag), ssl);
    if (sslStatus == RegStatus::Ok) {
        pstrSSLFlag = CutToBytes(ssl, kSSLFlagBytes);
        // The comparison is exact, so "True", "1" or an empty text all mean false.
        bSSLFlag = pstrSSLFlag == QLatin1String("true");
        QString port;
        const RegStatus portStatus = key.readString(QString::fromLatin1(RegValue::PortNo), port);
        if (portStatus == RegStatus::Ok) {
            // A text that does not start with a digit sets the port to 0 rather than leaving the
            // default.
            nPortNo = leadingNumber(port);
        } else if (portStatus != RegStatus::NotFound) {
            logError(QString(), QStringLiteral("ReadRegKey"), key.errorText());
            return false;
        }
    } else if (sslStatus != RegStatus::NotFound) {
        logError(QString(), QStringLiteral("ReadRegKey"), key.errorText());
        return false;
    }
    return true;
}

// The values are written one after another; after a failure, those already written stay in the
// registry. The SSL flag and port are not stored here.
bool RegCls::WriteRegKey()
{
    RegistryKey key = userKey();
    if (key.create() != RegStatus::Ok) {
        showError(key.errorText());
        return false;
    }
    // Only the stored copies are cut; the fields keep their full text.
    const std::pair<const char*, QString> values[] = {
        {RegValue::SendPath, CutToBytes(pstrSendPath, kSendPathBytes)},
        {RegValue::RecvPath, CutToBytes(pstrRecvPath, kRecvPathBytes)},
        {RegValue::WndClsName, CutToBytes(pstrWndClsName, kWndClsNameBytes)},
    };
    for (const auto& [name, text] : values) {
        if (key.writeString(QString::fromLatin1(name), text) != RegStatus::Ok) {
            showError(key.errorText());
            return false;
        }
    }
    return true;
}

bool RegCls::WriteValue(const QString& name, const QString& text)
{
    RegistryKey key = userKey();
    // The key is opened, not created: a string value written before the key exists is dropped.
    if (key.writeString(name, text) != RegStatus::Ok) {
        logError(QString(), QStringLiteral("WriteValue"), key.errorText());
        return false;
    }
    return true;
}

bool RegCls::WriteValue(const QString& name, qint32 number)
{
    RegistryKey key = userKey();
    // The write is attempted only once the key exists, and errorText then tells of whichever step
    // failed.
    if (key.create() != RegStatus::Ok || key.writeNumber(name, number) != RegStatus::Ok) {
        logError(QString(), QStringLiteral("WriteValue"), key.errorText());
        return false;
    }
    return true;
}

// False covers a missing value, an error, a text that is no number and a stored 0; only the last
// sets number. A caller that presets -1 can tell them apart: a stored 0 leaves 0, the others leave
// -1.
bool RegCls::ReadQueryValue(const QString& name, qint32& number)
{
    QString text;
    RegistryKey key = userKey();
    const RegStatus status = key.readString(name, text);
    if (status == RegStatus::NotFound)
        return false;
    if (status != RegStatus::Ok) {
        showError(key.errorText());
        return false;
    }
    bool ok = false;
    // The whole text must be a decimal number within 32 bits, spaces around it aside: "12a" and
    // "3000000000" both fail.
    const qint32 value = text.trimmed().toInt(&ok);
    if (!ok) {
        showError(QStringLiteral("入力文字列の形式が正しくありません。(") + name + QStringLiteral(": ") + text +
                  QLatin1Char(')'));
        return false;
    }
    number = value;
    return value != 0;
}

bool RegCls::ReadQueryValue(const QString& name, QString& text)
{
    RegistryKey key = userKey();
    const RegStatus status = key.readString(name, text);
    if (status == RegStatus::Ok)
        return true;
    if (status != RegStatus::NotFound)
        showError(key.errorText());
    return false;
}

// True does not promise a text: when opening the key is refused, nothing is read and text stays as
// the caller passed it.
bool RegCls::ReadQueryValue_Faxadapter(const QString& name, QString& text) const
{
    RegistryKey key(RegistryRoot::LocalMachine, QString::fromLatin1(kUninstallKey));
    RegStatus status = key.open();
    if (status == RegStatus::Ok)
        status = key.readString(name, text);
    switch (status) {
    case RegStatus::Ok:
    case RegStatus::AccessDenied:
        return true;
    case RegStatus::NotFound:
        return false;
    case RegStatus::Failed:
        break;
    }
    showError(key.errorText());
    return false;
}

bool RegCls::ChkFaxadapterDriver_VISTA() const
{
    bool failed = false;
    QString error;
    for (const char* path : kModemKeys) {
        RegistryKey key(RegistryRoot::LocalMachine, QString::fromLatin1(path));
        const RegStatus status = key.open();
        if (status == RegStatus::Ok || status == RegStatus::AccessDenied)
            return true;
        if (status == RegStatus::Failed) {
            // A failure is only remembered, because the other key may still be found. It is shown
            // when none was, and if both failed, only the last error appears.
            failed = true;
            error = key.errorText();
        }
    }
    if (failed)
        showError(error);
    return false;
}

} // namespace KestrelApp
