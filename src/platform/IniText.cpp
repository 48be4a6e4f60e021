#include "platform/IniText.h"

#include <QFile>

namespace KestrelApp::Platform {

namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool iniHoldsOnlyText(const QByteArray& contents)
{
    // The text as the reader would see the values in it, more loosely than it does so that whatever it could take
    // for the start of a value is found here too: every quote, space and tab dropped (it skips the spaces after a
    // quote), every escape replaced by the character it stands for (hexadecimal and octal ones of any length),
    // unknown escapes and escaped line ends dropped. Characters outside ASCII cannot spell the marker.
    static const QByteArray marker = QByteArrayLiteral("@Variant(");
    static const char simpleEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                            {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                            {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const auto asChar = [](unsigned value) { return value < 0x80 ? char(value) : '?'; };
    QByteArray seen;
    seen.reserve(contents.size());
    for (qsizetype i = 0; i < contents.size(); ++i) {
        const char c = contents[i];
        if (c == '"' || c == ' ' || c == '\t')
            continue;
        if (c != '\\') {
            seen += c;
            continue;
        }
        if (++i >= contents.size())
            break;
        const char next = contents[i];
        bool simple = false;
        for (const auto& escape : simpleEscapes) {
            if (next == escape[0]) {
                seen += escape[1];
                simple = true;
                break;
            }
        }
        if (simple)
            continue;
        if (next == 'x' || isOctal(next)) {
            const bool hex = next == 'x';
            unsigned value = hex ? 0 : unsigned(next - '0');
            const qsizetype first = i + 1;
            while (i + 1 < contents.size() && (hex ? hexValue(contents[i + 1]) >= 0 : isOctal(contents[i + 1]))) {
                const unsigned digit = hex ? unsigned(hexValue(contents[++i])) : unsigned(contents[++i] - '0');
                value = ((value << (hex ? 4 : 3)) | digit) & 0xFFFFu;
            }
            if (!hex || i >= first)
                seen += asChar(value);
        } else if ((next == '\n' || next == '\r') && i + 1 < contents.size() &&
                   (contents[i + 1] == '\n' || contents[i + 1] == '\r') && contents[i + 1] != next) {
            ++i;
        }
    }
    // A doubled "@" starts a plain text ("@@Variant(" reads as the text "@Variant("), so a marker right after
    // another "@" cannot begin a value.
    for (qsizetype at = seen.indexOf(marker); at >= 0; at = seen.indexOf(marker, at + 1)) {
        if (at == 0 || seen[at - 1] != '@')
            return false;
    }
    return true;
}

bool iniHoldsOnlyText(const QString& path)
{
    QFile file(path);
    // A file that cannot be read is the reader's to report.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return iniHoldsOnlyText(file.readAll());
}

} // namespace KestrelApp::Platform
