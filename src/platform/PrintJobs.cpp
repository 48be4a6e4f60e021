/*
 * Keeps each print job as a PDF and a title file of the same stem, and moves the pair between the
 * waiting folder and its subfolder "offered". The folder from openFolder is what the other
 * functions work on: take moves waiting jobs into "offered", letGo deletes them there, and
 * restoreOffered moves what is left back. The folder a file lies in is the only record of the
 * job's state, so it survives a restart. Jobs left over from an earlier run reach take again once
 * restoreOffered has run.
 */
#include "platform/PrintJobs.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace KestrelApp::Platform::PrintJobs {

namespace {

const QString kOffered = QStringLiteral("offered");

// The name must end in ".pdf", which both callers check first: "20240102030405-00000012.pdf" gives
// "20240102030405-00000012.title".
QString titleFile(const QString& pdf)
{
    return pdf.chopped(4) + QStringLiteral(".title");
}

QString readTitle(const OpenedFolder& folder, const QString& name)
{
    // A link in the place of the title file is not followed: the open fails and the title is
    // empty, as for a missing file.
    const int fd = ::openat(folder.fd(), QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes(static_cast<int>(MaxTitleBytes), Qt::Uninitialized);
    const ssize_t got = ::read(fd, bytes.data(), static_cast<size_t>(bytes.size()));
    ::close(fd);
    return got > 0 ? QString::fromUtf8(bytes.left(got)).trimmed() : QString();
}

} // namespace

OpenedFolder openFolder(const QString& home, QString* error)
{
    OpenedFolder folder = OpenedFolder::open(home, error);
    for (const char* step : {".local", "share", "tessela"}) {
        if (!folder.isOpen())
            return folder;
        folder = folder.ownChild(QLatin1String(step), true, error);
    }
    return folder.isOpen() ? folder.privateChild(QStringLiteral("print-jobs"), error) : std::move(folder);
}

QString jobName(qint64 printedMsecs, int job)
{
    // Fixed widths make text order the same as number order: job 42 becomes 00000042 and sorts
    // before 00000107 of the same second.
    return QStringLiteral("%1-%2")
        .arg(QDateTime::fromMSecsSinceEpoch(printedMsecs).toString(QStringLiteral("yyyyMMddHHmmss")))
        .arg(job, 8, 10, QLatin1Char('0'));
}

QString titleForName(const QString& title)
{
    // Characters are replaced one for one, so the cut at 60 still holds afterwards. " ..a/b "
    // becomes " ..a_b ", is trimmed to "..a_b" and then loses its leading dots: "a_b".
    QString name;
    for (const QChar c : title.left(60)) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            QStringLiteral("/\\:*?\"<>|").contains(c))
            name.append(QLatin1Char('_'));
        else
            name.append(c);
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name;
}

QList<Job> take(const OpenedFolder& folder)
{
    QList<Job> jobs;
    QString error;
    const OpenedFolder offered = folder.privateChild(kOffered, &error);
    if (!offered.isOpen())
        return jobs;
    QStringList names = folder.regularFiles();
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".pdf")) || name.startsWith(QLatin1Char('.')))
            continue;
        const QString title = titleFile(name);
        const QString text = readTitle(folder, title);
        // The PDF goes first: when it cannot be moved, its title stays beside it and the pair
        // waits on together.
        if (!folder.moveFile(name, offered, name, &error))
            continue;
        // Kept with the job, should it wait again; without it the job is still whole.
        if (!folder.moveFileReplacing(title, offered, title, nullptr))
            folder.removeFile(title, nullptr);
        jobs.append({offered.filePath(name), text});
    }
    return jobs;
}

void letGo(const OpenedFolder& folder, const QStringList& paths)
{
    QString error;
    const OpenedFolder offered = folder.privateChild(kOffered, &error);
    if (!offered.isOpen())
        return;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        // Only what take gave: a job of the folder, by the very path.
        if (!name.endsWith(QLatin1String(".pdf")) || offered.filePath(name) != path)
            continue;
        offered.removeFile(name, nullptr);
        offered.removeFile(titleFile(name), nullptr);
    }
}

void restoreOffered(const OpenedFolder& folder)
{
    QString error;
    const OpenedFolder offered = folder.privateChild(kOffered, &error);
    if (!offered.isOpen())
        return;
    // The title files are regular files as well, so they come back along with their PDFs.
    for (const QString& name : offered.regularFiles()) {
        // A name taken meanwhile cannot be: names carry the job's number. Should it be, the job stays offered and
        // is tried again at the next start.
        offered.moveFile(name, folder, name, nullptr);
    }
}

} // namespace KestrelApp::Platform::PrintJobs
