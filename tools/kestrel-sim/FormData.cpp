/*
 * A url-encoded body becomes an ordered list of name and value bytes, which the lookups scan from
 * the front. Code page 932 is decoded only when text is asked for, so the raw bytes stay
 * available.
 */
#include "FormData.h"

#include "platform/Cp932.h"

namespace KestrelSim {

namespace {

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

QByteArray percentDecode(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '+') {
            out.append(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text.at(i + 1)) >= 0 && hexValue(text.at(i + 2)) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out.append(static_cast<char>(hexValue(text.at(i + 1)) * 16 + hexValue(text.at(i + 2))));
            // Skips the two digits; the loop's own step passes the "%".
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

FormFields FormFields::fromUrlEncoded(const QByteArray& body)
{
    FormFields fields;
    for (const QByteArray& pair : body.split('&')) {
        // An empty body or a doubled "&" adds no field.
        if (pair.isEmpty())
            continue;
        // The split comes before decoding, so an encoded "&" or "=" stays inside its value. Only
        // the first "=" separates: "a=b=c" is the name a with the value "b=c".
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            fields.add(percentDecode(pair), {});
        else
            fields.add(percentDecode(pair.left(eq)), percentDecode(pair.mid(eq + 1)));
    }
    return fields;
}

bool FormFields::has(const char* name) const
{
    for (const auto& pair : m_pairs) {
        if (pair.first == name)
            return true;
    }
    return false;
}

QByteArray FormFields::bytes(const char* name) const
{
    for (const auto& pair : m_pairs) {
        if (pair.first == name)
            return pair.second;
    }
    return {};
}

QString FormFields::text(const char* name) const
{
    return KestrelApp::Platform::fromCp932(bytes(name));
}

QStringList FormFields::texts(const char* name) const
{
    QStringList values;
    for (const auto& pair : m_pairs) {
        if (pair.first == name)
            values.append(KestrelApp::Platform::fromCp932(pair.second));
    }
    return values;
}

} // namespace KestrelSim
