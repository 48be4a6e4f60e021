#pragma once

#include <QString>

#include <sys/types.h>

namespace TesselaTest {

// A second local user in a group shared with the user running the test: the co-worker who can write the shared
// folders. Made in the user and group databases when the test runs as root (as CI does) and removed afterwards;
// otherwise unavailable, with the reason in skipReason().
class CoWorker
{
public:
    CoWorker();
    ~CoWorker();
    CoWorker(const CoWorker&) = delete;
    CoWorker& operator=(const CoWorker&) = delete;

    bool available() const { return m_uid != uid_t(-1); }
    QString skipReason() const { return m_skip; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Makes path (a folder) one the co-worker may write: the shared group's, 2770.
    bool share(const QString& path) const;
    // Hands the entry at path (a link is not followed) to the co-worker, as if they had made it.
    bool own(const QString& path) const;

private:
    QString m_user;
    QString m_group;
    uid_t m_uid = uid_t(-1);
    gid_t m_gid = gid_t(-1);
    QString m_skip;
};

} // namespace TesselaTest
