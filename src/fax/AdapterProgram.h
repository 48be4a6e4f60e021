#pragma once

#include <QString>

namespace KestrelApp {

class RegCls;

// The companion adapter as a program: its file, its version, its modem driver, its process.
namespace AdapterProgram {

// The process name and the program file's name in the program folder.
inline const QString ProcessName = QStringLiteral("ferrox");

// <program folder>/ferrox; when there is none beside the client, the one in the installed program folder, where
// a package puts the adapter (a client run from elsewhere, such as a build folder, still finds it).
QString DefaultProgramPath();

struct FileVersion
{
    bool found = false;
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
};
// The version recorded in the program file as "FileVersion: a, b, c, d" (the first such record that reads as
// four numbers). Not found for a missing or unreadable file or one without the record.
FileVersion ReadFileVersion(const QString& programPath);

// The modem driver: the uninstall entry "USB7554" with a "DisplayName", or one of the two modem keys, in the
// machine-wide store. A store that refuses the read counts as present.
bool DriverPresent(const RegCls& registry);

// Whether an adapter the client can talk to runs: a process of this user named "ferrox" whose window messages
// reach ours, i.e. one that uses the same runtime folder. A process whose environment cannot be read counts.
bool IsRunning();

enum class StartResult { Started, NotFound, AccessDenied, Failed };
// Starts the program with "/r" on its own (it outlives the client). NotFound and AccessDenied stand for the
// system errors 2 and 5; error holds the system's text for them, or what went wrong otherwise.
StartResult Start(const QString& programPath, QString& error);

} // namespace AdapterProgram
} // namespace KestrelApp
