#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace KestrelApp::Platform {

// The registry of the Windows desktop, kept in INI files.
//
// A key is a root and a path of names separated by "\" (as the registry writes them). A leading "SOFTWARE"
// is dropped, the remaining names become folders and the last one the file "<name>.ini" below the root's
// folder:
//   CurrentUser  SOFTWARE\NORVALE\KESTREL  ->  <user config folder>/NORVALE/KESTREL.ini
//   LocalMachine SOFTWARE\NORVALE\KESTREL  ->  <machine config folder>/NORVALE/KESTREL.ini
//   LocalMachine SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\USB7554
//       ->  <machine config folder>/Microsoft/Windows/CurrentVersion/Uninstall/USB7554.ini
// A key exists when its file or its folder (the folder holds its subkeys) exists. Its values are the keys
// of the file's general section. Value names are compared without regard to case, as in the registry;
// numbers and strings share one decimal text form in the file.
//
// The files are shared with other processes (the companion adapter writes into the user's key), so every
// operation reads the file afresh and every write is flushed before it returns. Nothing is cached here.

enum class RegistryRoot { CurrentUser, LocalMachine };

enum class RegStatus {
    Ok,
    NotFound,     // the key or the value does not exist
    AccessDenied, // the file or folder exists but may not be read or written
    Failed,       // anything else: an unusable name, an unreadable file, a failed write
};

class RegistryKey
{
public:
    RegistryKey(RegistryRoot root, const QString& path);

    RegistryRoot root() const { return m_root; }
    QString path() const { return m_path; }
    // The key's file; empty when the path cannot be mapped (empty, "." or ".." names, "/" inside a name).
    QString filePath() const { return m_file; }
    // The folder of the key's subkeys.
    QString folderPath() const { return m_folder; }

    bool exists() const;
    // Ok when the key exists, AccessDenied when it may exist but a folder on its way or its file cannot be
    // read, NotFound otherwise.
    RegStatus open() const;
    // Creates the key (an empty file) with its folders; Ok when it exists afterwards.
    RegStatus create();

    // The value's text form; NotFound when the key or the value is missing (text untouched then).
    RegStatus readString(const QString& name, QString& text) const;
    // Write a value, replacing one of the same name in any case. The key must exist (NotFound otherwise).
    RegStatus writeString(const QString& name, const QString& text);
    RegStatus writeNumber(const QString& name, qint32 number);
    // Removes the value (in any case). NotFound when it was not there.
    RegStatus deleteValue(const QString& name);
    // Renames the value found without regard to case; an existing value of the new name is replaced.
    RegStatus renameValue(const QString& from, const QString& to);
    // The names of the key's values as stored.
    RegStatus valueNames(QStringList& names) const;
    // Removes the key with all its values and subkeys. NotFound when it did not exist.
    RegStatus deleteTree();

    // A readable description of the last failure of this object.
    QString errorText() const { return m_error; }

private:
    RegStatus fail(RegStatus status, const QString& text) const;
    RegStatus checkName(const QString& name) const;
    // Failed when the file holds what QSettings would build values of other types from (iniHoldsOnlyText).
    RegStatus checkText() const;
    RegStatus writeVariant(const QString& name, const QVariant& value);

    RegistryRoot m_root;
    QString m_path;
    QString m_file;
    QString m_folder;
    mutable QString m_error;
};

// The client's own key below either root.
inline constexpr const char* kKestrelKeyPath = "SOFTWARE\\NORVALE\\KESTREL";
// The tree the migration removes below the machine root.
inline constexpr const char* kNorvaleKeyPath = "SOFTWARE\\NORVALE";

// The root folders the keys map into.
QString registryRootFolder(RegistryRoot root);

} // namespace KestrelApp::Platform
