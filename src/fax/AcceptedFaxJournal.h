#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace KestrelApp {

// Faxes the service accepted whose file could not then be put where an accepted fax goes (a forwarded fax marked
// read, a sent fax moved into the send folder), kept per account so that no later pass sends them again. A file
// is known by its path, size and last change, so another fax that comes to bear the same name is not taken for
// it. The journal stays small: an entry goes once its file is in place or gone.
class AcceptedFaxJournal
{
public:
    enum class Kind { Forward, Upload };

    explicit AcceptedFaxJournal(QString path) : m_path(std::move(path)) {}
    // The journal of an account, beside its settings file.
    static QString PathFor(const QString& telNo);

    // Whether the file, as it lies now, was accepted before.
    bool Contains(Kind kind, const QString& filePath) const;
    // Records the file as it lies now; the journal is replaced atomically. False with the reason when it cannot
    // be written.
    bool Add(Kind kind, const QString& filePath, QString& error) const;
    // Forgets the file, and every entry whose file is no longer as recorded.
    bool Remove(Kind kind, const QString& filePath, QString& error) const;

private:
    struct Entry
    {
        Kind kind = Kind::Forward;
        QString path;
        qint64 size = 0;
        qint64 modified = 0;
    };

    static bool Describe(Kind kind, const QString& filePath, Entry& entry);
    static bool StillAsRecorded(const Entry& entry);
    std::vector<Entry> Load() const;
    bool Save(Kind kind, const QString& filePath, bool add, QString& error) const;

    QString m_path;
};

} // namespace KestrelApp
