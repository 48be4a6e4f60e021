/*
 * Makes a throwaway system user and group with the system's own tools, and removes them when the
 * object goes. The constructor fills in the ids last, after each earlier step has worked, and
 * share() and own() refuse while they are unset. A step that fails leaves its reason and keeps
 * only the names of what was made, which is what the destructor goes by.
 */
#include "support/CoWorker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TesselaTest {

namespace {

// The user and group tools refuse while another process holds the databases' lock (parallel tests do this too):
// tried again until the deadline.
bool runTool(const QString& program, const QStringList& arguments, QString* output)
{
    // Looked at only after a refused try, so the tool runs at least once.
    const QDeadlineTimer deadline(30000);
    for (;;) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(30000)) {
            *output = program + QStringLiteral(" did not finish");
            return false;
        }
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        // Exit code 10 of useradd/groupadd/userdel: the database could not be locked.
        const bool locked = process.exitCode() == 10 || output->contains(QStringLiteral("lock"));
        if (!locked || deadline.hasExpired())
            return false;
    }
}

} // namespace

CoWorker::CoWorker()
{
    if (::geteuid() != 0) {
        m_skip = QStringLiteral("a second local user can only be made as root");
        return;
    }
    // The process id keeps test processes running side by side from asking for the same names.
    const QString suffix = QString::number(::getpid());
    m_group = QStringLiteral("tsshare") + suffix;
    m_user = QStringLiteral("tscowork") + suffix;
    QString output;
    if (!runTool(QStringLiteral("groupadd"), {m_group}, &output)) {
        m_skip = QStringLiteral("groupadd: ") + output;
        // Without a name the destructor runs no groupdel: groupadd also fails when the group
        // already exists, and that one is not ours.
        m_group.clear();
        return;
    }
    if (!runTool(QStringLiteral("useradd"),
                 {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), m_group, QStringLiteral("-s"),
                  QStringLiteral("/usr/sbin/nologin"), m_user},
                 &output)) {
        m_skip = QStringLiteral("useradd: ") + output;
        // m_group stays set, so the destructor still removes the group made above.
        m_user.clear();
        return;
    }
    const struct passwd* user = ::getpwnam(QFile::encodeName(m_user).constData());
    const struct group* group = ::getgrnam(QFile::encodeName(m_group).constData());
    if (!user || !group) {
        m_skip = QStringLiteral("the new user cannot be found");
        return;
    }
    m_uid = user->pw_uid;
    m_gid = group->gr_gid;
}

CoWorker::~CoWorker()
{
    QString output;
    // The user goes first, as groupdel refuses a group that is still some user's primary group.
    if (!m_user.isEmpty())
        runTool(QStringLiteral("userdel"), {m_user}, &output);
    if (!m_group.isEmpty())
        runTool(QStringLiteral("groupdel"), {m_group}, &output);
}

bool CoWorker::share(const QString& path) const
{
    const QByteArray name = QFile::encodeName(path);
    // The set-group-ID bit makes entries created in the folder take the shared group.
    return available() && ::chown(name.constData(), ::getuid(), m_gid) == 0 && ::chmod(name.constData(), 02770) == 0;
}

bool CoWorker::own(const QString& path) const
{
    return available() && ::lchown(QFile::encodeName(path).constData(), m_uid, m_gid) == 0;
}

} // namespace TesselaTest
