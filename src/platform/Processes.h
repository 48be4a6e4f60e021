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

} // namespace KestrelApp::Platform
