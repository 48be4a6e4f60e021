#include "fax/FolderSnapshot.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace KestrelApp {

namespace {

// The coarsest tick of the file systems a folder may live on (FAT stamps in two seconds).
constexpr qint64 kCoarseTickNs = 2'000'000'000;

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 realTimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace

FolderSnapshot::FolderSnapshot(WallClock clock) : m_clock(clock ? std::move(clock) : WallClock(realTimeNs)) {}

FolderSnapshot::Stamp FolderSnapshot::StampOf(const QString& folder)
{
    Stamp stamp;
    struct stat info
    {
    };
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return stamp;
    stamp.present = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.changedNs = nanoseconds(info.st_mtim);
    stamp.statusNs = nanoseconds(info.st_ctim);
    return stamp;
}

const QFileInfoList& FolderSnapshot::Files(const QString& folder, QDir::SortFlags sort)
{
    const Stamp now = StampOf(folder);
    if (m_trusted && folder == m_folder && sort == m_sort && now == m_stamp)
        return m_files;
    // The clock is read before the stamp is compared with it: a change after this moment stamps the folder
    // later than the listing started.
    const qint64 listedAt = m_clock();
    const Stamp before = StampOf(folder);
    m_folder = folder;
    m_sort = sort;
    m_stamp = before;
    m_files =
        before.present ? QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, sort) : QFileInfoList();
    ++m_listings;
    const qint64 newest = std::max(before.changedNs, before.statusNs);
    m_trusted = before.present && newest < listedAt - kCoarseTickNs;
    return m_files;
}

} // namespace KestrelApp
