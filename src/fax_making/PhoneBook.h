#pragma once

#include "platform/FaxMakingCom.h"

#include <QList>
#include <QString>

namespace KestrelApp::FaxMaking {

// The account's phone book (電話帳): names and fax numbers, kept as a vCard 4.0 file in the account's folder and
// replaced as a whole through the atomic writer, so a failed save leaves the earlier book byte for byte.
class PhoneBook
{
public:
    using Entry = Platform::FaxContact;

    explicit PhoneBook(const QString& accountFolder);

    // False with the reason when the file exists but cannot be read; a missing file is an empty book.
    bool load(QString* error);
    bool save(QString* error) const;

    const QList<Entry>& entries() const { return m_entries; }
    void setEntries(QList<Entry> entries) { m_entries = std::move(entries); }
    // Adds the entry, or renames the entry of that number.
    void put(const Entry& entry);

    QString path() const;
    static inline const QString FileName = QStringLiteral("phonebook.vcf");

    // vCard text (3.0 or 4.0, as address books export) to entries: each card's formatted name and its first fax
    // number, else its first telephone number. Cards without a number are skipped.
    static QList<Entry> fromVCard(const QByteArray& text);
    static QByteArray toVCard(const QList<Entry>& entries);
    // CSV with a header row: the columns whose heading names a name and a fax or telephone number.
    static QList<Entry> fromCsv(const QByteArray& text);

    // The sender's name on cover pages, set once per account (a file of its own beside the book).
    static QString senderName(const QString& accountFolder);
    static bool setSenderName(const QString& accountFolder, const QString& name, QString* error);

    // A phone book file is small; a larger one is no phone book.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

private:
    QString m_folder;
    QList<Entry> m_entries;
};

} // namespace KestrelApp::FaxMaking
