#pragma once

#include <QString>
#include <QStringList>

namespace KestrelApp::PrintFolder {

// How many names are drawn before a print job gives up on finding a free one.
constexpr int MaxDraws = 100;

// "<work folder>AutoPrint<n>" with n drawn from 1 to 999 until no entry of that name exists; empty when
// MaxDraws drawings found only names in use. workFolder ends with "/".
QString NewName(const QString& workFolder);

// Creates the folder path names, exclusively and for this user alone, inside its (private) work folder. When
// another entry took the name meanwhile, new names are drawn and path follows the one made. False with
// error set when the work folder is not private to the user or no name was free after MaxDraws drawings.
bool Create(QString& path, QString& error);

// Copies every non-empty path of the list into the folder under its own file name, replacing a file of that
// name; answers how many were copied.
int CopyInto(const QString& folder, const QStringList& paths);

// Removes the folder with its contents when it exists.
void Remove(const QString& folder);

} // namespace KestrelApp::PrintFolder
