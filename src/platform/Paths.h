#pragma once

#include <QString>

namespace KestrelApp::Platform {

// The program folder: the executable's folder, or TESSELA_PROGRAM_DIR when set (tests).
QString programDir();
// Where the files the program keeps beside itself go (the log folder, the status file, the adapter's Mode.ini):
// the program folder when this user owns it, may write it, and neither group nor others may; otherwise (an
// installed or a shared program) the user's state folder "$XDG_STATE_HOME/tessela", made private. Empty when
// neither can be had.
QString programStateDir();
// The user's runtime folder, private to the user and the same for every start on this machine: $XDG_RUNTIME_DIR,
// else the login manager's /run/user/<uid>, else a private "tessela-runtime-<host>" in the user's cache folder.
// Empty when none of them is private to this user: nothing may then be kept there.
QString runtimeDir();
// Where the per-user registry file lives ($XDG_CONFIG_HOME or ~/.config).
QString userConfigDir();
// Where the machine-wide registry file lives ($TESSELA_MACHINE_CONFIG_DIR, default /etc/xdg).
QString machineConfigDir();
// The user's cache folder ($XDG_CACHE_HOME or ~/.cache).
QString userCacheDir();
// Creates the folder with mode 0700 when missing and tightens one of ours, never through a link; true when it
// is then a real folder of this user that nobody else may enter. A folder of another owner is left untouched.
bool makePrivateFolder(const QString& dir);
// A folder only this user can enter: ours, a real directory (no link), no access for group or others.
bool isPrivateFolder(const QString& dir);
// Joins with "/" and without doubling separators.
QString joinPath(const QString& folder, const QString& name);

} // namespace KestrelApp::Platform
