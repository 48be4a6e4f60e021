#pragma once

#include "app/SelFolder.h"

#include <QString>
#include <QStringList>

namespace KestrelApp::AutoDownloadFolders {

// The subscriber's folder: base + "/" + telephone number (made safe as a name).
QString UserDir(const QString& base, const QString& telNo);
// The folder of one server folder inside the subscriber's folder: "rfax", "sfax" or "message"; empty for any
// other folder.
QString FileDir(const QString& userDir, SEL_FOLDER folder);

// The file in dir that holds the message of this attachment name: a file named like the attachment name
// without its extension, followed by "." and any ending without a further "." (so the "<name>.tif.XXXXXX" a
// replacing write leaves when it is killed is no such file). Empty when there is none (or no such folder).
QString ExistingFile(const QString& dir, const QString& attachmentName);

// Outcome of cleaning one folder.
struct CleaningResult
{
    int kept = 0;
    int deleted = 0;
    bool complete = true; // false when a file could not be deleted (the cleaning stopped there)
};

// Deletes every file of dir whose name without extension contains none of the ids as a substring. A folder that
// does not exist is left alone. The first file that cannot be deleted ends the cleaning.
CleaningResult Clean(const QString& dir, const QStringList& ids);

// Writes a send result's text as UTF-8 without byte-order mark, replacing a file of that name.
bool WriteResultText(const QString& path, const QString& text);

} // namespace KestrelApp::AutoDownloadFolders
