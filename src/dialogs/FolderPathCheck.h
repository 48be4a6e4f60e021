#pragma once

#include <QString>
#include <QStringList>

namespace KestrelApp::FolderPathCheck {

// What ChkDirectryStr finds in a folder path.
enum Result : int {
    Acceptable = 0,
    ForbiddenCharacter = -1, // a folder name holds one of the nine characters
    LeadingFullStop = -2,    // a folder name begins with "."
    Unreadable = -3,         // an empty name (a trailing or doubled separator), an empty or relative path
};

// The characters a folder name may not hold, in the order the refusal lists them.
inline const QString Forbidden = QStringLiteral("\\/:*?\"<>|");

// Checks every folder name of the path, from the last towards the root; the root itself is not checked.
int ChkDirectryStr(const QString& path);

// The refusal shown for a result other than Acceptable; empty for Acceptable.
QString Message(int result);

// The path with every link resolved and "." and ".." taken apart, also for a folder that does not exist yet (its
// nearest existing ancestor is resolved and the rest appended). Letter case is kept: folders that differ only in
// case are different folders here.
QString CanonicalPath(const QString& path);

// Whether two folders are the same, or one lies inside the other (compared by their canonical paths).
bool Overlaps(const QString& first, const QString& second);

// The first of the folders that overlaps the given one; empty when none does. Empty entries are skipped.
QString FirstOverlap(const QString& folder, const QStringList& others);

} // namespace KestrelApp::FolderPathCheck
