#include "platform/PrintJobs.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace KestrelApp::Platform::PrintJobs {

namespace {

const QString kOffered = QStringLiteral("offered");

QString readTitle(const OpenedFolder& folder, const QString& name)
{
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
    return QStringLiteral("%1-%2")
        .arg(QDateTime::fromMSecsSinceEpoch(printedMsecs).toString(QStringLiteral("yyyyMMddHHmmss")))
        .arg(job, 8, 10, QLatin1Char('0'));
}

QString titleForName(const QString& title)
{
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
        const QString base = name.chopped(4);
        const QString title = readTitle(folder, base + QStringLiteral(".title"));
        if (!folder.moveFile(name, offered, name, &error))
            continue;
        folder.removeFile(base + QStringLiteral(".title"), nullptr);
        jobs.append({offered.filePath(name), title});
    }
    return jobs;
}

void forgetOffered(const OpenedFolder& folder)
{
    QString error;
    folder.removeChild(kOffered, &error);
}

} // namespace KestrelApp::Platform::PrintJobs
