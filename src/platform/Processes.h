#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace KestrelApp::Platform {

// Which processes to count when looking for a program by name.
struct ProcessQuery
{
    // Leave out the calling process itself.
    bool excludeSelf = false;
    // Only processes of this user: the programs we talk to run in the user's own session, and window
    // messages reach only endpoints of the same user.
    bool ownUserOnly = true;
};

// The ids of the running processes whose name (as /proc/<pid>/comm gives it: the program file's name, at
// most 15 bytes) is the given one. A longer name is compared by its first 15 bytes, as the kernel keeps it.
QList<qint64> findProcesses(const QString& name, const ProcessQuery& query = {});
int countProcesses(const QString& name, const ProcessQuery& query = {});
bool isProcessRunning(const QString& name, const ProcessQuery& query = {});

// Starts a program on its own, not as our child: it outlives us. The process id goes to *pid when given.
// False when it cannot be started.
bool startDetached(const QString& program, const QStringList& arguments = {}, const QString& workingDir = {},
                   qint64* pid = nullptr);

// A program started as our child, so that an early end and how it ended can be seen, yet in a session of its own
// and never ended with us: a browser. The first element of the command is the program (looked up on PATH when it
// holds no "/"), started directly, never through a shell, with its standard input from /dev/null. Its process id,
// or -1 with the reason in *error.
qint64 startChild(const QStringList& command, QString* error = nullptr);

enum class ChildState {
    Running,
    // Ended with exit code 0.
    Ended,
    // Ended with another exit code or by a signal.
    Failed,
};
// A child's state now; one that ended is collected, and *status gets its exit code (or minus the signal).
ChildState childState(qint64 pid, int* status = nullptr);
// Leaves a running child to go on alone: it is collected whenever it ends, so it never lingers as a zombie.
void releaseChild(qint64 pid);

} // namespace KestrelApp::Platform
