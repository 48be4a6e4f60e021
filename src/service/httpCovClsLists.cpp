#include "service/httpCovCls.h"

#include "platform/Cp932.h"
#include "service/ServiceJson.h"
#include "service/ServiceLog.h"
#include "service/Transport.h"

#include <algorithm>
#include <exception>

namespace KestrelApp {

namespace {

const QString FnGetMailList = QStringLiteral("httpCovCls::GetMailList");

void clearList(stDataList* list, int count = MaxDataListCount)
{
    std::fill_n(list, count, stDataList{});
}

// The key's text when it is a string; otherwise the fallback key's; otherwise nothing.
std::optional<std::string> stringWithFallback(const picojson::object& record, const char* key, const char* fallback)
{
    if (auto text = ServiceJson::stringOf(record, key))
        return text;
    return ServiceJson::stringOf(record, fallback);
}

QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool httpCovCls::folder(int nSelFolder, Folder& out)
{
    switch (nSelFolder) {
    case 1:
        out = {stFaxList.data(), &nFaxListCnt, stFaxBackUp.data(), &nFaxBackUpCnt, &szFaxDateTime, "fax", "faxes"};
        return true;
    case 2:
        out = {
            stSendList.data(), &nSendListCnt, stSendBackUp.data(), &nSendBackUpCnt, &szSendDateTime, "send", "faxes"};
        return true;
    case 3:
        out = {stMsgList.data(), &nMsgListCnt, stMsgBackUp.data(), &nMsgBackUpCnt, &szMsgDateTime, "msg", "messages"};
        return true;
    default:
        return false;
    }
}

bool httpCovCls::GetMailList(stDataList* pstrList, int nGetMethod, int nSelFolder)
{
    try {
        ServiceLog::start(FnGetMailList);
        Folder f{};
        if (!folder(nSelFolder, f)) {
            ServiceLog::line(FnGetMailList, QStringLiteral("unknown folder %1").arg(nSelFolder));
            return false;
        }
        stDataList* list = pstrList ? pstrList : f.list;
        *f.count = 0;
        clearList(list);
        const QByteArray oldNewest = *f.newest;

        QByteArray body = sessionFields() + "&data_type=" + UrlEncode(f.dataType);
        const bool full = nGetMethod == 1 || oldNewest.isEmpty();
        if (!full)
            body += "&datetime=" + UrlEncode(oldNewest);
        if (postForm(full ? "/update" : "/diff", body) != 0)
            return false;

        const bool ok = MailListAnalysis(http().TransferData(), list, nSelFolder);
        ServiceLog::end(FnGetMailList);
        return ok;
    } catch (const std::exception& e) {
        ServiceLog::line(FnGetMailList, QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool httpCovCls::MailListAnalysis(const QByteArray& body, stDataList* pstrList, int nSelFolder)
{
    Folder f{};
    if (!folder(nSelFolder, f))
        return false;
    stDataList* list = pstrList ? pstrList : f.list;
    *f.count = 0;

    picojson::value value;
    if (!ServiceJson::parse(body, value))
        return true; // not JSON: the folder is simply empty
    static const picojson::object noKeys;
    const picojson::object* found = ServiceJson::asObject(value);
    const picojson::object& answer = found ? *found : noKeys;

    const bool result = ServiceJson::boolOr(answer, "result", false);
    const bool session = ServiceJson::boolOr(answer, "session_result", true);
    if (!result || !session) {
        bResultFlg = result;
        szMsg = Platform::cutCp932(UTF8toSjis(ServiceJson::bytesOr(answer, "msg")), TextMaxBytes);
        bSessionResult = session;
        return false;
    }

    const auto array = answer.find(f.arrayKey);
    if (array == answer.end() || !array->second.is<picojson::array>())
        return false;
    const picojson::array& records = array->second.get<picojson::array>();
    for (const picojson::value& record : records) {
        if (!record.is<picojson::object>())
            return false;
    }

    // A key a record leaves out keeps the value the record before it had.
    stDataList running{};
    bool read = false;
    QByteArray newest;
    qint32 stored = 0;
    for (const picojson::value& item : records) {
        const picojson::object& record = item.get<picojson::object>();
        if (auto id = ServiceJson::int32Of(record, "send_detail_id"))
            running.nSend_detail_id = *id;
        if (auto id = stringWithFallback(record, "receive_id", "send_id"))
            setFieldText(running.szReceive_id, bytes(*id));
        if (auto isRead = ServiceJson::boolOf(record, "is_read"))
            read = *isRead;
        const auto size = ServiceJson::int32Of(record, "size");
        const auto pageCount = ServiceJson::int32Of(record, "page_count");
        if (!size && pageCount)
            read = false;
        if (auto number = stringWithFallback(record, "sender_telnumber", "destination_number"))
            setFieldText(running.szTelNumber, bytes(*number));
        if (auto name = ServiceJson::stringOf(record, "displayname"))
            setFieldText(running.szDisplayName, UTF8toSjis(*name));
        if (auto when = stringWithFallback(record, "received_at", "send_at"))
            setFieldText(running.szDateTime, bytes(*when));
        if (auto path = ServiceJson::stringOf(record, "filepath"))
            setFieldText(running.szFilePath, UTF8toSjis(*path));
        if (size)
            running.nSize = *size;
        else if (pageCount)
            running.nSize = *pageCount;
        const qint32 errorCode = ServiceJson::int32Or(record, "error_code", 0);

        const QByteArray when = fieldText(running.szDateTime);
        if (!when.isEmpty())
            newest = GetNewDateTime(when, newest, nSelFolder);

        if (stored < MaxDataListCount) {
            stDataList& target = list[stored++];
            target = running;
            target.bUnread = nSelFolder == 2 ? false : !read;
            setFieldText(target.szStatus,
                         Platform::toCp932(errorCode == 0 ? QStringLiteral("正常") : QStringLiteral("エラー")));
        }
    }

    *f.count = stored;
    // The newest date-time only moves forward: the next difference asks from the latest point ever seen.
    if (!newest.isEmpty())
        *f.newest = GetNewDateTime(newest, *f.newest, nSelFolder);
    return true;
}

void httpCovCls::BackUpData()
{
    stFaxBackUp = stFaxList;
    nFaxBackUpCnt = nFaxListCnt;
    stSendBackUp = stSendList;
    nSendBackUpCnt = nSendListCnt;
    stMsgBackUp = stMsgList;
    nMsgBackUpCnt = nMsgListCnt;
}

void httpCovCls::JointData(int nSelFolder)
{
    Folder f{};
    if (!folder(nSelFolder, f))
        return;
    JointData(f.list, *f.count, f.backup, *f.backupCount);
    clearList(f.backup);
    *f.backupCount = 0;
}

void httpCovCls::JointData(stDataList* pstBaseList, qint32& nBaseListCnt, const stDataList* pstAddList,
                           qint32 nAddListCnt) const
{
    nBaseListCnt = std::clamp(nBaseListCnt, 0, MaxDataListCount);
    const qint32 available = std::clamp(nAddListCnt, 0, MaxDataListCount);
    for (qint32 i = 0; i < available && nBaseListCnt < MaxDataListCount; ++i)
        pstBaseList[nBaseListCnt++] = pstAddList[i];
}

QByteArray httpCovCls::GetNewDateTime(const QByteArray& chrDateNew, const QByteArray& chrDateOld, int nSelFolder) const
{
    const auto normalise = [nSelFolder](const QByteArray& value) -> QByteArray {
        if (nSelFolder == 1 || nSelFolder == 3) {
            const qsizetype plus = value.indexOf('+');
            const QByteArray head = plus < 0 ? value : value.left(plus);
            if (!head.isEmpty() && !head.contains('.'))
                return head + ".000000+09";
            return value;
        }
        if (nSelFolder == 2 && !value.isEmpty() && !value.contains("+09"))
            return value + "+09";
        return value;
    };
    const QByteArray newer = normalise(chrDateNew);
    const QByteArray older = normalise(chrDateOld);
    return older > newer ? older : newer;
}

} // namespace KestrelApp
