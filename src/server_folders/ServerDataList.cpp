/*
 * Removes, flags and counts message records directly in the caller's array, matching them by the
 * text of their id field.
 */
#include "server_folders/ServerDataList.h"

#include <algorithm>

namespace KestrelApp::ServerDataList {

namespace {
// A negative count becomes 0 and one above the limit becomes MaxDataListCount, which keeps the
// loops within that many records.
int clampCount(int count)
{
    return std::clamp(count, 0, MaxDataListCount);
}
} // namespace

int RemoveRecords(stDataList* list, qint32& count, const QList<QByteArray>& ids)
{
    if (!list)
        return 0;
    const int n = clampCount(count);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (ids.contains(fieldText(list[i].szReceive_id)))
            continue;
        // kept never gets ahead of i, so no record is overwritten before it has been examined.
        // Removing B from A, B, C copies C to place 1, clears place 2, sets count to 2 and returns
        // 1.
        if (kept != i)
            list[kept] = list[i];
        ++kept;
    }
    // Past the count every record is empty already.
    std::fill(list + kept, list + n, stDataList{});
    count = kept;
    return n - kept;
}

int SetUnread(stDataList* list, int count, const QList<QByteArray>& ids, bool unread)
{
    if (!list)
        return 0;
    int changed = 0;
    for (int i = 0; i < clampCount(count); ++i) {
        if (ids.contains(fieldText(list[i].szReceive_id))) {
            list[i].bUnread = unread;
            ++changed;
        }
    }
    return changed;
}

int CountUnread(const stDataList* list, int count)
{
    if (!list)
        return 0;
    return static_cast<int>(
        std::count_if(list, list + clampCount(count), [](const stDataList& r) { return r.bUnread; }));
}

} // namespace KestrelApp::ServerDataList
