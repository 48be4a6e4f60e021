/*
 * Downloads one message's attachment or report text, marks messages as opened or not opened, and
 * deletes them, each through one form post that starts with the session fields. postForm returns a
 * transport code. Only when it is 0 is the answer read from http().TransferData() and taken apart
 * as JSON, so that data must be used before the next post. A completed download posts a second
 * time to mark its message as opened. Besides the return values, outcomes travel through the
 * public members bLocalWriteFailed, bSessionResult, bResultFlg and szMsg, which not every path
 * writes.
 */
#include "service/httpCovCls.h"

#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/OpenedFolder.h"
#include "service/SafeFileName.h"
#include "service/ServiceJson.h"
#include "service/ServiceLog.h"
#include "service/Transport.h"

#include <exception>

namespace KestrelApp {

using Platform::MessageBox;
using Platform::MsgButtons;
using Platform::MsgIcon;

namespace {

const QString FnDownload = QStringLiteral("httpCovCls::GetAttachedFileHttp");
const QString FnText = QStringLiteral("httpCovCls::GetMessageTextHttp");
const QString FnMark = QStringLiteral("httpCovCls::OpenUnOpenedMsg");
const QString FnDelete = QStringLiteral("httpCovCls::DeleteMessage");

// The file-name part of a wanted name: the text after its last separator ("/" or "\").
QString fileNamePart(const QString& name)
{
    // lastIndexOf gives -1 where a separator is absent, so a plain name starts at 0 and is kept
    // whole. For "a/b\c.tif" the positions are 1 and 3, the larger wins and "c.tif" remains. A
    // name that ends in a separator gives an empty result.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(slash + 1);
}

} // namespace

// Opens the folder and hands over to the overload below, keeping it open until that call returns.
// When the folder cannot be opened, no request is made and szAttachedFileName keeps the wanted
// name; the log gets its own start and end here because the other overload never runs.
bool httpCovCls::GetAttachedFileHttp(const QByteArray& pszReceive_id, const QByteArray& pszFilepath,
                                     const QByteArray& pszData_type, const QByteArray& pszData_section,
                                     const QString& szTempPath, QString& szAttachedFileName, bool CheckFlg,
                                     LocalCopy copy)
{
    QString error;
    const Platform::OpenedFolder folder = Platform::OpenedFolder::open(szTempPath, &error);
    if (!folder.isOpen()) {
        bLocalWriteFailed = true;
        ServiceLog::start(FnDownload);
        ServiceLog::line(FnDownload, QStringLiteral("cannot write the local file: ") + error);
        ServiceLog::end(FnDownload);
        return false;
    }
    return GetAttachedFileHttp(pszReceive_id, pszFilepath, pszData_type, pszData_section, folder, szAttachedFileName,
                               CheckFlg, copy);
}

// A true return does not promise a file: an answer without one also gives true, with
// szAttachedFileName emptied. A refusal or a failed publish empties the name too, whereas a failed
// creation or post leaves it as the caller passed it. After false, bLocalWriteFailed tells a local
// failure from one of the service.
bool httpCovCls::GetAttachedFileHttp(const QByteArray& pszReceive_id, const QByteArray& pszFilepath,
                                     const QByteArray& pszData_type, const QByteArray& pszData_section,
                                     const Platform::OpenedFolder& folder, QString& szAttachedFileName, bool CheckFlg,
                                     LocalCopy copy)
{
    bLocalWriteFailed = false;
    try {
        ServiceLog::start(FnDownload);
        // This one cleaned name serves both the new file and the path reported at the end, so the
        // two cannot differ.
        const QString name = SafeFileName(fileNamePart(szAttachedFileName));

        // The body goes to a file of its own beside the target, which replaces the target only when the download
        // is complete and no refusal: a failure never costs the earlier copy.
        Platform::NewFile partial(folder, name);
        // Tested before the post, so a folder that cannot take the file costs no request.
        if (!partial.isOpen()) {
            bLocalWriteFailed = true;
            ServiceLog::line(FnDownload, QStringLiteral("cannot write the local file: ") + partial.error());
            ServiceLog::end(FnDownload);
            return false;
        }

        const QByteArray body = sessionFields() + "&receive_id=" + UrlEncode(pszReceive_id) +
                                "&file_path=" + UrlEncode(pszFilepath) + "&data_type=" + UrlEncode(pszData_type) +
                                "&data_section=" + UrlEncode(pszData_section) + "&Send_detail_id=0";
        const int code = postForm("/data", body, partial.fd());
        if (code != 0) {
            // The post writes the body through the descriptor, so it can also fail on the local
            // side; the client knows which side it was.
            bLocalWriteFailed = http().LocalWriteFailed();
            ServiceLog::line(FnDownload, QStringLiteral("ret_code = %1").arg(code));
            logLastError(FnDownload);
            ServiceLog::end(FnDownload);
            return false;
        }
        const bool bodyInFile = http().BodyInLocalFile();
        http().DoEvents();

        // The body went to the file; a JSON object instead of the file is the service refusing.
        const ServiceJson::Document document(http().TransferData());
        const ServiceJson::Object answer = document.object();
        // A missing "result" counts as false, so {"msg":"x"} is a refusal, while {"result":true}
        // passes on to the test for a body in the file.
        if (answer.exists() && !answer.boolOr("result", false)) {
            const QByteArray msg = answer.bytesOr("msg");
            const QString text =
                msg == "System Busy"
                    ? QStringLiteral("ただいまセンターが大変混みあっております。\nしばらくたってから確認したいFAXを"
                                     "ダブルクリックしてください。")
                    : QStringLiteral("データが存在しません。\n更新ポタンを押して、最新の情報を取得してください。");
            MessageBox::ask(text, QStringLiteral("Tessela"), MsgIcon::Warning, MsgButtons::Ok);
            szAttachedFileName.clear();
            ServiceLog::line(FnDownload, QStringLiteral("ret_code = %1").arg(code));
            logLastError(FnDownload);
            ServiceLog::end(FnDownload);
            return false;
        }

        // An error status that carried a JSON object is an answer without a file: nothing to keep.
        if (!bodyInFile) {
            szAttachedFileName.clear();
            ServiceLog::end(FnDownload);
            return true;
        }
        // A kept copy is on the disk before it replaces the earlier one, so not even a power cut leaves an empty
        // fax in its place; the mode is the one a newly created file gets.
        if (!partial.publish(Platform::NewFile::defaultMode(), copy == LocalCopy::Kept)) {
            bLocalWriteFailed = true;
            ServiceLog::line(FnDownload, QStringLiteral("cannot replace the local file: ") + partial.error());
            szAttachedFileName.clear();
            ServiceLog::end(FnDownload);
            return false;
        }

        szAttachedFileName = folder.filePath(name);
        // Runs only after the file is in place, so a failed download leaves the message unopened.
        // The outcome of the mark is ignored, as the file is already there, but the call resets
        // bResultFlg, bSessionResult and szMsg.
        if (!CheckFlg)
            OpenUnOpenedMsg("&id_list[]=" + UrlEncode(pszReceive_id), pszData_type == "wav" ? "msg" : "fax", false);
        ServiceLog::end(FnDownload);
        return true;
    } catch (const std::exception& e) {
        ServiceLog::line(FnDownload, QString::fromLocal8Bit(e.what()));
        return true;
    }
}

// True means that an answer arrived, not that it held a text: pszMessageText is empty when the
// analysis found none.
bool httpCovCls::GetMessageTextHttp(const QByteArray& pszReceive_id, const QByteArray& pszFilepath,
                                    qint32 pszSend_detail_id, QByteArray& pszMessageText)
{
    try {
        ServiceLog::start(FnText);
        const QByteArray body = sessionFields() + "&receive_id=" + UrlEncode(pszReceive_id) +
                                "&file_path=" + UrlEncode(pszFilepath) + "&data_type=" + UrlEncode("tif") +
                                "&data_section=" + UrlEncode("send") +
                                "&send_detail_id=" + QByteArray::number(pszSend_detail_id);
        const int code = postForm("/data", body);
        pszMessageText.clear();
        if (code != 0) {
            const QString error = http().GetLastError();
            ServiceLog::line(FnText, QStringLiteral("ret_code = %1").arg(code));
            logLastError(FnText);
            ServiceLog::line(FnText, QStringLiteral("ret_code = %1").arg(code));
            ServiceLog::line(FnText, QStringLiteral("http.Post error[%1]").arg(error));
            ServiceLog::end(FnText);
            return false;
        }

        MessageTextAnalysis(http().TransferData(), pszMessageText);
        ServiceLog::end(FnText);
        return true;
    } catch (const std::exception& e) {
        ServiceLog::line(FnText, QString::fromLocal8Bit(e.what()));
        pszMessageText.clear();
        return true;
    }
}

// bSessionResult is only ever set to false here. A caller that reads it to detect an ended session
// must have it true beforehand.
void httpCovCls::MessageTextAnalysis(const QByteArray& body, QByteArray& pszMessageText)
{
    pszMessageText.clear();
    const ServiceJson::Document document(body);
    const ServiceJson::Object answer = document.object();
    if (!answer.exists())
        return;
    const QByteArray text = UTF8toSjis(answer.bytesOr("body"));
    // A missing "session_result" does not count as an ended session; only an explicit false drops
    // the text.
    const auto session = answer.boolOf("session_result");
    if (session && !*session) {
        bSessionResult = false;
        return;
    }
    // The limit applies to the converted text: 1024 two-byte characters make 2048 bytes, one over
    // TextMaxBytes, whatever their length was in UTF-8.
    pszMessageText = Platform::cutCp932(text, TextMaxBytes);
}

// Judge the mark by the return value: the three members are reset before the post and not filled
// from the answer.
bool httpCovCls::OpenUnOpenedMsg(const QByteArray& nReceive_id, const QByteArray& nSelFolder, bool bFlg)
{
    try {
        ServiceLog::start(FnMark);
        bResultFlg = false;
        bSessionResult = false;
        szMsg.clear();

        // nReceive_id is appended as it stands, so the caller supplies it already encoded with its
        // leading "&". For a fax to be marked as opened, the session fields are followed by
        // "&unread=0&type=fax&id_list[]=12".
        const QByteArray body =
            sessionFields() + "&unread=" + (bFlg ? "1" : "0") + "&type=" + UrlEncode(nSelFolder) + nReceive_id;
        if (postForm("/read", body) != 0)
            return false;

        const ServiceJson::Document document(http().TransferData());
        const ServiceJson::Object answer = document.object();
        // An answer that is no JSON object leaves this true, so the mark then counts as done.
        bool ok = true;
        if (answer.exists()) {
            // "result" and "msg" carry nothing the caller needs; only an ended session fails the mark.
            const auto session = answer.boolOf("session_result");
            ok = !(session && !*session);
        }
        ServiceLog::end(FnMark);
        return ok;
    } catch (const std::exception& e) {
        ServiceLog::line(FnMark, QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// bResultFlg, szMsg and bSessionResult are written only when the service's JSON answer turns the
// deletion down. After a failed post or a success they still hold what an earlier call left.
bool httpCovCls::DeleteMessage(const QByteArray& nReceive_id, const QByteArray& Datatype)
{
    // Declared outside the try block so that the handler can still log the code.
    int code = 0;
    try {
        ServiceLog::start(FnDelete);
        const QByteArray body = sessionFields() + "&type=" + UrlEncode(Datatype) + nReceive_id;
        code = postForm("/remove", body);
        if (code != 0) {
            ServiceLog::line(FnDelete, QStringLiteral("nRet = %1").arg(code));
            logLastError(FnDelete);
            ServiceLog::end(FnDelete);
            return false;
        }

        const ServiceJson::Document document(http().TransferData());
        // A body that is not JSON is reported as success; only a JSON answer can turn the deletion
        // down.
        if (!document.isValid()) {
            ServiceLog::end(FnDelete);
            return true;
        }
        // Any other JSON value answers like an object without keys.
        const ServiceJson::Object answer = document.object();
        const bool result = answer.boolOr("result", false);
        const QByteArray msg = UTF8toSjis(answer.bytesOr("msg"));
        // The defaults differ: a missing "result" fails the deletion, a missing "session_result"
        // does not. So {} returns false with bResultFlg false and bSessionResult true, while
        // {"result":true,"session_result":false} returns false with the two values swapped.
        const bool session = answer.boolOr("session_result", true);
        ServiceLog::end(FnDelete);
        if (result && session)
            return true;
        bResultFlg = result;
        szMsg = Platform::cutCp932(msg, TextMaxBytes);
        bSessionResult = session;
        return false;
    } catch (const std::exception& e) {
        ServiceLog::line(FnDelete, QStringLiteral("ret_code = %1").arg(code));
        ServiceLog::line(FnDelete, QStringLiteral("http.Post error[%1]").arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
}

} // namespace KestrelApp
