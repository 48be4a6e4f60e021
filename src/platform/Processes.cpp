#include "platform/Processes.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// The children left to run alone, collected by a timer when they end.
constexpr int kCollectIntervalMs = 5000;
QList<pid_t> g_released;
QTimer* g_collector = nullptr;

void collectReleased()
{
    for (qsizetype i = g_released.size() - 1; i >= 0; --i) {
        const pid_t done = ::waitpid(g_released[i], nullptr, WNOHANG);
        if (done == g_released[i] || (done < 0 && errno == ECHILD))
            g_released.removeAt(i);
    }
    if (g_released.isEmpty() && g_collector)
        g_collector->stop();
}

// Spawn attributes released on every path.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

qint64 startChild(const QStringList& command, QString* error)
{
    collectReleased();
    if (command.isEmpty() || command.first().isEmpty()) {
        if (error)
            *error = QStringLiteral("no program");
        return -1;
    }
    QList<QByteArray> encoded;
    for (const QString& arg : command)
        encoded.append(QFile::encodeName(arg));
    QList<char*> argv;
    for (QByteArray& arg : encoded)
        argv.append(arg.data());
    argv.append(nullptr);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Our blocked and ignored signals are not the program's; its own session keeps it out of our terminal's.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&setup.attributes, flags);

    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv.first(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (failed != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failed));
        return -1;
    }
    return pid;
}

ChildState childState(qint64 pid, int* status)
{
    int raw = 0;
    const pid_t done = ::waitpid(static_cast<pid_t>(pid), &raw, WNOHANG);
    if (done == 0)
        return ChildState::Running;
    if (done < 0) {
        // Not ours (any longer): nothing to tell of how it ended.
        if (status)
            *status = -1;
        return ChildState::Failed;
    }
    const int code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    if (status)
        *status = code;
    return WIFEXITED(raw) && code == 0 ? ChildState::Ended : ChildState::Failed;
}

void releaseChild(qint64 pid)
{
    g_released.append(static_cast<pid_t>(pid));
    if (!g_collector && QCoreApplication::instance()) {
        g_collector = new QTimer(QCoreApplication::instance());
        g_collector->setInterval(kCollectIntervalMs);
        QObject::connect(g_collector, &QTimer::timeout, &collectReleased);
        QObject::connect(g_collector, &QObject::destroyed, [] { g_collector = nullptr; });
    }
    if (g_collector)
        g_collector->start();
}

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
