#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>
#include <utility>

namespace KestrelApp::Platform {

// One value of an INI file: its key as QSettings names it ("name" in the general section, "section/name" in
// another) and its text form.
using IniEntry = std::pair<QString, QString>;

enum class IniRead { Ok, Missing, AccessDenied, FormatError };

// The values of the INI file at path as QSettings's INI format reads them. A missing file is no entries.
IniRead readIniFile(const QString& path, QList<IniEntry>* entries);
// The file's bytes in the form QSettings's INI format reads back to the same entries.
QByteArray serializeIni(const QList<IniEntry>& entries);
// Replaces the file with the entries through the atomic writer: a failed write leaves the earlier file whole.
bool writeIniFile(const QString& path, const QList<IniEntry>& entries, mode_t mode, QString* error);

} // namespace KestrelApp::Platform
