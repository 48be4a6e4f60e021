#include "platform/Processes.h"

#include <QFile>
#include <QProcess>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestrelApp::Platform {

namespace {

// The kernel keeps 15 bytes of a program's name.
constexpr int kCommLength = 15;

// Read with plain system calls: the list is read for every process of the machine, at every start among others.
QByteArray commOf(const QString& procEntry)
{
    const int fd = ::open(QFile::encodeName(procEntry + QStringLiteral("/comm")).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[64];
    const ssize_t size = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (size <= 0)
        return {};
    QByteArray comm(buffer, size);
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

// The names in /proc, unsorted and without a stat of each as a directory listing would make: only the numeric
// ones (processes) are looked at.
QStringList processEntries()
{
    QStringList entries;
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9')
            entries.append(QString::fromLatin1(entry->d_name));
    }
    ::closedir(dir);
    return entries;
}

} // namespace

QList<qint64> findProcesses(const QString& name, const ProcessQuery& query)
{
    QList<qint64> pids;
    const QByteArray wanted = QFile::encodeName(name).left(kCommLength);
    if (wanted.isEmpty())
        return pids;
    const qint64 self = static_cast<qint64>(::getpid());
    for (const QString& entry : processEntries()) {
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
