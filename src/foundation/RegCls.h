#pragma once

#include <QString>

namespace KestrelApp {

// Names of the values under the client's key (HKEY_CURRENT_USER\SOFTWARE\NORVALE\KESTREL), shared with the
// companion adapter.
namespace RegValue {
inline constexpr const char* SendPath = "SendPath";
inline constexpr const char* RecvPath = "RecvPath";
inline constexpr const char* WndClsName = "WndClsName";
inline constexpr const char* SSLFlag = "SSLFlag";
inline constexpr const char* PortNo = "PortNo";
inline constexpr const char* WndHWND = "WndHWND";
inline constexpr const char* FaxAdpHWND = "FaxAdpHWND";
inline constexpr const char* KsalikFlg = "KsalikFlg";
// The saved login, scrambled: telephone number, password, message password. The passwords are kept in the
// desktop's secret store instead, so "Major" and "Minor" stay unused by this program.
inline constexpr const char* Body = "Body";
inline constexpr const char* Major = "Major";
inline constexpr const char* Minor = "Minor";
inline constexpr const char* RsvTelno = "Rsv_Telno";
inline constexpr const char* RsvPwd = "Rsv_Pwd";
inline constexpr const char* RsvMsgPwd = "Rsv_MsgPwd";
inline constexpr const char* PstnNo = "PSTN NO";
// The adapter driver's uninstall entry value the adapter start-up reads.
inline constexpr const char* DisplayName = "DisplayName";
} // namespace RegValue

// The registry store: the adapter's work folders and window class, and the SSL choice shown in the options
// dialog, plus plain reads and writes of the other values of the client's key. Owned by the main controller
// for the whole run.
class RegCls
{
public:
    // Widths of the text fields in code page 932 bytes (the adapter reads them into buffers of these sizes).
    static constexpr int kSendPathBytes = 1023;
    static constexpr int kRecvPathBytes = 1023;
    static constexpr int kWndClsNameBytes = 511;
    static constexpr int kSSLFlagBytes = 31;

    // Sets the defaults, then ReadRegKey.
    RegCls();

    // 1. The adapter's outgoing work folder ("SendPath").
    QString pstrSendPath;
    // 2. The adapter's received-fax folder ("RecvPath").
    QString pstrRecvPath;
    // 3. The window class name by which the adapter finds the client ("WndClsName").
    QString pstrWndClsName;
    // 4. "true", "false" or empty ("SSLFlag").
    QString pstrSSLFlag;
    // 5. pstrSSLFlag == "true" once read.
    bool bSSLFlag = true;
    // 6. "PortNo".
    qint32 nPortNo = 443;

    // Loads fields 1 to 6; creates the key with fields 1 to 3 when it does not exist.
    bool ReadRegKey();
    // Stores fields 1 to 3, creating the key when needed.
    bool WriteRegKey();

    // Stores a string value; the key must already exist (false and nothing written otherwise).
    bool WriteValue(const QString& name, const QString& text);
    // Stores a 32-bit number value, creating the key when needed.
    bool WriteValue(const QString& name, qint32 number);

    // Reads a value of either type as a 32-bit number: true only when it exists and is not 0. Missing: number
    // untouched. Present but not a number: a message box, false. Usable before any RegCls exists.
    static bool ReadQueryValue(const QString& name, qint32& number);
    // Reads a value's text form: true when it exists. Missing: text untouched.
    static bool ReadQueryValue(const QString& name, QString& text);

    // Reads a value of the adapter driver's uninstall entry (machine-wide). A refused access counts as found.
    bool ReadQueryValue_Faxadapter(const QString& name, QString& text) const;
    // True when one of the adapter's modem keys exists (machine-wide). A refused access counts as present.
    bool ChkFaxadapterDriver_VISTA() const;

    // Moves the values of the older machine-wide key into the user's key once, when the user's key does not
    // exist yet ("Ksalik1".."Ksalik3" become "Body", "Major", "Minor"), then removes the machine-wide tree.
    // Errors are logged under "Form1::ChangePlaceofReg" with the given subscriber number. False on an error.
    static bool ChangePlaceofReg(const QString& telNo);

    // The longest start of the text whose code page 932 form fits the given bytes (characters the code page
    // lacks count as one byte, as "?"); the text itself is not converted.
    static QString CutToBytes(const QString& text, int maxBytes);
    // The defaults of fields 1 to 3.
    static QString DefaultSendPath();
    static QString DefaultRecvPath();
    static QString DefaultWndClsName();
};

} // namespace KestrelApp
