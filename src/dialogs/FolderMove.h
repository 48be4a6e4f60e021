#pragma once

#include <QString>

namespace KestrelApp::FolderMove {

enum class Result {
    // Everything is at the new path and the old folder is gone.
    Moved,
    // Nothing was moved: the old folder is as it was, no partial copy is left, and error says why.
    NotMoved,
    // The copy is complete at the new path, but part of the old folder is still there (what is neither a file, a
    // folder nor a link is never copied, and what could not be removed stays); error names what was left.
    MovedPartly,
};

// Moves a folder with everything in it to a new path whose parent is made when missing. Within one file system
// the folder is renamed; across file systems it is copied beside the target (regular files, folders and links
// only, each with its mode), the copy compared file by file with the source, and only then put in place and what
// was copied removed from the source.
Result MoveFolder(const QString& from, const QString& to, QString& error);

// The copy-compare-remove path of MoveFolder, also where a rename would work.
Result CopyVerifyRemove(const QString& from, const QString& to, QString& error);

// Removes a folder with everything in it; true when it is gone afterwards (also when it never existed).
bool RemoveFolder(const QString& folder, QString& error);

// Removes the staging copies beside the target folder that a move interrupted before its end left behind.
void RemoveStagingLeftovers(const QString& to);

} // namespace KestrelApp::FolderMove
