/*
 * Remembers, per account, which fax files were accepted for forwarding or upload, in a small text
 * file with one line per fax. An entry is tied to the file's path, size and time of last change,
 * so a file altered later no longer matches. Nothing is cached: Contains reads the journal afresh,
 * and Add and Remove both go through Save, which loads, prunes and rewrites it whole.
 */
#include "fax/AcceptedFaxJournal.h"

#include "foundation/XmlPaths.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace KestrelApp {

namespace {

// Far beyond any real journal: a file grown past it is not this program's and is not read into memory.
constexpr qint64 kMaxJournalBytes = 1024 * 1024;

// Save writes these words and Load compares against them; with a word changed, lines already on
// disk would be skipped.
QByteArray kindTag(AcceptedFaxJournal::Kind kind)
{
    return kind == AcceptedFaxJournal::Kind::Forward ? QByteArrayLiteral("forward") : QByteArrayLiteral("upload");
}

} // namespace

// The last four characters are cut unseen, so the settings path must end in ".xml": "a/123.xml"
// becomes "a/123.accepted".
QString AcceptedFaxJournal::PathFor(const QString& telNo)
{
    QString path = XmlPaths::accountSettingsFile(telNo);
    path.chop(QStringLiteral(".xml").size());
    return path + QStringLiteral(".accepted");
}

// A missing path or a directory gives false and leaves entry untouched.
bool AcceptedFaxJournal::Describe(Kind kind, const QString& filePath, Entry& entry)
{
    const QFileInfo file(filePath);
    if (!file.isFile())
        return false;
    entry.kind = kind;
    entry.path = file.absoluteFilePath();
    entry.size = file.size();
    entry.modified = file.lastModified().toMSecsSinceEpoch();
    return true;
}

bool AcceptedFaxJournal::StillAsRecorded(const Entry& entry)
{
    Entry now;
    return Describe(entry.kind, entry.path, now) && now.size == entry.size && now.modified == entry.modified;
}

std::vector<AcceptedFaxJournal::Entry> AcceptedFaxJournal::Load() const
{
    std::vector<Entry> entries;
    QFile file(m_path);
    // A missing, unreadable or oversized journal counts as empty, not as an error.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJournalBytes)
        return entries;
    const QByteArray text = file.read(kMaxJournalBytes);
    for (const QByteArray& line : text.split('\n')) {
        // kind, size, last change in milliseconds, percent-encoded path
        const QList<QByteArray> fields = line.split(' ');
        // Blanks inside a path are stored as %20, so a valid line has exactly four fields. The
        // empty piece after the final newline is dropped here too.
        if (fields.size() != 4)
            continue;
        Entry entry;
        if (fields[0] == kindTag(Kind::Forward))
            entry.kind = Kind::Forward;
        else if (fields[0] == kindTag(Kind::Upload))
            entry.kind = Kind::Upload;
        else
            continue;
        bool sizeOk = false;
        bool modifiedOk = false;
        entry.size = fields[1].toLongLong(&sizeOk);
        entry.modified = fields[2].toLongLong(&modifiedOk);
        entry.path = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[3]));
        if (sizeOk && modifiedOk && !entry.path.isEmpty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

bool AcceptedFaxJournal::Contains(Kind kind, const QString& filePath) const
{
    Entry now;
    if (!Describe(kind, filePath, now))
        return false;
    const std::vector<Entry> entries = Load();
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.kind == now.kind && entry.path == now.path && entry.size == now.size &&
               entry.modified == now.modified;
    });
}

bool AcceptedFaxJournal::Add(Kind kind, const QString& filePath, QString& error) const
{
    return Save(kind, filePath, true, error);
}

bool AcceptedFaxJournal::Remove(Kind kind, const QString& filePath, QString& error) const
{
    return Save(kind, filePath, false, error);
}

bool AcceptedFaxJournal::Save(Kind kind, const QString& filePath, bool add, QString& error) const
{
    Entry added;
    if (add && !Describe(kind, filePath, added)) {
        error = filePath + QStringLiteral(": no such file to record");
        return false;
    }
    // Worked out without Describe, because Remove must also work for a file that is already gone.
    const QString path = QFileInfo(filePath).absoluteFilePath();
    std::vector<Entry> entries = Load();
    // Dropping the old entry first keeps one line per kind and path when a file is added again.
    // Entries of either kind whose file has vanished or changed go as well.
    std::erase_if(entries, [&](const Entry& entry) {
        return (entry.kind == kind && entry.path == path) || !StillAsRecorded(entry);
    });
    if (add)
        entries.push_back(added);

    QByteArray text;
    for (const Entry& entry : entries) {
        // Only "/" is exempted from the encoding; blanks and newlines in a name are encoded and
        // cannot break the line format.
        text += kindTag(entry.kind) + ' ' + QByteArray::number(entry.size) + ' ' + QByteArray::number(entry.modified) +
                ' ' + entry.path.toUtf8().toPercentEncoding("/") + '\n';
    }
    // The user's alone, like the settings: it names the user's faxes.
    return Platform::replaceFileAtomically(m_path, text, 0600, &error);
}

} // namespace KestrelApp
