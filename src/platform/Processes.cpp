#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace KestrelApp::Platform {

namespace {

// The kernel keeps 15 bytes of a program's name.
constexpr int kCommLength = 15;

QByteArray commOf(const QString& procEntry)
{
    QFile file(procEntry + QStringLiteral("/comm"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray comm = file.readAll();
    if (comm.endsWith('\n'))
        comm.chop(1);
    return comm;
}

// An ended process its parent has not collected yet still has an entry; it no longer runs.
bool isZombie(const QString& procEntry)
{
    QFile file(procEntry + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = file.readAll();
    // "<pid> (<name>) <state> ...": the name may hold anything, so the state follows the last ")".
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || close + 2 >= stat.size() || stat.at(close + 2) == 'Z' || stat.at(close + 2) == 'X';
}

bool ownedByUs(const QString& procEntry)
{
    struct stat info;
    return ::stat(QFile::encodeName(procEntry).constData(), &info) == 0 && info.st_uid == ::getuid();
}

} // namespace

QList<qint64> findProcesses(const QString& name, const ProcessQuery& query)
{
    QList<qint64> pids;
    const QByteArray wanted = QFile::encodeName(name).left(kCommLength);
    if (wanted.isEmpty())
        return pids;
    const qint64 self = static_cast<qint64>(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || (query.excludeSelf && pid == self))
            continue;
        const QString procEntry = QStringLiteral("/proc/") + entry;
        // A process may end between the listing and the reading: then it simply does not count.
        if (commOf(procEntry) != wanted)
            continue;
        if ((query.ownUserOnly && !ownedByUs(procEntry)) || isZombie(procEntry))
            continue;
        pids.append(pid);
    }
    return pids;
}

int countProcesses(const QString& name, const ProcessQuery& query)
{
    return static_cast<int>(findProcesses(name, query).size());
}

bool isProcessRunning(const QString& name, const ProcessQuery& query)
{
    return !findProcesses(name, query).isEmpty();
}

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDir, qint64* pid)
{
    if (program.isEmpty())
        return false;
    qint64 started = 0;
    if (!QProcess::startDetached(program, arguments, workingDir, &started))
        return false;
    if (pid)
        *pid = started;
    return true;
}

} // namespace KestrelApp::Platform
