/*
 * Uploads fax documents to the service and reads its verdict. UploadFile() sends a document to
 * "/send" and ForwardLocalFax() sends a local TIFF file to "/receive"; both clear the last answer,
 * reset the transfer object from webupload(), add the file and form fields, and start the
 * transfer. The answer then goes through ResultInfoAnalysis(), which leaves its outcome in
 * bResultFlg, szMsg and bSessionResult. After a false result bSessionResult tells whether the
 * service reported an ended session.
 */
#include "service/webuploadCovCls.h"

#include "platform/Cp932.h"
#include "service/ServiceHost.h"
#include "service/ServiceJson.h"
#include "service/ServiceLog.h"
#include "service/TiffPages.h"
#include "service/Transport.h"
#include "service/httpCovCls.h"

#include <QFile>

#include <exception>

namespace KestrelApp {

namespace {

const QString FnUpload = QStringLiteral("webuploadCovCls::UploadFile");
const QString FnForward = QStringLiteral("webuploadCovCls::ForwardLocalFax");

QString exceptionText(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// A name that is too long is cut to DomainNameMaxBytes rather than refused, so the result is
// always true.
bool webuploadCovCls::SetHttpDomainName(const QByteArray& pszHttpDomainName)
{
    szHttpDomainName = Platform::cutCp932(pszHttpDomainName, DomainNameMaxBytes);
    return true;
}

void webuploadCovCls::Clear()
{
    webupload().ClearTransferData();
}

// Returns true only when the transfer succeeds, the answer is a JSON object and its "result" is
// true. The file name argument is not used.
bool webuploadCovCls::UploadFile(const QByteArray& pszLogin_id, const QByteArray& pszSession_id,
                                 const QByteArray& pszKs_telnumber, const QByteArray& pszDestination_number,
                                 const QByteArray& pszReserve_date, const QByteArray& /*pszFile_name*/,
                                 const QString& pszUploadFileFullPassName, const QByteArray& pszExpired)
{
    bool result = false;
    try {
        ServiceLog::start(FnUpload, QStringLiteral("▽start"));
        // Done before anything else, so the answer of an earlier transfer is not read as the
        // answer to this one.
        Clear();
        // A transfer that fails is no verdict on the session either.
        bSessionResult = true;
        KestrelWebUpload& uploader = webupload();
        // Comes before the address and fields are set, so this upload is built up from a fresh
        // state.
        uploader.Reset();
        uploader.SetURL(ServiceUrl("/send"));
        uploader.AddFileVar("send_file", pszUploadFileFullPassName);
        uploader.AddFormVar("login_id", pszLogin_id);
        uploader.AddFormVar("session_id", pszSession_id);
        uploader.AddFormVar("ks_telnumber", pszKs_telnumber);
        uploader.AddFormVar("destination_number", pszDestination_number);
        uploader.AddFormVar("reserve_datetime", pszReserve_date);
        uploader.AddFormVar("expired", pszExpired);
        const int code = uploader.Upload();
        // bResultFlg and szMsg are not written on this path, so after a failed transfer they do
        // not describe this upload.
        if (code != 0) {
            if (!uploader.GetLastError().isEmpty()) {
                ServiceLog::line(FnUpload, QStringLiteral("webuploadCovCls::UploadFile　Upload error[%1] errorNo:[%2]")
                                               .arg(uploader.GetLastError())
                                               .arg(code));
            }
        } else if (ResultInfoAnalysis(uploader.TransferData())) {
            // A true return from ResultInfoAnalysis() only means that the answer could be read;
            // whether the service accepted the fax is in bResultFlg.
            result = bResultFlg;
            if (!result) {
                ServiceLog::line(QStringLiteral("webuploadCovCls::UploadFile result"), QStringLiteral("false"));
                // szMsg is held in code page 932 and has to be turned back into a QString for the
                // log.
                ServiceLog::line(QStringLiteral("webuploadCovCls::UploadFile msg"), Platform::fromCp932(szMsg));
            }
        }
    } catch (const std::exception& e) {
        ServiceLog::line(FnUpload, exceptionText(e));
        result = false;
    }
    // Refusals, failed transfers and caught exceptions all come through here, so the start line
    // gets its end line.
    ServiceLog::end(FnUpload, QStringLiteral("▲end"));
    return result;
}

// The reserve date is not used, and pszDestination_number goes out as the sender's number. The
// return value follows the same rule as in UploadFile().
bool webuploadCovCls::ForwardLocalFax(const QByteArray& pszLogin_id, const QByteArray& pszSession_id,
                                      const QByteArray& pszKs_telnumber, const QByteArray& pszDestination_number,
                                      const QByteArray& /*pszReserve_date*/, const QByteArray& pszFile_name,
                                      const QString& pszUploadFileFullPassName, const QByteArray& pszExpired)
{
    bool result = false;
    try {
        ServiceLog::start(FnForward, QStringLiteral("▽start"));
        Clear();
        // A transfer that fails is no verdict on the session either.
        bSessionResult = true;
        const QByteArray url = ServiceUrl("/receive");

        // The document stays open until the upload is over.
        const TiffDocument document(pszUploadFileFullPassName);
        // A file that cannot be opened as a TIFF is not sent. The result stays false while
        // bSessionResult is already true, so the caller does not mistake this for an ended
        // session.
        if (!document.isOpen()) {
            ServiceLog::line(FnForward, document.errorString());
        } else {
            KestrelWebUpload& uploader = webupload();
            uploader.Reset();
            uploader.SetURL(url);
            // The fax goes up under the given name (its read name) while the local file keeps its unread name.
            uploader.AddFileVar("send_file", pszUploadFileFullPassName,
                                pszFile_name.isEmpty() ? QByteArray()
                                                       : QFile::encodeName(Platform::fromCp932(pszFile_name)));
            // These four values are percent-encoded before they are added, whereas UploadFile()
            // adds the same kind of values as they are. Keep that difference in mind when moving
            // code between the two.
            uploader.AddFormVar("login_id", httpCovCls::UrlEncode(pszLogin_id));
            uploader.AddFormVar("session_id", httpCovCls::UrlEncode(pszSession_id));
            uploader.AddFormVar("ks_telnumber", httpCovCls::UrlEncode(pszKs_telnumber));
            uploader.AddFormVar("sender_telnumber", httpCovCls::UrlEncode(pszDestination_number));
            uploader.AddFormVar("expired", pszExpired);
            // data_size carries the number of pages, not of bytes: a three-page fax sends "3".
            uploader.AddFormVar("data_size", QByteArray::number(document.pageCount()));
            const int code = uploader.Upload();
            if (code != 0) {
                if (!uploader.GetLastError().isEmpty()) {
                    ServiceLog::line(FnForward, QStringLiteral("webuploadCovCls::ForwardLocalFax　Upload error[%1]")
                                                    .arg(uploader.GetLastError()));
                }
            } else if (ResultInfoAnalysis(uploader.TransferData())) {
                result = bResultFlg;
                if (!result) {
                    ServiceLog::line(QStringLiteral("webuploadCovCls::ForwardLocalFax result"),
                                     QStringLiteral("false"));
                    ServiceLog::line(QStringLiteral("webuploadCovCls::ForwardLocalFax msg"),
                                     Platform::fromCp932(szMsg));
                }
            }
        }
    } catch (const std::exception& e) {
        ServiceLog::line(FnForward, exceptionText(e));
        result = false;
    }
    ServiceLog::end(FnForward, QStringLiteral("▲end"));
    return result;
}

// Returns whether the answer could be read, not whether it was favourable: an object with "result"
// and "session_result" both false returns true and leaves both flags false.
bool webuploadCovCls::ResultInfoAnalysis(const QByteArray& body)
{
    try {
        // Reset before parsing, so an answer that cannot be read does not leave the outcome of an
        // earlier one.
        bResultFlg = false;
        szMsg.clear();
        // Only the service's own answer can say the session ended; an answer that does not parse says nothing.
        bSessionResult = true;
        const ServiceJson::Document document(body);
        const ServiceJson::Object answer = document.object();
        if (!answer.exists())
            return false;
        bResultFlg = answer.boolOr("result", false);
        // Converted first and cut second, because TextMaxBytes counts code page 932 bytes.
        szMsg = Platform::cutCp932(httpCovCls::UTF8toSjis(answer.bytesOr("msg")), TextMaxBytes);
        // An answer that does not mention the session leaves it counted as alive.
        bSessionResult = answer.boolOr("session_result", true);
        return true;
    } catch (const std::exception& e) {
        ServiceLog::line(QStringLiteral("webuploadCovCls::ResultInfoAnalysis"), exceptionText(e));
        return false;
    }
}

} // namespace KestrelApp
