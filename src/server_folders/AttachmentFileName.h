#pragma once

#include "app/SelFolder.h"
#include "service/stDataList.h"

#include <QString>

namespace KestrelApp {

// The local name of a message's attachment: prefix ("MCRF", "MCSF", "MCRV"), the 14-digit stamp of its date
// (empty when the date does not read), "_", the other party's number ("0000000000" when none or "anonymous"),
// ".", the message id, and the extension of the folder (received faxes ".pdf" with fax format 1, else ".tif";
// send results ".txt"; voice messages ".wav"). Service data cannot lead the name out of its folder: separators,
// control characters and ".." are replaced. Empty for a folder that is not a server folder.
QString AttachmentFileName(const stDataList& record, SEL_FOLDER folder, int nFaxFormat);

// The record with that id among the first count of the list, or nullptr.
const stDataList* FindRecord(const stDataList* list, int count, const QByteArray& id);
stDataList* FindRecord(stDataList* list, int count, const QByteArray& id);

// The download parameters of a folder: data section "recv" and data type "pdf"/"tif" (received faxes, by fax
// format) or "wav" (voice messages). False for the other folders, which have no attachment.
bool DownloadParameters(SEL_FOLDER folder, int nFaxFormat, QByteArray& dataType, QByteArray& dataSection);

} // namespace KestrelApp
