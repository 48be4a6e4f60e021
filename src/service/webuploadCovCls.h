#pragma once

#include <QByteArray>
#include <QString>

namespace KestrelApp {

// Sends fax documents to the service as multipart uploads: an outgoing fax ("/send") and a fax the companion
// adapter received locally ("/receive"). The caller passes the session identity the service client holds.
class webuploadCovCls
{
public:
    static constexpr int TextMaxBytes = 2047;
    static constexpr int DomainNameMaxBytes = 1023;

    bool bResultFlg = false;
    QByteArray szHttpDomainName;
    QByteArray szMsg;
    // False only when the service's answer said the session ended; a failed transfer or a garbled answer leaves
    // it true, so the window reports a connection failure instead of asking for a new login.
    bool bSessionResult = true;

    bool SetHttpDomainName(const QByteArray& pszHttpDomainName);
    // True when the service answered with "result" true. pszFile_name is not sent.
    bool UploadFile(const QByteArray& pszLogin_id, const QByteArray& pszSession_id, const QByteArray& pszKs_telnumber,
                    const QByteArray& pszDestination_number, const QByteArray& pszReserve_date,
                    const QByteArray& pszFile_name, const QString& pszUploadFileFullPassName,
                    const QByteArray& pszExpired);
    // pszDestination_number carries the number of the party that sent the fax; pszReserve_date is not sent, and
    // pszFile_name (when not empty) is the name the file goes up under. The page count of the TIFF goes with it
    // as "data_size".
    bool ForwardLocalFax(const QByteArray& pszLogin_id, const QByteArray& pszSession_id,
                         const QByteArray& pszKs_telnumber, const QByteArray& pszDestination_number,
                         const QByteArray& pszReserve_date, const QByteArray& pszFile_name,
                         const QString& pszUploadFileFullPassName, const QByteArray& pszExpired);
    // Empties the uploader's transfer buffer.
    void Clear();

    // Reads an upload answer: resets the three results, then stores "result", "msg" and "session_result".
    // False when the body is not a JSON object.
    bool ResultInfoAnalysis(const QByteArray& body);
};

} // namespace KestrelApp
