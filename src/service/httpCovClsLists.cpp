/*
 * Fetches the message list of a folder, turns its JSON records into fixed-size records and joins
 * them with a backup of the earlier list. folder() maps a folder number to its list, count, backup
 * and newest date-time, and the other steps work through those pointers. GetMailList() uses the
 * newest date-time to choose between a full and a difference request, and MailListAnalysis() moves
 * it forward for the next one. A fetch replaces the list, so earlier records survive a difference
 * only if BackUpData() runs before it and JointData() after it.
 */
#include "service/httpCovCls.h"

#include "platform/Cp932.h"
#include "service/ServiceJson.h"
#include "service/ServiceLog.h"
#include "service/Transport.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>

namespace KestrelApp {

namespace {

const QString FnGetMailList = QStringLiteral("httpCovCls::GetMailList");

// An empty record is all zero bytes.
static_assert(std::is_trivially_copyable_v<stDataList>);

// The count is not checked against the array, so the caller must pass a range that lies inside the
// list.
void clearList(stDataList* list, int count = MaxDataListCount)
{
    std::memset(static_cast<void*>(list), 0, sizeof(stDataList) * static_cast<size_t>(count));
}

// Past its count a folder's own list is empty. The count starts again from nothing; what the records held before
// and the new count no longer covers is cleared when the guard ends, whichever way the call ends. Records written
// again in between are not cleared first.
auto emptyPastCount(stDataList* list, bool ownList, qint32& count)
{
    // Clamped because it later sets the length of a memset. For a list that is not the folder's
    // own it is 0, and the guard then clears nothing.
    const qint32 held = ownList ? std::clamp(count, 0, MaxDataListCount) : 0;
    count = 0;
    // count is captured by reference, so the guard sees its final value: with 5 records held and 2
    // written, records 2 to 4 are cleared. The caller must keep the guard in a named variable, as
    // a discarded one would clear at once.
    return qScopeGuard([list, held, &count] {
        if (count < held)
            clearList(list + count, held - count);
    });
}

// The keys a record may hold, looked up in one pass over it.
enum RecordKey {
    SendDetailId,
    ReceiveId,
    SendId,
    IsRead,
    Size,
    PageCount,
    SenderTelnumber,
    DestinationNumber,
    DisplayName,
    ReceivedAt,
    SendAt,
    FilePath,
    ErrorCode,
    RecordKeyCount
};
// The order must match RecordKey, whose values index both this table and the array of found
// values. A new key goes into both at the same place, before RecordKeyCount.
constexpr std::string_view RecordKeys[RecordKeyCount] = {
    "send_detail_id",     "receive_id",  "send_id",     "is_read", "size",     "page_count", "sender_telnumber",
    "destination_number", "displayname", "received_at", "send_at", "filepath", "error_code"};

// The key's text when it is a string; otherwise the fallback key's; otherwise nothing.
std::optional<std::string_view> textWithFallback(const ServiceJson::Value* found, RecordKey key, RecordKey fallback)
{
    // A key that is present but holds something other than a string also falls through to the
    // fallback.
    if (auto text = found[key].asString())
        return text;
    return found[fallback].asString();
}

const QByteArray& statusText(bool normal)
{
    // Converted once, on the first call, and shared by all later records.
    static const QByteArray normalText = Platform::toCp932(QStringLiteral("正常"));
    static const QByteArray errorText = Platform::toCp932(QStringLiteral("エラー"));
    return normal ? normalText : errorText;
}

// The form in which GetNewDateTime compares a folder's date-times: the value's head, then an ending the folder's
// date-times may lack.
struct DateTimeForm
{
    // Both parts are views. head points into the value given to normalForm(), so that value must
    // outlive the form.
    std::string_view head;
    std::string_view ending;
};

// Date-times are compared as bytes, so they need the same layout. In folders 1 and 3 "2024-01-05
// 10:00:00+09" becomes "2024-01-05 10:00:00.000000+09", while a value that already has a fraction
// is kept. In folder 2 only a missing "+09" is added.
DateTimeForm normalForm(std::string_view value, int nSelFolder)
{
    if (nSelFolder == 1 || nSelFolder == 3) {
        // Without a "+" find() returns npos and the head is the whole value, so a date-time
        // without an offset gets the ending too.
        const std::string_view head = value.substr(0, value.find('+'));
        if (!head.empty() && head.find('.') == std::string_view::npos)
            return {head, ".000000+09"};
        return {value, {}};
    }
    // An empty value stays empty, so it sorts before every date-time and still means that none is
    // known.
    if (nSelFolder == 2 && !value.empty() && value.find("+09") == std::string_view::npos)
        return {value, "+09"};
    return {value, {}};
}

// Room for a date-time field's text with the longest ending the normal form adds.
constexpr size_t NormalFormRoom = sizeof(stDataList::szDateTime) + 16;

// The normal form of a date-time field's text, built in the buffer: a record's date-time costs no allocation.
std::string_view normalFieldForm(std::string_view value, int nSelFolder, char (&buffer)[NormalFormRoom])
{
    // The cut to the field's width keeps the copy inside the buffer: at most 256 bytes of text and
    // the 10 of ".000000+09" go into 272. A longer ending would need NormalFormRoom checked again.
    const DateTimeForm form = normalForm(value.substr(0, sizeof(stDataList::szDateTime)), nSelFolder);
    std::memcpy(buffer, form.head.data(), form.head.size());
    if (!form.ending.empty())
        std::memcpy(buffer + form.head.size(), form.ending.data(), form.ending.size());
    // The view points into the caller's buffer and holds only until that buffer is reused or goes
    // away.
    return {buffer, form.head.size() + form.ending.size()};
}

} // namespace

// Hands out pointers to the members, so changes made through them reach the real lists and counts.
// For a number other than 1, 2 or 3 it returns false and leaves out untouched.
bool httpCovCls::folder(int nSelFolder, Folder& out)
{
    switch (nSelFolder) {
    case 1:
        out = {&stFaxList, &nFaxListCnt, &stFaxBackUp, &nFaxBackUpCnt, &szFaxDateTime, "fax", "faxes"};
        return true;
    case 2:
        out = {&stSendList, &nSendListCnt, &stSendBackUp, &nSendBackUpCnt, &szSendDateTime, "send", "faxes"};
        return true;
    case 3:
        out = {&stMsgList, &nMsgListCnt, &stMsgBackUp, &nMsgBackUpCnt, &szMsgDateTime, "msg", "messages"};
        return true;
    default:
        return false;
    }
}

// nGetMethod 1 asks for the whole folder, any other value for what is newer than the newest known
// date-time. A null pstrList means the folder's own list. A caller's list needs room for
// MaxDataListCount records, as it is cleared whole; the count goes to the folder's own counter in
// either case.
bool httpCovCls::GetMailList(stDataList* pstrList, int nGetMethod, int nSelFolder)
{
    try {
        ServiceLog::start(FnGetMailList);
        Folder f{};
        if (!folder(nSelFolder, f)) {
            ServiceLog::line(FnGetMailList, QStringLiteral("unknown folder %1").arg(nSelFolder));
            return false;
        }
        stDataList* list = pstrList ? pstrList : f.list->data();
        const bool ownList = list == f.list->data();
        if (!ownList)
            clearList(list);
        // Set up before the request, so every return from here on, a failed post included, leaves
        // the folder with a count that matches its records. After a failed post that is an empty
        // list, while the newest date-time is kept.
        const auto emptyTail = emptyPastCount(list, ownList, *f.count);
        const QByteArray oldNewest = *f.newest;

        QByteArray body = sessionFields() + "&data_type=" + UrlEncode(f.dataType);
        // Without a known date-time there is no point to ask a difference from, so the whole
        // folder is fetched.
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

// Returns false for a refusal, an ended session, a missing record array or an entry that is no
// object. bResultFlg, szMsg and bSessionResult change only on a refusal or an ended session.
bool httpCovCls::MailListAnalysis(const QByteArray& body, stDataList* pstrList, int nSelFolder)
{
    Folder f{};
    if (!folder(nSelFolder, f))
        return false;
    stDataList* list = pstrList ? pstrList : f.list->data();
    // When GetMailList() is the caller, the count is already 0 and this guard has nothing to
    // clear; the outer guard does it. On a direct call this one does the work.
    const auto emptyTail = emptyPastCount(list, list == f.list->data(), *f.count);

    const ServiceJson::Document document(body);
    if (!document.isValid())
        return true; // not JSON: the folder is simply empty
    // Any other JSON value answers like an object without keys.
    const ServiceJson::Object answer = document.object();

    const bool result = answer.boolOr("result", false);
    const bool session = answer.boolOr("session_result", true);
    if (!result || !session) {
        bResultFlg = result;
        szMsg = Platform::cutCp932(UTF8toSjis(answer.bytesOr("msg")), TextMaxBytes);
        bSessionResult = session;
        return false;
    }

    const ServiceJson::Array records = answer.get(f.arrayKey).asArray();
    if (!records.exists())
        return false;
    // All entries are checked before any is stored, so one bad entry rejects the answer without
    // changing the list or the newest date-time.
    for (const ServiceJson::Value record : records) {
        if (!record.isObject())
            return false;
    }

    // A key a record leaves out keeps the value the record before it had.
    stDataList running{};
    // Carried from record to record like the fields of running, but in the opposite sense to
    // bUnread. It starts false, so a first record without "is_read" is unread.
    bool read = false;
    // The newest date-time so far, in its normal form.
    QByteArray newest;
    qint32 stored = 0;
    ServiceJson::Value found[RecordKeyCount];
    for (const ServiceJson::Value item : records) {
        item.asObject().get(RecordKeys, found, RecordKeyCount);
        if (auto id = found[SendDetailId].asInt32())
            running.nSend_detail_id = *id;
        if (auto id = textWithFallback(found, ReceiveId, SendId))
            setFieldBytes(running.szReceive_id, *id);
        if (auto isRead = found[IsRead].asBool())
            read = *isRead;
        const auto size = found[Size].asInt32();
        const auto pageCount = found[PageCount].asInt32();
        // A record with a page count but no size is unread whatever its "is_read" says, and later
        // records without "is_read" inherit that.
        if (!size && pageCount)
            read = false;
        if (auto number = textWithFallback(found, SenderTelnumber, DestinationNumber))
            setFieldBytes(running.szTelNumber, *number);
        // Names and paths are converted from UTF-8, while ids, numbers and date-times are stored
        // as the bytes received.
        if (auto name = found[DisplayName].asString())
            setFieldText(running.szDisplayName, Platform::utf8ToCp932(*name));
        if (auto when = textWithFallback(found, ReceivedAt, SendAt))
            setFieldBytes(running.szDateTime, *when);
        if (auto path = found[FilePath].asString())
            setFieldText(running.szFilePath, Platform::utf8ToCp932(*path));
        // nSize holds the size if there is one, otherwise the page count.
        if (size)
            running.nSize = *size;
        else if (pageCount)
            running.nSize = *pageCount;
        // Not carried over: a record without an error code has the normal status even after one
        // with an error.
        const qint32 errorCode = found[ErrorCode].asInt32().value_or(0);

        const std::string_view when(running.szDateTime, strnlen(running.szDateTime, sizeof running.szDateTime));
        if (!when.empty()) {
            char buffer[NormalFormRoom];
            const std::string_view candidate = normalFieldForm(when, nSelFolder, buffer);
            // Done before the limit check below, so records that no longer fit still count: of 120
            // records 100 are stored, but the newest date-time comes from all 120.
            if (candidate > std::string_view(newest.constData(), static_cast<size_t>(newest.size())))
                newest = QByteArray(candidate.data(), static_cast<qsizetype>(candidate.size()));
        }

        if (stored < MaxDataListCount) {
            stDataList& target = list[stored++];
            target = running;
            // Folder 2 has no unread state, so its records are stored as read.
            target.bUnread = nSelFolder == 2 ? false : !read;
            setFieldText(target.szStatus, statusText(errorCode == 0));
        }
    }

    *f.count = stored;
    // The newest date-time only moves forward: the next difference asks from the latest point ever seen.
    if (!newest.isEmpty())
        *f.newest = GetNewDateTime(newest, *f.newest, nSelFolder);
    return true;
}

// Each assign() needs the old backup count to know how far to clear, so that count is updated only
// afterwards. With 3 records in the list and 8 in the backup, 3 are copied and 5 cleared.
void httpCovCls::BackUpData()
{
    stFaxBackUp.assign(stFaxList, nFaxListCnt, nFaxBackUpCnt);
    nFaxBackUpCnt = nFaxListCnt;
    stSendBackUp.assign(stSendList, nSendListCnt, nSendBackUpCnt);
    nSendBackUpCnt = nSendListCnt;
    stMsgBackUp.assign(stMsgList, nMsgListCnt, nMsgBackUpCnt);
    nMsgBackUpCnt = nMsgListCnt;
}

// Appends the backup behind the fetched records and then empties it, so a second call adds
// nothing.
void httpCovCls::JointData(int nSelFolder)
{
    Folder f{};
    if (!folder(nSelFolder, f))
        return;
    JointData(f.list->data(), *f.count, f.backup->data(), *f.backupCount);
    // Needs the old count to know what to clear, so it comes before the count is set to 0.
    f.backup->clear(*f.backupCount);
    *f.backupCount = 0;
}

// Stops at MaxDataListCount without an error: with 30 records in the base and 90 to add, the first
// 70 fit and the last 20 are dropped. Duplicates are not looked for.
void httpCovCls::JointData(stDataList* pstBaseList, qint32& nBaseListCnt, const stDataList* pstAddList,
                           qint32 nAddListCnt) const
{
    nBaseListCnt = std::clamp(nBaseListCnt, 0, MaxDataListCount);
    const qint32 available = std::clamp(nAddListCnt, 0, MaxDataListCount);
    for (qint32 i = 0; i < available && nBaseListCnt < MaxDataListCount; ++i)
        pstBaseList[nBaseListCnt++] = pstAddList[i];
}

// Returns the later of the two in normal form, so an empty old value gives way to any new one. A
// value already in that form passes through unchanged, so values from MailListAnalysis() can be
// given again.
QByteArray httpCovCls::GetNewDateTime(const QByteArray& chrDateNew, const QByteArray& chrDateOld, int nSelFolder) const
{
    const auto normalise = [nSelFolder](const QByteArray& value) {
        const DateTimeForm form =
            normalForm(std::string_view(value.constData(), static_cast<size_t>(value.size())), nSelFolder);
        QByteArray text(form.head.data(), static_cast<qsizetype>(form.head.size()));
        text.append(form.ending.data(), static_cast<qsizetype>(form.ending.size()));
        return text;
    };
    const QByteArray newer = normalise(chrDateNew);
    const QByteArray older = normalise(chrDateOld);
    return older > newer ? older : newer;
}

} // namespace KestrelApp
