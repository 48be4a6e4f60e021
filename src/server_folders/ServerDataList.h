#pragma once

#include "service/stDataList.h"

#include <QByteArray>
#include <QList>

namespace KestrelApp::ServerDataList {

// Keeps, in their order, the records among the first count whose id is none of ids, writes them back to the
// start of the list, clears the rest and sets count to their number. Gives how many were removed.
int RemoveRecords(stDataList* list, qint32& count, const QList<QByteArray>& ids);

// Sets the unread flag of every record among the first count whose id is one of ids; gives how many.
int SetUnread(stDataList* list, int count, const QList<QByteArray>& ids, bool unread);

// The number of records among the first count with the unread flag set (0 without a list).
int CountUnread(const stDataList* list, int count);

} // namespace KestrelApp::ServerDataList
