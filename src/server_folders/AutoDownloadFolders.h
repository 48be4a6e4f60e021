#pragma once

#include "app/SelFolder.h"
#include "platform/OpenedFolder.h"

#include <QString>
#include <QStringList>

namespace KestrelApp::AutoDownloadFolders {

// The subscriber's folder: base + "/" + telephone number (made safe as a name).
QString UserDir(const QString& base, const QString& telNo);
// "rfax", "sfax" or "message"; empty for any other folder.
QString FolderName(SEL_FOLDER folder);
// The folder of one server folder inside the subscriber's folder: "rfax", "sfax" or "message"; empty for any
// other folder.
QString FileDir(const QString& userDir, SEL_FOLDER folder);

// Opens the folder of one server folder: the base as the user chose it (a folder shared with co-workers is allowed;
// a link on its way only where nobody else can have put it, refused with the reason otherwise), then the subscriber's
// folder and in it "rfax", "sfax" or "message", each opened without following a link and only when it belongs to this
// user; missing ones are made when create is set. Closed when a folder is missing (error empty) or refused (the reason
// in error).
Platform::OpenedFolder OpenFileDir(const QString& base, const QString& telNo, SEL_FOLDER folder, bool create,
                                   QString* error);

// The file in dir that holds the message of this attachment name: a regular file named like the attachment name
// without its extension, followed by "." and any ending without a further "." (so the "<name>.tif.XXXXXX" a
// replacing write leaves when it is killed is no such file). Its path, or empty when there is none.
QString ExistingFile(const Platform::OpenedFolder& dir, const QString& attachmentName);
// The same among the names of dir's regular files listed once for a whole pass and sorted (SortedFiles).
QString ExistingFile(const QStringList& sortedFiles, const Platform::OpenedFolder& dir, const QString& attachmentName);
// The regular files of dir, sorted, for ExistingFile.
QStringList SortedFiles(const Platform::OpenedFolder& dir);

// Outcome of cleaning one folder.
struct CleaningResult
{
    int kept = 0;
    int deleted = 0;
    bool complete = true; // false when a file could not be deleted (the cleaning stopped there)
};

// Deletes every regular file of dir whose name without extension contains none of the ids as a substring. A
// folder that is not open is left alone. The first file that cannot be deleted ends the cleaning.
CleaningResult Clean(const Platform::OpenedFolder& dir, const QStringList& ids);

// Writes a send result's text into dir as UTF-8 without byte-order mark, replacing a file of that name.
bool WriteResultText(const Platform::OpenedFolder& dir, const QString& name, const QString& text);

} // namespace KestrelApp::AutoDownloadFolders
