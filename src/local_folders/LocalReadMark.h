#pragma once

#include <QString>
#include <QStringList>

namespace KestrelApp::LocalReadMark {

// The faxes the adapter received carry their read state in their names: "_N.tif" marks an unread one, and the
// adapter's forwarding takes the same mark as "not yet forwarded". Both comparisons are case-sensitive, as the
// adapter writes them.
inline const QString UnreadMark = QStringLiteral("_N.tif");

// The file's name holds "_N.tif".
bool IsUnReadLocalFile(const QString& path);
// How many of the names hold the mark.
int CountUnread(const QStringList& names);
// The number of unread files directly in the folder; 0 for a missing folder. telNo is for the log.
int GetUnReadLocalFileCount(const QString& folder, const QString& telNo = QString());
// The path and name the file has in the requested state. Read: "_N.tif" becomes ".tif"; unread: ".tif" becomes
// "_N.tif" unless the name already holds "_N.tif". Only the name changes; a file already in that state keeps it.
bool GetReadLocalFileName(const QString& path, bool read, QString& newPath, QString& newName);
// Renames the file into the requested state; false (logged) when that fails. An existing file of the new name
// is never replaced.
bool SetReadLocalFile(const QString& path, bool read, const QString& telNo = QString());

} // namespace KestrelApp::LocalReadMark
