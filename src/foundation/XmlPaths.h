#pragma once

#include <QString>

namespace KestrelApp::XmlPaths {

// Where the settings files live. Every folder name of the settings is built with "/".

// The user's documents folder (DOCS of the defaults).
QString documentsDir();
// The file a fresh settings object carries until a login names the account's file: DOCS "/kestrel_def.xml".
QString preLoginSettingsFile();
// The per-account folder: "Tessela for Kestrel" in the user's application-data folder.
QString accountSettingsFolder();
// The account's settings file: the telephone number and ".xml" in the per-account folder.
QString accountSettingsFile(const QString& telNo);
// Where earlier versions kept the account's file: the same name in the program folder.
QString earlierSettingsFile(const QString& telNo);
// The status window's file: "Status.xml" beside the program, or in the user's state folder when the program
// folder is not this user's alone (Platform::programStateDir).
QString statusFile();
// The telephone number as a file name: characters that would leave the folder or cannot stand in a name
// (separators, control characters) become "_".
QString settingsFileName(const QString& telNo);

} // namespace KestrelApp::XmlPaths
