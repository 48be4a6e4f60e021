// A folder's record list takes memory only for the records it holds: clearing and copying leave the pages of empty
// records untouched, and still give exactly the records asked for.

#include "service/stDataList.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstring>

using namespace KestrelApp;

namespace {

// Resident anonymous memory of the process, in kB.
qint64 residentAnonKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool allEmpty(const stDataListArray& list)
{
    const stDataList empty{};
    for (const stDataList& record : list) {
        if (std::memcmp(&record, &empty, sizeof record) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(ServiceRecordPages, ClearingAndCopyingGiveTheRecordsAndTouchOnlyThoseThatHoldSomething)
{
    const qint64 before = residentAnonKb();
    ASSERT_GE(before, 0);
    stDataListArray list;
    stDataListArray backup;

    for (int i : {0, 1, 2, 99}) {
        list[i].nSend_detail_id = i + 1;
        setFieldText(list[i].szReceive_id, QByteArray("R") + QByteArray::number(i));
    }
    backup.assign(list, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&backup[i], &list[i], sizeof(stDataList)), 0) << i;
    EXPECT_EQ(backup[99].nSend_detail_id, 0) << "beyond the count nothing is copied";

    list.clear();
    EXPECT_TRUE(allEmpty(list));
    list[0].nSend_detail_id = 7;
    backup.assign(list, 1);
    EXPECT_EQ(backup[0].nSend_detail_id, 7);
    EXPECT_EQ(fieldText(backup[0].szReceive_id), QByteArray());
    EXPECT_EQ(backup[1].nSend_detail_id, 0) << "what the earlier copy held is gone";
    backup.assign(list, -5);
    EXPECT_TRUE(allEmpty(backup));
    backup.assign(list, 1000);
    EXPECT_EQ(backup[0].nSend_detail_id, 7);
    backup.assign(backup, 1);
    EXPECT_EQ(backup[0].nSend_detail_id, 7);

    // Two lists of about 90 kB each: only the pages of the records they hold stay resident (a few pages, with room
    // for what the test's own allocations take; either list touched whole would add 90 kB).
    list.clear();
    list[0].nSend_detail_id = 1;
    list[99].nSend_detail_id = 1;
    backup.assign(list, 1);
    const qint64 after = residentAnonKb();
    EXPECT_LE(after - before, 64) << before << " kB before, " << after << " kB after";
}
