#pragma once

#include "service/stDataList.h"

#include <QByteArray>
#include <QString>

#include <string>

class QObject;

namespace KestrelApp {

namespace Platform {
class OpenedFolder;
}

// The client side of the Kestrel service protocol. The main window owns one instance and reads what each call
// learned straight from the public members. Texts are code page 932 byte strings; requests go through the
// process-wide HTTPS client (Transport.h).
class httpCovCls
{
public:
    // Longest text a member holds (szHttpDomainName: DomainNameMaxBytes); longer values are cut.
    static constexpr int TextMaxBytes = 2047;
    static constexpr int DomainNameMaxBytes = 1023;
    static constexpr int AttemptCount = 3;
    static constexpr int RetrySleepMilliseconds = 1000;

    QByteArray szInfoUrl;
    QByteArray szAccountId;
    QByteArray szPassword;
    qint32 nUpdTime = 0;
    qint32 nInterval = 10;
    qint32 nInfoInterval = 10;
    bool bLogin = false;
    // The last attachment download failed at its local file (not at the service): a full or unwritable folder.
    bool bLocalWriteFailed = false;
    QByteArray szHttpDomainName;
    QByteArray szNewVersion;
    qint32 nServiceFlg = 0;
    qint32 nServicePoint = 0;
    qint32 nAllCapacity = 0;
    qint32 nUseCapacity = 0;
    qint32 nUsePercent = 0;
    qint32 nTimeLimit = 0;
    qint32 nSvrTime = 0;
    qint32 nFaxInterval = 0;
    qint32 nFSendInfoInterval = 30;
    qint32 nPaySpan = -1;
    qint32 nPayType = 0;
    bool bResultFlg = false;
    QByteArray szTelNumber;
    QByteArray szLoginPwd;
    QByteArray szMsg;
    QByteArray szLogin_id;
    QByteArray szSession_id;
    bool bNotifyFax = false;
    bool bNotifyVoice = false;
    bool bNotifySendResult = false;
    qint32 nExpired = 60;
    QByteArray szLimit;
    QByteArray szUpdTime;
    bool bLoginResult = false;
    QByteArray szSendDateTime;
    QByteArray szFaxDateTime;
    QByteArray szMsgDateTime;
    bool bServiceEnable = false;
    bool bSessionResult = false;
    qint32 nLoginInterval = 0;

    stDataListArray stMsgList{};
    stDataListArray stFaxList{};
    stDataListArray stSendList{};
    qint32 nMsgListCnt = 0;
    qint32 nFaxListCnt = 0;
    qint32 nSendListCnt = 0;
    stDataListArray stMsgBackUp{};
    stDataListArray stFaxBackUp{};
    stDataListArray stSendBackUp{};
    qint32 nMsgBackUpCnt = 0;
    qint32 nFaxBackUpCnt = 0;
    qint32 nSendBackUpCnt = 0;

    // --- Session -------------------------------------------------------------------------------------------

    bool SetHttpDomainName(const QByteArray& pszHttpDomainName);
    // One login attempt. True when an answer was received and analysed; bResult tells whether the login was
    // accepted (a refusal has been shown to the user). pszMsgPwd is not used; hWnd owns the refusal boxes.
    bool Login(const QByteArray& pszTelNo, const QByteArray& pszPwd, const QByteArray& pszMsgPwd, QObject* hWnd,
               bool& bResult);
    // Ends the session with the stored identifiers (the arguments are not used).
    bool Logout(const QByteArray& pszUserId = {}, const QByteArray& pszOneTimeKey = {});
    bool CheckEnvironInfomation();
    bool CheckNewArrivedMail();
    bool CheckUserInfomation(const QByteArray& pszOneTimeKey = {});
    // Empties the transfer buffer of the HTTPS client.
    void Clear();

    // Percent-encoding of a code page 932 text, byte by byte, lower-case hexadecimal; only A-Z, a-z, 0-9 and
    // "-", ".", "_", "~" pass unchanged.
    static QByteArray UrlEncode(const QByteArray& str);
    // A UTF-8 text of an answer in code page 932; characters it cannot hold become "?".
    static QByteArray UTF8toSjis(const std::string& srcUTF8);
    static QByteArray UTF8toSjis(const QByteArray& srcUTF8);
    // The client's version as sent at login: four numbers, each zero-padded to four digits.
    static QByteArray VersionText();
    static QByteArray VersionText(int major, int minor, int build, int revision);

    // The analysis steps on an answer's body. Each resets the members it owns first, then stores the keys it
    // finds; false when the body is JSON but not an object (and, for logout and arrivals, when it is not JSON).
    bool LoginInfoAnalysis(const QByteArray& body);
    bool LogoutInfoAnalysis(const QByteArray& body);
    bool EnvironInfoAnalysis(const QByteArray& body);
    bool NewArriveInfoAnalysis(const QByteArray& body);
    bool UserInfoAnalysis(const QByteArray& body);

    // --- Message lists ---------------------------------------------------------------------------------------

    // Fetches a folder (1 received faxes, 2 fax-send results, 3 voice messages) into pstrList, that folder's
    // own list (nullptr: the member list): nGetMethod 1 in full, any other value as a difference.
    bool GetMailList(stDataList* pstrList, int nGetMethod, int nSelFolder);
    // The analysis of a list answer (what GetMailList does once the body arrived): fills pstrList (nullptr: the
    // folder's member list), the folder's count and newest date-time. The list must already be cleared.
    bool MailListAnalysis(const QByteArray& body, stDataList* pstrList, int nSelFolder);
    // Copies the three lists and counts into the backups.
    void BackUpData();
    // Appends the folder's backup to its list, then clears the backup.
    void JointData(int nSelFolder);
    // Appends records of the added list to the base list while the base has room (at most 100).
    void JointData(stDataList* pstBaseList, qint32& nBaseListCnt, const stDataList* pstAddList,
                   qint32 nAddListCnt) const;
    // The later of two date-times, both first brought to the folder's normal form.
    QByteArray GetNewDateTime(const QByteArray& chrDateNew, const QByteArray& chrDateOld, int nSelFolder) const;

    // --- Single messages -------------------------------------------------------------------------------------

    // Downloads an attachment into szTempPath under the file-name part of szAttachedFileName (made safe to use
    // as a name in that folder); szAttachedFileName then holds the local path, or is empty when no file came.
    // Unless CheckFlg, the message is then marked as opened. A kept copy is on the disk before it takes its
    // place; a scratch copy (one opened, printed or copied from the work folder, which goes at exit) is not
    // worth the wait for the disk.
    // The file is written through the descriptor it was created with, from its creation in the folder to its
    // rename over the name; nothing of it is reopened by name.
    enum class LocalCopy { Kept, Scratch };
    bool GetAttachedFileHttp(const QByteArray& pszReceive_id, const QByteArray& pszFilepath,
                             const QByteArray& pszData_type, const QByteArray& pszData_section,
                             const QString& szTempPath, QString& szAttachedFileName, bool CheckFlg,
                             LocalCopy copy = LocalCopy::Kept);
    // The same into a folder already opened (and checked) by the caller.
    bool GetAttachedFileHttp(const QByteArray& pszReceive_id, const QByteArray& pszFilepath,
                             const QByteArray& pszData_type, const QByteArray& pszData_section,
                             const Platform::OpenedFolder& folder, QString& szAttachedFileName, bool CheckFlg,
                             LocalCopy copy = LocalCopy::Kept);
    // The report text of a fax-send result, cut to 2047 bytes.
    bool GetMessageTextHttp(const QByteArray& pszReceive_id, const QByteArray& pszFilepath, qint32 pszSend_detail_id,
                            QByteArray& pszMessageText);
    // The analysis of a report text answer (what GetMessageTextHttp does once the body arrived): the "body" cut to
    // 2047 bytes, or empty when the answer is no JSON object or says the session ended (bSessionResult false).
    void MessageTextAnalysis(const QByteArray& body, QByteArray& pszMessageText);
    // nReceive_id: the id list ("&id_list[]=" + encoded id, per message); nSelFolder: "fax" or "msg";
    // bFlg true marks as not opened.
    bool OpenUnOpenedMsg(const QByteArray& nReceive_id, const QByteArray& nSelFolder, bool bFlg);
    // nReceive_id: the id list ("&receive_id[]=" + encoded id, per message); Datatype: "fax" or "msg".
    bool DeleteMessage(const QByteArray& nReceive_id, const QByteArray& Datatype);

private:
    struct Folder
    {
        stDataListArray* list;
        qint32* count;
        stDataListArray* backup;
        qint32* backupCount;
        QByteArray* newest;
        const char* dataType;
        const char* arrayKey;
    };
    bool folder(int nSelFolder, Folder& out);

    // Interrupt, ResetHeaders and Clear, then one form post to the endpoint; the kit's result code.
    int postForm(const char* path, const QByteArray& body, int localFile = -1);
    // "login_id=..&session_id=..&ks_telnumber=..&expired=60", every value percent-encoded.
    QByteArray sessionFields() const;

    bool loginAttempt(const QByteArray& pszTelNo, const QByteArray& pszPwd, QObject* hWnd, bool& bResult);

    // The environment, arrival and user checks: up to AttemptCount attempts of one post of the session fields,
    // with a one-second sleep after each failed one. An attempt succeeds once an answer arrived, or, where
    // analysisDecides, once its analysis succeeded too.
    using Analysis = bool (httpCovCls::*)(const QByteArray&);
    bool sessionCheck(const QString& fn, const char* path, Analysis analysis, bool analysisDecides);
    bool sessionCheckAttempt(const QString& fn, const char* path, int nTryCnt, Analysis analysis, bool analysisDecides);
    // The "Error = " line with the HTTPS client's last error text, when there is one.
    static void logLastError(const QString& fn);
};

} // namespace KestrelApp
