#pragma once

#include "app/SelFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <Qt>

namespace KestrelApp::ServerList {

// The columns of the message list.
enum Column : int {
    ColText = 0,
    ColFilePath = 1,
    ColMessageId = 2,
    ColSendDetailId = 3,
    ColIsRead = 4,
    ColDate = 5,
    ColTelNo = 6,
    ColFileName = 7,
    ColSize = 8,
    ColumnCount = 9,
};

inline const QString DateHeader = QStringLiteral("日時");
inline const QString TelNoHeader = QStringLiteral("電話番号");

// Headers of columns 7 and 8 for a folder, with the alignment of column 7.
struct FolderHeaders
{
    QString fileName;
    Qt::Alignment fileNameAlignment;
    QString size;
};
FolderHeaders HeadersFor(SEL_FOLDER folder);

// Whether the folder is one of the three the service keeps.
bool IsServerFolder(SEL_FOLDER folder);

// A date text as the service writes it ("2012-03-15 12:34:56", optionally with a fraction after "." and an
// offset such as "+09"). The whole text is read first, then the part before its first "."; the offset does not
// move the time (the service's wall-clock time is kept). Invalid when neither reads as a date and time.
QDateTime ParseServiceDateTime(const QString& text);

// Column 5 of a server row: "yyyy/MM/dd HH:mm:ss" when the text reads as a date and time, else the text as it
// came ("" stays "").
QString DateCell(const QString& dateText);

// Column 8 of a server row: voice messages "未録音" (0 seconds) or "約" n "秒", faxes n "枚".
QString SizeCell(SEL_FOLDER folder, qint32 size);

// The id list of a request: "&" + key + "=" + encoded id for each id, joined by "&" (so "&key=17&key=18").
// The ids are encoded as code page 932 bytes with the service client's percent-encoding.
QByteArray IdListText(const QStringList& ids, const char* key);

// The row to select after rows were removed: the remembered highest selected position, or the last row when
// the list became shorter; -1 (nothing) when the list is empty or nothing was selected before.
int SelectionAfterDelete(int highestSelected, int rowCount);

} // namespace KestrelApp::ServerList
