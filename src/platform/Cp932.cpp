#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace KestrelApp::Platform {

namespace {

// A converter opened once per thread and direction: opening one costs far more than converting a short field,
// and the service's answers convert many short fields.
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Back in the initial state, as a freshly opened one is.
    iconv_t reset()
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    iconv_t m_cd;
};

// One conversion with iconv; where the input holds something the target cannot take, "?" is written and
// the offending input unit (one whole source character) is skipped.
QByteArray convert(Converter& converter, std::string_view input, int (*unitLength)(const char*, size_t))
{
    if (!converter.valid())
        return {};
    iconv_t cd = converter.reset();
    QByteArray out;
    out.reserve(static_cast<qsizetype>(input.size()) * 2 + 4);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[512];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: an unmappable or broken character.
        out.append('?');
        const size_t skip = static_cast<size_t>(unitLength(in, inLeft));
        in += skip;
        inLeft -= skip;
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
    return out;
}

int utf8UnitLength(const char* p, size_t left)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    size_t n = 1;
    if (lead >= 0xF0)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC0)
        n = 2;
    // Never run past the end, and never swallow a following ASCII byte of a broken sequence.
    size_t i = 1;
    while (i < n && i < left && (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80)
        ++i;
    return static_cast<int>(i);
}

// Strictly valid UTF-8: no overlong form, no surrogate, nothing above U+10FFFF, no sequence cut short.
bool isValidUtf8(const unsigned char* p, size_t size)
{
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (size - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The code page form of each character of the Basic Multilingual Plane, learnt from iconv the first time the
// character is met. The code page keeps no state between characters, so a text converts as its characters do one by
// one: this is iconv's result without its per-call cost.
class CharacterTable
{
public:
    // A double-byte form is its two bytes (lead byte first, 0x8100 and above); a single byte b is 0x100 | b.
    static constexpr quint16 Unknown = 0;

    quint16 entry(char32_t character, std::string_view utf8, Converter& converter)
    {
        if (!m_entries)
            m_entries = std::make_unique<quint16[]>(0x10000);
        quint16& entry = m_entries[character];
        if (entry == Unknown)
            entry = learn(convert(converter, utf8, utf8UnitLength));
        return entry;
    }

private:
    static quint16 learn(const QByteArray& bytes)
    {
        if (bytes.size() == 1)
            return static_cast<quint16>(0x100 | static_cast<unsigned char>(bytes[0]));
        if (bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) >= 0x81)
            return static_cast<quint16>((static_cast<unsigned char>(bytes[0]) << 8) |
                                        static_cast<unsigned char>(bytes[1]));
        return Unknown;
    }

    std::unique_ptr<quint16[]> m_entries;
};

int cp932UnitLength(const char* p, size_t left)
{
    return (isCp932LeadByte(static_cast<unsigned char>(p[0])) && left >= 2) ? 2 : 1;
}

} // namespace

bool isCp932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

QByteArray toCp932(const QString& text)
{
    if (text.isEmpty())
        return {};
    thread_local Converter converter("CP932", "UTF-8");
    const QByteArray utf8 = text.toUtf8();
    return convert(converter, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), utf8UnitLength);
}

QByteArray utf8ToCp932(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    // The code page holds ASCII as it is.
    if (isAscii(utf8))
        return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // Valid UTF-8 goes through QString unchanged but for a leading byte order mark, which QString drops; anything
    // else is first mended the way QString mends it.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF" ||
        !isValidUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()))
        return toCp932(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    thread_local Converter converter("CP932", "UTF-8");
    thread_local CharacterTable table;
    // No character takes more bytes in the code page than in UTF-8.
    QByteArray out(static_cast<qsizetype>(utf8.size()), Qt::Uninitialized);
    char* to = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    for (size_t i = 0; i < size;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            *to++ = static_cast<char>(lead);
            ++i;
            continue;
        }
        // Beyond the Basic Multilingual Plane the code page holds nothing; such rare texts go to iconv whole.
        if (lead >= 0xF0)
            return convert(converter, utf8, utf8UnitLength);
        const size_t length = lead >= 0xE0 ? 3 : 2;
        const char32_t character = length == 2
                                       ? ((lead & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu)
                                       : ((lead & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
        const quint16 entry = table.entry(character, utf8.substr(i, length), converter);
        if (entry == CharacterTable::Unknown)
            return convert(converter, utf8, utf8UnitLength);
        if (entry >= 0x8000)
            *to++ = static_cast<char>(entry >> 8);
        *to++ = static_cast<char>(entry & 0xFF);
        i += length;
    }
    out.truncate(to - out.constData());
    return out;
}

QString fromCp932(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    thread_local Converter converter("UTF-8", "CP932");
    return QString::fromUtf8(
        convert(converter, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), cp932UnitLength));
}

QByteArray cutCp932(const QByteArray& bytes, int maxBytes)
{
    const qsizetype length = cp932CutLength(bytes.constData(), bytes.size(), maxBytes);
    return length == bytes.size() ? bytes : bytes.left(length);
}

qsizetype cp932CutLength(const char* bytes, qsizetype size, int maxBytes)
{
    if (maxBytes <= 0)
        return 0;
    if (size <= maxBytes)
        return size;
    qsizetype i = 0;
    while (i < size) {
        const int len = isCp932LeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return i;
}

} // namespace KestrelApp::Platform
