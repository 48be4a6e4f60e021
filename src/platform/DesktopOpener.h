#pragma once

#include <QString>

namespace KestrelApp::Platform {

// How long a started program is watched: one that ends with an error within it did not do its work (an opener
// that finds no program for the file, a sandbox wrapper or a launcher script that fails starts and ends at once).
constexpr int kStartWatchMs = 3000;

// Whether a program started with startChild did its work: it still runs at the end of the watch (then it is left
// to go on alone), or it ended with exit status 0 before. The watch goes by the clock and lets events through.
// status gets the exit status of a program that failed.
bool WatchStartedChild(qint64 pid, int watchMs = kStartWatchMs, int* status = nullptr);

// Opens a local file with the program the desktop associates with its type, through the desktop's opener
// ("xdg-open", started directly, never through a shell), judged by the opener's exit status: false, with the
// reason, when it could not be started or ended with an error (no program is associated with the type, or the
// program failed at once).
bool OpenWithAssociatedProgram(const QString& path, QString* error = nullptr);

// What the user is told when OpenWithAssociatedProgram fails: no program is associated with the file's type.
QString NoAssociatedProgramMessage(const QString& path);

} // namespace KestrelApp::Platform
