#pragma once

#include <QString>

namespace KestrelApp::NameRules {

// What the OK button of a name dialog makes of the typed text.
enum class Verdict {
    Accept,    // the dialog closes confirmed
    Unchanged, // the name is the one the dialog opened with: the dialog closes as if cancelled
    Refuse,    // the message is shown and the dialog stays open
};

struct Check
{
    Verdict verdict = Verdict::Refuse;
    QString name;    // the typed text without leading and trailing blanks
    QString message; // for Refuse
};

// The characters a folder name may not hold, as the refusal lists them.
inline const QString FolderForbidden = QStringLiteral("\\/:*?\"<>|");
// The characters a file name may not hold, as the refusal lists them.
inline const QString FileForbidden = QStringLiteral("\\/:,;*?\"<>|");

// The folder-name dialog. parentFolder is the folder the new folder goes into (empty for a rename, which
// skips the existence check); initialName the name the dialog opened with.
Check CheckFolderName(const QString& typed, const QString& initialName, const QString& parentFolder);

// The file-name dialog. oldPath is the file being renamed; newPath receives the folder of oldPath + the name.
Check CheckFileName(const QString& typed, const QString& oldPath, QString& newPath);

// The forbidden characters separated by single blanks: the second line of the refusal.
QString ListCharacters(const QString& characters);

// Whether two paths name one and the same file (the same file system object), as on a file system that
// ignores letter case.
bool IsSameFile(const QString& first, const QString& second);

} // namespace KestrelApp::NameRules
