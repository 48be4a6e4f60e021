#pragma once

#include <QString>

namespace KestrelApp::FolderMove {

// Moves a folder with everything in it to a new path whose parent is made when missing. Within one file system
// the folder is renamed; across file systems it is copied beside the target, the copy compared file by file with
// the source, and only then put in place and the source removed. On failure the source stays as it was, no
// partial copy is left and error says why.
bool MoveFolder(const QString& from, const QString& to, QString& error);

// The copy-compare-remove path of MoveFolder, also where a rename would work.
bool CopyVerifyRemove(const QString& from, const QString& to, QString& error);

// Removes a folder with everything in it; true when it is gone afterwards (also when it never existed).
bool RemoveFolder(const QString& folder, QString& error);

} // namespace KestrelApp::FolderMove
