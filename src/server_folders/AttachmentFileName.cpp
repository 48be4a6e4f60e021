/*
 * Turns a service record into the file name its attachment is stored under, finds records by
 * message id, and maps a folder to the data type and section a download asks for. The functions
 * keep no state of their own. A caller finds the record by id, then names it, and asks for
 * download parameters only for an attachment. Both mappings treat fax format 1 as PDF and must
 * change together, or the stored extension would no longer match the data.
 */
#include "server_folders/AttachmentFileName.h"

#include "platform/Cp932.h"
#include "server_folders/ServerListCells.h"
#include "service/SafeFileName.h"

#include <algorithm>

namespace KestrelApp {

QString AttachmentFileName(const stDataList& record, SEL_FOLDER folder, int nFaxFormat)
{
    QString prefix;
    QString extension;
    switch (folder) {
    case SEL_FOLDER::MSRecvFax:
        prefix = QStringLiteral("MCRF");
        extension = nFaxFormat == 1 ? QStringLiteral(".pdf") : QStringLiteral(".tif");
        break;
    case SEL_FOLDER::MSSendFax:
        prefix = QStringLiteral("MCSF");
        extension = QStringLiteral(".txt");
        break;
    case SEL_FOLDER::MSMessage:
        prefix = QStringLiteral("MCRV");
        extension = QStringLiteral(".wav");
        break;
    default:
        return {};
    }

    const QDateTime when = ServerList::ParseServiceDateTime(Platform::fromCp932(fieldText(record.szDateTime)));
    const QString stamp = when.isValid() ? when.toString(QStringLiteral("yyyyMMddHHmmss")) : QString();

    QString number = Platform::fromCp932(fieldText(record.szTelNumber));
    if (number.isEmpty() || number == QStringLiteral("anonymous"))
        number = QStringLiteral("0000000000");

    const QString id = Platform::fromCp932(fieldText(record.szReceive_id));
    // A received fax with id 77, an unreadable date, no number and a fax format other than 1
    // becomes "MCRF_0000000000.77.tif".
    return SafeFileName(prefix + stamp + QLatin1Char('_') + number + QLatin1Char('.') + id + extension);
}

const stDataList* FindRecord(const stDataList* list, int count, const QByteArray& id)
{
    if (!list)
        return nullptr;
    // A negative count becomes 0 and finds nothing, and no count takes the loop past
    // MaxDataListCount records. The first of several equal ids wins.
    const int n = std::clamp(count, 0, MaxDataListCount);
    for (int i = 0; i < n; ++i) {
        if (fieldText(list[i].szReceive_id) == id)
            return &list[i];
    }
    return nullptr;
}

stDataList* FindRecord(stDataList* list, int count, const QByteArray& id)
{
    // The cast to const selects the other overload; without it this function would call itself.
    // Removing const again is allowed because the list came in as non-const.
    return const_cast<stDataList*>(FindRecord(static_cast<const stDataList*>(list), count, id));
}

bool DownloadParameters(SEL_FOLDER folder, int nFaxFormat, QByteArray& dataType, QByteArray& dataSection)
{
    switch (folder) {
    case SEL_FOLDER::MSRecvFax:
        dataType = nFaxFormat == 1 ? "pdf" : "tif";
        dataSection = "recv";
        return true;
    case SEL_FOLDER::MSMessage:
        dataType = "wav";
        dataSection = "recv";
        return true;
    default:
        return false;
    }
}

} // namespace KestrelApp
