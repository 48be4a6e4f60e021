// Widget-free pieces of the server folder view: cells, headers, attachment names, id lists, list edits.
#include "server_folders/AttachmentFileName.h"
#include "server_folders/ServerDataList.h"
#include "server_folders/ServerListCells.h"

#include "platform/Cp932.h"

#include <gtest/gtest.h>

using namespace KestrelApp;

namespace {

// Builds a record with just the id, number and date text, the fields that the file name checks
// below vary.
stDataList record(const char* id, const char* tel, const char* when)
{
    stDataList r;
    setFieldText(r.szReceive_id, QByteArray(id));
    setFieldText(r.szTelNumber, QByteArray(tel));
    setFieldText(r.szDateTime, QByteArray(when));
    return r;
}

} // namespace

TEST(ServerCells, DateCellCutsTheFractionAndKeepsTextThatIsNoDate)
{
    // The offset is cut, not converted: 12:34:56-0530 keeps its clock time. Text is reformatted
    // only if all of it is a valid date; 2012-02-30 does not exist, so that entry comes back
    // whole, fraction included, and a broken offset such as +090 has the same effect.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"2012-03-15 12:34:56.123456+09", "2012/03/15 12:34:56"},
        {"2012-03-15 12:34:56", "2012/03/15 12:34:56"},
        {"2012-03-15 12:34:56+09", "2012/03/15 12:34:56"},
        {"2026-12-01 09:59:40.000001+09", "2026/12/01 09:59:40"},
        {"", ""},
        {"yesterday", "yesterday"},
        {"2012-02-30 10:00:00.5", "2012-02-30 10:00:00.5"},
        {"12.5 o'clock", "12.5 o'clock"},
        // Each offset form, and what is not quite one.
        {"2012-03-15 12:34:56Z", "2012/03/15 12:34:56"},
        {"2012-03-15 12:34:56-0530", "2012/03/15 12:34:56"},
        {"2012-03-15 12:34:56.5+09:00", "2012/03/15 12:34:56"},
        {"2012-03-15 12:34:56+09:", "2012-03-15 12:34:56+09:"},
        {"2012-03-15 12:34:56+090", "2012-03-15 12:34:56+090"},
        {"2012-03-15 12:34:56.", "2012/03/15 12:34:56"},
        {"2012-3-15 12:34:56x", "2012-3-15 12:34:56x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerList::DateCell(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ServerCells, SizeCellByFolder)
{
    // Only a voice message of zero seconds has its own wording, for nothing recorded; a fax with
    // zero pages is shown as a plain count.
    EXPECT_EQ(ServerList::SizeCell(SEL_FOLDER::MSMessage, 0), QStringLiteral("未録音"));
    EXPECT_EQ(ServerList::SizeCell(SEL_FOLDER::MSMessage, 12), QStringLiteral("約12秒"));
    EXPECT_EQ(ServerList::SizeCell(SEL_FOLDER::MSRecvFax, 3), QStringLiteral("3枚"));
    EXPECT_EQ(ServerList::SizeCell(SEL_FOLDER::MSSendFax, 0), QStringLiteral("0枚"));
}

TEST(ServerCells, HeadersOfColumnsSevenAndEight)
{
    EXPECT_EQ(ServerList::HeadersFor(SEL_FOLDER::MSRecvFax).fileName, QStringLiteral("受信結果"));
    EXPECT_EQ(ServerList::HeadersFor(SEL_FOLDER::MSRecvFax).size, QStringLiteral("枚数"));
    EXPECT_EQ(ServerList::HeadersFor(SEL_FOLDER::MSSendFax).fileName, QStringLiteral("送信結果"));
    const auto voice = ServerList::HeadersFor(SEL_FOLDER::MSMessage);
    EXPECT_EQ(voice.fileName, QStringLiteral("受信結果"));
    // Tests the one bit, since an alignment value can combine a horizontal and a vertical flag.
    EXPECT_TRUE(voice.fileNameAlignment & Qt::AlignRight);
    EXPECT_EQ(voice.size, QStringLiteral("秒数"));
    // The folders that are not on the server share the generic headers, and so does the state with
    // no folder selected.
    for (SEL_FOLDER local : {SEL_FOLDER::Non, SEL_FOLDER::RecvFax, SEL_FOLDER::SendFax, SEL_FOLDER::WaitSendFax}) {
        EXPECT_EQ(ServerList::HeadersFor(local).fileName, QStringLiteral("ファイル名"));
        EXPECT_EQ(ServerList::HeadersFor(local).size, QStringLiteral("サイズ"));
    }
}

// Every pair starts with an ampersand, so the text can be appended to a request that already has
// fields. The field name is passed through with its brackets, while the ids are percent-encoded
// with lower-case hex digits.
TEST(ServerCells, IdListTextEncodesEachIdInSelectionOrder)
{
    EXPECT_EQ(ServerList::IdListText({QStringLiteral("17"), QStringLiteral("18")}, "id_list[]"),
              QByteArray("&id_list[]=17&id_list[]=18"));
    EXPECT_EQ(ServerList::IdListText({QStringLiteral("18"), QStringLiteral("17")}, "receive_id[]"),
              QByteArray("&receive_id[]=18&receive_id[]=17"));
    // An id cannot add fields of its own to the request.
    EXPECT_EQ(ServerList::IdListText({QStringLiteral("1&unread=1")}, "id_list[]"),
              QByteArray("&id_list[]=1%26unread%3d1"));
    // No selection adds nothing at all, not even a field name.
    EXPECT_EQ(ServerList::IdListText({}, "id_list[]"), QByteArray());
}

// The arguments are the row to stay on and the number of rows left. The results match the smaller
// of row and count minus one: row 4 with 8 left stays 4, and with 4 left becomes 3. An empty list
// and a missing row both give -1, no selection.
TEST(ServerCells, SelectionAfterDelete)
{
    EXPECT_EQ(ServerList::SelectionAfterDelete(4, 8), 4); // rows 2 and 4 of ten deleted
    EXPECT_EQ(ServerList::SelectionAfterDelete(4, 4), 3); // the last of five deleted
    EXPECT_EQ(ServerList::SelectionAfterDelete(2, 0), -1);
    EXPECT_EQ(ServerList::SelectionAfterDelete(-1, 5), -1);
}

TEST(AttachmentName, SchemeByFolderDateAndNumber)
{
    const stDataList fax = record("48213", "0312345678", "2012-03-15 12:34:56.123456+09");
    // Prefix by folder, date digits, underscore, number, then id and ending. The last argument is
    // the fax format: 0 gives tif and 1 gives pdf.
    EXPECT_EQ(AttachmentFileName(fax, SEL_FOLDER::MSRecvFax, 0),
              QStringLiteral("MCRF20120315123456_0312345678.48213.tif"));
    EXPECT_EQ(AttachmentFileName(fax, SEL_FOLDER::MSRecvFax, 1),
              QStringLiteral("MCRF20120315123456_0312345678.48213.pdf"));

    const stDataList withheld = record("48214", "", "2012-03-15 12:34:56");
    EXPECT_EQ(AttachmentFileName(withheld, SEL_FOLDER::MSRecvFax, 0),
              QStringLiteral("MCRF20120315123456_0000000000.48214.tif"));

    // A number that is text and not digits is replaced by ten zeros, like an empty one. The fax
    // format 1 has no effect on a voice message, which stays wav.
    const stDataList voice = record("7", "anonymous", "2012-03-15 12:34:56.000001+09");
    EXPECT_EQ(AttachmentFileName(voice, SEL_FOLDER::MSMessage, 1),
              QStringLiteral("MCRV20120315123456_0000000000.7.wav"));

    const stDataList sent = record("9", "0455556666", "2026-12-01 09:59:03");
    EXPECT_EQ(AttachmentFileName(sent, SEL_FOLDER::MSSendFax, 1),
              QStringLiteral("MCSF20261201095903_0455556666.9.txt"));

    // Without a usable date the stamp is left out but the underscore stays. The id still tells
    // such files apart.
    const stDataList undated = record("5", "0312345678", "");
    EXPECT_EQ(AttachmentFileName(undated, SEL_FOLDER::MSRecvFax, 0), QStringLiteral("MCRF_0312345678.5.tif"));
    const stDataList badDate = record("6", "0312345678", "sometime");
    EXPECT_EQ(AttachmentFileName(badDate, SEL_FOLDER::MSRecvFax, 0), QStringLiteral("MCRF_0312345678.6.tif"));

    // A folder that is not on the server has no attachment scheme and gives an empty name, which
    // callers have to expect.
    EXPECT_EQ(AttachmentFileName(fax, SEL_FOLDER::RecvFax, 0), QString());
}

TEST(AttachmentName, ServiceDataCannotLeaveTheFolder)
{
    // Both the id and the number carry path separators and parent steps, since either one ends up
    // in the file name.
    const stDataList evil = record("../../etc/x", "03/../..", "2012-03-15 12:34:56");
    const QString name = AttachmentFileName(evil, SEL_FOLDER::MSRecvFax, 0);
    // The exact replacement is left open; what counts is that no separator and no parent step is
    // left, while the prefix and the date come through unchanged.
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_FALSE(name.contains(QStringLiteral("..")));
    EXPECT_TRUE(name.startsWith(QStringLiteral("MCRF20120315123456_")));
}

TEST(AttachmentName, DownloadParametersOnlyForFaxesAndVoice)
{
    QByteArray type, section;
    // The return value tells whether the folder has such a download, and type and section are
    // filled in through references. They are to be read only after a true result.
    ASSERT_TRUE(DownloadParameters(SEL_FOLDER::MSRecvFax, 0, type, section));
    EXPECT_EQ(type, "tif");
    EXPECT_EQ(section, "recv");
    ASSERT_TRUE(DownloadParameters(SEL_FOLDER::MSRecvFax, 1, type, section));
    EXPECT_EQ(type, "pdf");
    ASSERT_TRUE(DownloadParameters(SEL_FOLDER::MSMessage, 1, type, section));
    EXPECT_EQ(type, "wav");
    EXPECT_FALSE(DownloadParameters(SEL_FOLDER::MSSendFax, 0, type, section));
}

TEST(ServerDataListEdit, RemoveKeepsTheOthersInOrderAndClearsTheTail)
{
    // The braces zero the whole array, so slots that are not filled start with an empty id.
    stDataListArray list{};
    qint32 count = 10;
    for (int i = 0; i < count; ++i)
        setFieldText(list[static_cast<size_t>(i)].szReceive_id, QByteArray::number(100 + i));
    // The count is passed in and lowered by the call. The id 999 is not in the list and is
    // ignored, so the result is 2, the number of records removed, not the number of ids given.
    EXPECT_EQ(ServerDataList::RemoveRecords(list.data(), count, {"102", "104", "999"}), 2);
    ASSERT_EQ(count, 8);
    const char* expected[] = {"100", "101", "103", "105", "106", "107", "108", "109"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fieldText(list[static_cast<size_t>(i)].szReceive_id), QByteArray(expected[i]));
    // Going from ten records to eight frees slots 8 and 9. They must be blank, or moved records
    // would still be found there a second time.
    EXPECT_EQ(fieldText(list[8].szReceive_id), QByteArray());
    EXPECT_EQ(fieldText(list[9].szReceive_id), QByteArray());

    // Removing everything is a normal case and leaves a count of zero.
    EXPECT_EQ(
        ServerDataList::RemoveRecords(list.data(), count, {"100", "101", "103", "105", "106", "107", "108", "109"}), 8);
    EXPECT_EQ(count, 0);
}

TEST(ServerDataListEdit, UnreadFlagsAndCount)
{
    stDataListArray list{};
    for (int i = 0; i < 4; ++i) {
        setFieldText(list[static_cast<size_t>(i)].szReceive_id, QByteArray::number(i));
        list[static_cast<size_t>(i)].bUnread = true;
    }
    // A record beyond the count does not count.
    list[4].bUnread = true;
    EXPECT_EQ(ServerDataList::CountUnread(list.data(), 4), 4);
    // Returns how many records the ids matched; records 0 and 2 keep their flag, which gives the 2
    // counted next.
    EXPECT_EQ(ServerDataList::SetUnread(list.data(), 4, {"1", "3"}, false), 2);
    EXPECT_EQ(ServerDataList::CountUnread(list.data(), 4), 2);
    // A null list counts as empty even with a positive count.
    EXPECT_EQ(ServerDataList::CountUnread(nullptr, 4), 0);
    // The larger count now reaches the record at index 4: it joins 0 and 2, which are still
    // unread, to make 3.
    EXPECT_EQ(ServerDataList::CountUnread(list.data(), 500), 3);
}
