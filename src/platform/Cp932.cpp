#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>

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
QByteArray convert(Converter& converter, const QByteArray& input, int (*unitLength)(const char*, size_t))
{
    if (!converter.valid())
        return {};
    iconv_t cd = converter.reset();
    QByteArray out;
    out.reserve(input.size() * 2 + 4);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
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
    return convert(converter, text.toUtf8(), utf8UnitLength);
}

QString fromCp932(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    thread_local Converter converter("UTF-8", "CP932");
    return QString::fromUtf8(convert(converter, bytes, cp932UnitLength));
}

QByteArray cutCp932(const QByteArray& bytes, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (bytes.size() <= maxBytes)
        return bytes;
    int i = 0;
    while (i < bytes.size()) {
        const int len = isCp932LeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return bytes.left(i);
}

} // namespace KestrelApp::Platform
