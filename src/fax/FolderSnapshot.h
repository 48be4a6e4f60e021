#pragma once

#include <QDir>
#include <QFileInfoList>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace KestrelApp {

// The files of a folder that the polling pass looks at on every fax interval, listed again only when the folder
// has changed since: its device, inode, time of last change and status change tell. A listing is trusted only when
// the folder's times were older than the listing by more than a coarse file system's tick (two seconds), so that
// a change in the same tick as the listing, which leaves the folder's times as they were, is never missed: such a
// listing is used once and taken again the next time.
//
// The entries are the names and the kind of each file as listed; what a file holds or when it last changed may be
// older than the file. The folder's times come from this machine's clock, as they do for a local disk.
class FolderSnapshot
{
public:
    // Nanoseconds since the epoch on the clock the file system stamps with.
    using WallClock = std::function<qint64()>;

    explicit FolderSnapshot(WallClock clock = {});

    // The plain files of the folder (hidden and system ones too) in the given order; empty for a missing folder.
    const QFileInfoList& Files(const QString& folder, QDir::SortFlags sort);
    // How many times the folder was listed.
    int Listings() const { return m_listings; }

private:
    struct Stamp
    {
        bool present = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 changedNs = 0;
        qint64 statusNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const QString& folder);

    WallClock m_clock;
    QString m_folder;
    QDir::SortFlags m_sort = QDir::NoSort;
    Stamp m_stamp;
    bool m_trusted = false;
    QFileInfoList m_files;
    int m_listings = 0;
};

} // namespace KestrelApp
