#pragma once

#include <QString>
#include <QStringList>

namespace KestrelApp {

// The command of a desktop entry (an application's .desktop file), started the way the desktop starts it: the
// Exec line split into arguments by the entry format's quoting, its field codes replaced, and run directly, never
// through a shell.
struct DesktopEntryExec
{
    // The unescaped values of the [Desktop Entry] group; a file that cannot be read gives empty ones.
    QString exec;
    QString name;
    QString icon;
    // The desktop file's own path (the %k code).
    QString file;

    static DesktopEntryExec Read(const QString& path);

    // The command line that opens one address (a URL, or a local file's path): the program first. %u, %U, %f and
    // %F give the address (a local path as a file: URL for %u and %U), %i the "--icon" option with the entry's icon,
    // %c its name, %k the desktop file, %% a "%"; other codes are removed. Nothing inside quotes is replaced, so
    // an address never becomes part of a shell command an entry quotes. The address is added at the end when the
    // line takes none. The markers "@@u", "@@f" and "@@" that a sandbox wrapper uses to pass files on are kept
    // where the line asks for file forwarding and dropped elsewhere. Empty when the line is malformed (an open
    // quote) or names no program.
    QStringList Command(const QString& address) const;

    // The Exec line split into its arguments, unquoted, field codes still in; false when a quote is left open.
    // quoted tells for each argument whether any of it stood in quotes.
    static bool Split(const QString& exec, QStringList& args, QList<bool>* quoted = nullptr);
    // The string escapes of desktop file values (\s \n \t \r \\); other backslashes stay for the Exec quoting.
    static QString UnescapeValue(const QString& value);
};

} // namespace KestrelApp
