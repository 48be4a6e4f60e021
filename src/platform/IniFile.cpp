#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/IniText.h"

#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStringList>

namespace KestrelApp::Platform {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// A key of the file: letters, digits and "_-." as they are, "/" as "\", anything else percent-coded.
void escapeKey(const QString& key, QByteArray& out)
{
    for (const QChar qch : key) {
        uint ch = qch.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                   ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += HexDigits[ch / 16];
            out += HexDigits[ch % 16];
        } else {
            out += "%U";
            char code[4];
            for (int i = 3; i >= 0; --i) {
                code[i] = HexDigits[ch % 16];
                ch >>= 4;
            }
            out.append(code, 4);
        }
    }
}

bool isHexDigit(uint ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// A value as text: quoted when it holds ";", "," or "=" or starts or ends with a blank; backslashes, quotes and
// control characters escaped; the rest as UTF-8. A leading "@" is doubled, as it would start a typed value.
void escapeValue(const QString& value, QByteArray& out)
{
    const QString text = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    QByteArray body;
    bool quotes = false;
    bool escapeNextIfDigit = false;
    for (const QChar qch : text) {
        const uint ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            quotes = true;
        if (escapeNextIfDigit && isHexDigit(ch)) {
            body += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            body += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            body += "\\a";
            break;
        case '\b':
            body += "\\b";
            break;
        case '\f':
            body += "\\f";
            break;
        case '\n':
            body += "\\n";
            break;
        case '\r':
            body += "\\r";
            break;
        case '\t':
            body += "\\t";
            break;
        case '\v':
            body += "\\v";
            break;
        case '"':
        case '\\':
            body += '\\';
            body += char(ch);
            break;
        default:
            if (ch <= 0x1F) {
                body += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else {
                body += QString(qch).toUtf8();
            }
        }
    }
    if (quotes || body.startsWith(' ') || body.endsWith(' '))
        out += '"' + body + '"';
    else
        out += body;
}

QString textForm(const QVariant& value)
{
    // An unquoted comma in a hand-edited file makes QSettings read a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

IniRead readIniFile(const QString& path, QList<IniEntry>* entries)
{
    entries->clear();
    const QFileInfo info(path);
    if (!info.exists())
        return IniRead::Missing;
    if (!info.isReadable())
        return IniRead::AccessDenied;
    // A value QSettings would build from binary data is never handed to it (see iniHoldsOnlyText).
    if (!iniHoldsOnlyText(path))
        return IniRead::FormatError;
    // Only read: nothing is set on this object, so it never writes the file.
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError)
        return IniRead::AccessDenied;
    if (settings.status() == QSettings::FormatError)
        return IniRead::FormatError;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        entries->append({key, textForm(settings.value(key))});
    return IniRead::Ok;
}

QByteArray serializeIni(const QList<IniEntry>& entries)
{
    // Sections in order of their first key, the general one first, as QSettings writes them.
    QStringList sections;
    QMap<QString, QList<IniEntry>> bySection;
    for (const IniEntry& entry : entries) {
        const qsizetype slash = entry.first.indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : entry.first.left(slash);
        const QString key = slash < 0 ? entry.first : entry.first.mid(slash + 1);
        if (!bySection.contains(section))
            sections.append(section);
        bySection[section].append({key, entry.second});
    }
    if (sections.removeAll(QString()) > 0)
        sections.prepend(QString());
    QByteArray out;
    for (const QString& section : sections) {
        if (!out.isEmpty())
            out += '\n';
        out += '[';
        if (section.isEmpty()) {
            out += "General";
        } else {
            // A section of that name would be the general one.
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                out += '%';
            escapeKey(section, out);
        }
        out += "]\n";
        for (const IniEntry& entry : bySection.value(section)) {
            escapeKey(entry.first, out);
            out += '=';
            escapeValue(entry.second, out);
            out += '\n';
        }
    }
    return out;
}

bool writeIniFile(const QString& path, const QList<IniEntry>& entries, mode_t mode, QString* error)
{
    return replaceFileAtomically(path, serializeIni(entries), mode, error);
}

} // namespace KestrelApp::Platform
