/*
 * Keeps the account's fax contacts in memory and turns them into and out of vCard and CSV text.
 * load() fills the list through fromVCard() and save() writes it back through toVCard(), while
 * put() merges one contact into it. Both readers and the writer pass numbers through
 * cleanNumber(), so numbers from any source end in one form. The sender's name takes its own path,
 * straight between its file and the caller.
 */
#include "fax_making/PhoneBook.h"

#include "platform/OwnFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace KestrelApp::FaxMaking {

namespace {

// An escaped n or N becomes a line break and any other escaped character stands for itself: "A\,
// B" gives "A, B". A backslash at the very end has nothing to escape and is kept.
QString unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            out += (next == QLatin1Char('n') || next == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The reverse of unescape(): "A;B" becomes "A\;B", and a line break becomes a backslash and an n,
// so that a name stays on one line of the card. Carriage returns are dropped.
QString escape(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out;
}

// A number as the book keeps it: the digits, single hyphens between them and a leading plus only. Without a digit
// it is no number ("+" alone is none).
QString cleanNumber(const QString& value)
{
    // For example, "+81 (3) 1234--5678-" gives "+8131234-5678": blanks and brackets go, the second
    // hyphen does not follow a digit, and the last one is chopped at the end.
    QString out;
    bool digits = false;
    for (const QChar c : value) {
        // isDigit() also accepts the digits of other scripts, full-width ones among them; the
        // second test keeps ASCII digits only.
        if (c.isDigit() && c.unicode() < 128) {
            out += c;
            digits = true;
        } else if (c == QLatin1Char('-') && !out.isEmpty() && out.back().isDigit()) {
            out += c;
        } else if (c == QLatin1Char('+') && out.isEmpty()) {
            out += c;
        }
    }
    if (!digits)
        return {};
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}

// The ends of lines as files are written on every system, a lone carriage return too (older Mac exports): a return
// left inside a name would be dropped when the book is saved, and the name read back would differ.
const QRegularExpression& lineEnd()
{
    // The pair comes first in the pattern, or a return with its line feed would count as two line
    // ends.
    static const QRegularExpression end(QStringLiteral("\r\n|\r|\n"));
    return end;
}

// Commas inside quotes belong to the cell, and a doubled quote there is one quote: the line "A,
// B", 12-34 ,"a ""b""" gives the cells A, B then 12-34 then a "b".
QStringList splitCsvLine(const QString& line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                cell += line[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            cells.append(cell.trimmed());
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no comma after it, so it is added here. A line ending in a comma therefore
    // gets an empty last cell.
    cells.append(cell.trimmed());
    return cells;
}

} // namespace

PhoneBook::PhoneBook(const QString& accountFolder) : m_folder(accountFolder) {}

QString PhoneBook::path() const
{
    return QDir(m_folder).filePath(FileName);
}

bool PhoneBook::load(QString* error)
{
    m_entries.clear();
    if (!QFileInfo::exists(path()))
        return true;
    QByteArray bytes;
    if (!Platform::readOwnUnsharedFile(path(), MaxFileBytes, &bytes, error))
        return false;
    m_entries = fromVCard(bytes);
    return true;
}

bool PhoneBook::save(QString* error) const
{
    return Platform::replaceOwnFile(path(), toVCard(m_entries), error);
}

void PhoneBook::put(const Entry& entry)
{
    for (Entry& known : m_entries) {
        // Hyphens do not count in the comparison: "03-1234" and "031234" are one contact, which
        // takes the new name and keeps its number as first written. A leading plus does count.
        if (cleanNumber(known.number).remove(QLatin1Char('-')) == cleanNumber(entry.number).remove(QLatin1Char('-'))) {
            known.name = entry.name;
            return;
        }
    }
    m_entries.append(entry);
}

QString PhoneBook::senderName(const QString& accountFolder)
{
    const QString file = QDir(accountFolder).filePath(QStringLiteral("fax_sender.txt"));
    QByteArray bytes;
    // With an empty folder the path would be relative and lead into the working directory. No
    // folder, no file and an unreadable file all give an empty name, without a reason.
    if (accountFolder.isEmpty() || !QFileInfo::exists(file) ||
        !Platform::readOwnUnsharedFile(file, 4096, &bytes, nullptr))
        return {};
    return QString::fromUtf8(bytes).trimmed();
}

bool PhoneBook::setSenderName(const QString& accountFolder, const QString& name, QString* error)
{
    if (accountFolder.isEmpty())
        return false;
    return Platform::replaceOwnFile(QDir(accountFolder).filePath(QStringLiteral("fax_sender.txt")), name.toUtf8(),
                                    error);
}

QList<PhoneBook::Entry> PhoneBook::fromVCard(const QByteArray& text)
{
    // Lines folded by a leading blank are joined first.
    const QStringList raw = QString::fromUtf8(text).split(lineEnd());
    // A line folded as "FN:Long na" and " me" becomes "FN:Long name": the one leading blank marks
    // the fold and is dropped.
    QStringList lines;
    for (const QString& line : raw) {
        if ((line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) && !lines.isEmpty())
            lines.last() += line.mid(1);
        else
            lines.append(line);
    }
    QList<Entry> entries;
    QString name;
    QString fax;
    QString phone;
    bool inCard = false;
    for (const QString& line : lines) {
        // The first colon parts the head from the value, so the second one in
        // "TEL;TYPE=fax:tel:031234" stays in the value.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString head = line.left(colon).toUpper();
        const QString value = line.mid(colon + 1);
        // Parameters and a group prefix are cut off: "ITEM1.TEL;TYPE=FAX" gives "TEL".
        const QString property = head.section(QLatin1Char(';'), 0, 0).section(QLatin1Char('.'), -1);
        if (property == QLatin1String("BEGIN") &&
            value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            inCard = true;
            // Without this a card lacking a name or number would take over those of the card
            // before it.
            name.clear();
            fax.clear();
            phone.clear();
        } else if (property == QLatin1String("END") && inCard) {
            inCard = false;
            // Decided at the end of the card, so the fax number wins wherever it stood among the
            // telephone numbers.
            const QString number = cleanNumber(fax.isEmpty() ? phone : fax);
            if (!number.isEmpty())
                entries.append({number, name});
        } else if (inCard && property == QLatin1String("FN")) {
            name = unescape(value).trimmed();
        } else if (inCard && property == QLatin1String("TEL")) {
            QString number = unescape(value).trimmed();
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            // The first number of each kind is kept. A second fax number may land in phone, which
            // changes nothing because fax is set by then.
            if (head.contains(QLatin1String("FAX")) && fax.isEmpty())
                fax = number;
            else if (phone.isEmpty())
                phone = number;
        }
    }
    return entries;
}

QByteArray PhoneBook::toVCard(const QList<Entry>& entries)
{
    QString out;
    for (const Entry& entry : entries) {
        out += QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\n");
        out += QStringLiteral("FN:%1\r\n").arg(escape(entry.name));
        // The number needs no escaping, as cleanNumber() leaves only digits, hyphens and a plus.
        // fromVCard() strips the "tel:" again.
        out += QStringLiteral("TEL;VALUE=uri;TYPE=fax:tel:%1\r\n").arg(cleanNumber(entry.number));
        out += QStringLiteral("END:VCARD\r\n");
    }
    return out.toUtf8();
}

QList<PhoneBook::Entry> PhoneBook::fromCsv(const QByteArray& text)
{
    QString decoded = QString::fromUtf8(text);
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    const QStringList lines = decoded.split(lineEnd(), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    const QStringList header = splitCsvLine(lines.first());
    int nameColumn = -1;
    int faxColumn = -1;
    int phoneColumn = -1;
    // Headings are matched by a part of their text, and the first match wins: "Name,Phone,Fax"
    // gives columns 0, 1 and 2. A heading that speaks of both fax and telephone is taken as the
    // fax column first.
    for (int i = 0; i < header.size(); ++i) {
        const QString h = header[i].toLower();
        if (nameColumn < 0 && (h.contains(QLatin1String("name")) || h.contains(QStringLiteral("名前")) ||
                               h.contains(QStringLiteral("氏名")) || h.contains(QStringLiteral("宛先"))))
            nameColumn = i;
        if (faxColumn < 0 && h.contains(QLatin1String("fax")))
            faxColumn = i;
        else if (phoneColumn < 0 && (h.contains(QLatin1String("phone")) || h.contains(QLatin1String("tel")) ||
                                     h.contains(QStringLiteral("電話"))))
            phoneColumn = i;
    }
    // Chosen once for the whole file, not row by row: with a fax column present, a row whose fax
    // cell is empty is skipped.
    const int numberColumn = faxColumn >= 0 ? faxColumn : phoneColumn;
    if (numberColumn < 0)
        return {};
    QList<Entry> entries;
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QStringList cells = splitCsvLine(lines[l]);
        // A row may have fewer cells than the header, so both columns are checked against its
        // length.
        const QString number = numberColumn < cells.size() ? cleanNumber(cells[numberColumn]) : QString();
        if (number.isEmpty())
            continue;
        entries.append({number, nameColumn >= 0 && nameColumn < cells.size() ? cells[nameColumn] : QString()});
    }
    return entries;
}

} // namespace KestrelApp::FaxMaking
