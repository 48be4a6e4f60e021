#pragma once

#include <QDateTime>
#include <QFileInfoList>
#include <QString>

namespace KestrelApp::WaitingFaxFolder {

// The faxes the adapter leaves for sending: the files directly in the waiting-fax folder whose names match
// "MLSF" + "*_*" + ".tif" (letter case aside, as the adapter's own file system compares them), in the order of
// their names. Empty for a missing folder.
QFileInfoList List(const QString& folder);
// The waiting faxes among the files of a listing of the folder (QDir::Name | QDir::IgnoreCase gives their order).
QFileInfoList Waiting(const QFileInfoList& files);
int Count(const QString& folder);
// Whether a file name has that form.
bool IsWaitingFaxName(const QString& name);

// When the adapter made the file: its birth time where the file system records one, else its last change.
QDateTime CreationTime(const QFileInfo& file);
// True at the first waiting fax made before the given moment.
bool AnyCreatedBefore(const QString& folder, const QDateTime& moment);
// The same among the files of a listing.
bool AnyCreatedBefore(const QFileInfoList& files, const QDateTime& moment);

// Deletes every waiting fax of the folder; a missing folder is nothing to do. False with the reason when a
// file could not be deleted (the others are still tried).
bool DeleteAll(const QString& folder, QString& error);

// Moves a sent fax into the send folder under its own name; a file of that name there is replaced. The new
// path goes to target. False with the reason when the file stays where it was.
bool MoveToSendFolder(const QString& path, const QString& sendFolder, QString& target, QString& error);

} // namespace KestrelApp::WaitingFaxFolder
