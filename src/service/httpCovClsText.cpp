/*
 * Encodes form values, converts the service's UTF-8 texts to code page 932 and builds the version
 * text.
 */
#include "service/httpCovCls.h"

#include "platform/Cp932.h"

#include <QString>

namespace KestrelApp {

// Works on single bytes, so a multi-byte character becomes one escape per byte. A space becomes
// "%20", not "+", and the hex digits are lower case.
QByteArray httpCovCls::UrlEncode(const QByteArray& str)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray encoded;
    encoded.reserve(str.size() * 3);
    for (const char ch : str) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (keep) {
            encoded.append(ch);
        } else {
            encoded.append('%');
            encoded.append(hex[byte >> 4]);
            encoded.append(hex[byte & 0x0F]);
        }
    }
    return encoded;
}

QByteArray httpCovCls::UTF8toSjis(const QByteArray& srcUTF8)
{
    return Platform::utf8ToCp932(std::string_view(srcUTF8.constData(), static_cast<size_t>(srcUTF8.size())));
}

QByteArray httpCovCls::UTF8toSjis(const std::string& srcUTF8)
{
    return Platform::utf8ToCp932(srcUTF8);
}

// Padding each part to four digits makes byte order follow version order: 1, 2, 3, 4 gives
// "0001000200030004". A part above 9999 is not cut and lengthens the text.
QByteArray httpCovCls::VersionText(int major, int minor, int build, int revision)
{
    return QByteArray::number(major).rightJustified(4, '0') + QByteArray::number(minor).rightJustified(4, '0') +
           QByteArray::number(build).rightJustified(4, '0') + QByteArray::number(revision).rightJustified(4, '0');
}

QByteArray httpCovCls::VersionText()
{
    // The "+ 0" keeps each argument a valid expression even if its macro is defined empty.
    return VersionText(TESSELA_VERSION_MAJOR + 0, TESSELA_VERSION_MINOR + 0, TESSELA_VERSION_PATCH + 0,
                       TESSELA_VERSION_TWEAK + 0);
}

} // namespace KestrelApp
