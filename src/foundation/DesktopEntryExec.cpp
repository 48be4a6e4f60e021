/*
 * Turns a desktop entry into an argument list in two passes of unescaping. Read takes three keys
 * from the file and undoes the escapes of the file format; Command then has Split undo the quoting
 * of the Exec line and replaces field codes argument by argument. Because splitting comes before
 * replacing, a space or quote in an address, name or path cannot create further arguments.
 * Problems are reported through empty results or false, without any error text.
 */
#include "foundation/DesktopEntryExec.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace KestrelApp {

namespace {

// What a desktop file may hold is small; a larger one is not read past this.
constexpr qint64 kMaxDesktopFileBytes = 1 << 20;

bool isForwardingMarker(const QString& arg)
{
    return arg == QLatin1String("@@") || arg == QLatin1String("@@u") || arg == QLatin1String("@@f");
}

} // namespace

QString DesktopEntryExec::UnescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as it stands.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case u's':
            out += QLatin1Char(' ');
            break;
        case u'n':
            out += QLatin1Char('\n');
            break;
        case u't':
            out += QLatin1Char('\t');
            break;
        case u'r':
            out += QLatin1Char('\r');
            break;
        case u'\\':
            out += QLatin1Char('\\');
            break;
        // An unknown pair keeps its backslash because Split still needs it: \" passes through here
        // unchanged and becomes a plain quote there. A literal backslash inside Exec quotes takes
        // four in the file: this pass makes two of them, Split one.
        default:
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

DesktopEntryExec DesktopEntryExec::Read(const QString& path)
{
    DesktopEntryExec entry;
    entry.file = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entry;
    bool inEntry = false;
    bool haveExec = false;
    bool haveName = false;
    bool haveIcon = false;
    while (!file.atEnd() && file.pos() < kMaxDesktopFileBytes) {
        const QString line = QString::fromUtf8(file.readLine(kMaxDesktopFileBytes)).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Another group's header switches reading off, so the Exec of a group such as
            // "[Desktop Action new]" is not taken for the main one.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines with an empty key (0).
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Trimming comes before unescaping, so a leading or trailing space written as \s survives.
        const QString value = UnescapeValue(line.mid(equals + 1).trimmed());
        // The first of a key counts; localised keys ("Name[ja]") are other keys.
        if (key == QLatin1String("Exec") && !haveExec) {
            entry.exec = value;
            haveExec = true;
        } else if (key == QLatin1String("Name") && !haveName) {
            entry.name = value;
            haveName = true;
        } else if (key == QLatin1String("Icon") && !haveIcon) {
            entry.icon = value;
            haveIcon = true;
        }
    }
    return entry;
}

// A small state machine over the characters. When it returns false, args and quoted still hold the
// arguments finished before the open quote, so the result must be checked before they are used.
bool DesktopEntryExec::Split(const QString& exec, QStringList& args, QList<bool>* quoted)
{
    args.clear();
    if (quoted)
        quoted->clear();
    QString current;
    // Kept apart from current being empty: "" in quotes is an empty argument, while a run of
    // spaces gives none.
    bool inArg = false;
    bool inQuotes = false;
    bool wasQuoted = false;
    // Appends to both lists together, so quoted[i] belongs to args[i].
    const auto finish = [&] {
        if (inArg) {
            args += current;
            if (quoted)
                quoted->append(wasQuoted);
        }
        current.clear();
        inArg = false;
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A closing quote does not end the argument; only a space or the end of the line
                // does. a"b c"d is the single argument ab cd, marked as quoted.
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                // Only these four characters lose their backslash inside quotes; before any other
                // one, the backslash stays in the argument.
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            inArg = true;
            wasQuoted = true;
        } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            current += exec[++i];
            inArg = true;
        } else if (c.isSpace()) {
            finish();
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inQuotes)
        return false;
    finish();
    return true;
}

QStringList DesktopEntryExec::Command(const QString& address) const
{
    QStringList args;
    QList<bool> quoted;
    // An empty first argument, as from a line starting with "", names no program.
    if (!Split(exec, args, &quoted) || args.isEmpty() || args.first().isEmpty())
        return {};
    const bool forwarding = args.contains(QStringLiteral("--file-forwarding"));
    const bool local = QDir::isAbsolutePath(address);
    const QString url = local ? QUrl::fromLocalFile(address).toString(QUrl::FullyEncoded) : address;

    QStringList command;
    bool addressGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // One quoted part is enough to keep the whole argument as it is: --url="%u" passes on a
        // literal %u, and the address then goes to the end of the command.
        if (quoted[i]) {
            command += arg;
            continue;
        }
        if (isForwardingMarker(arg)) {
            if (forwarding)
                command += arg;
            continue;
        }
        // Replaced only as an argument of its own, since it yields two arguments. Within a longer
        // argument %i is dropped like an unknown code.
        if (arg == QLatin1String("%i")) {
            if (!icon.isEmpty())
                command += QStringList{QStringLiteral("--icon"), icon};
            continue;
        }
        QString expanded;
        for (qsizetype j = 0; j < arg.size(); ++j) {
            if (arg[j] != QLatin1Char('%') || j + 1 >= arg.size()) {
                expanded += arg[j];
                continue;
            }
            switch (arg[++j].unicode()) {
            case u'u':
            case u'U':
                expanded += url;
                addressGiven = true;
                break;
            case u'f':
            case u'F':
                expanded += address;
                addressGiven = true;
                break;
            case u'c':
                expanded += name;
                break;
            case u'k':
                expanded += file;
                break;
            case u'%':
                expanded += QLatin1Char('%');
                break;
            default:
                // Deprecated and unknown codes go.
                break;
            }
        }
        // An argument that was nothing but codes that gave nothing is left out, not passed empty.
        if (!expanded.isEmpty())
            command += expanded;
    }
    // The program must come through the replacement unchanged. With "%c --new" and an empty name
    // the first argument would vanish, and --new would be started as the program.
    if (command.isEmpty() || command.first() != args.first())
        return {};
    if (!addressGiven)
        command += address;
    return command;
}

} // namespace KestrelApp
