#pragma once

// Reading the service's JSON answers. A key counts only when it is present with the expected JSON type;
// otherwise the caller's default applies.

#include <QByteArray>
#include <QtGlobal>

#include <picojson.h>

#include <optional>
#include <string>

namespace KestrelApp::ServiceJson {

// True when the whole text (surrounding white space aside) is one JSON value.
bool parse(const QByteArray& text, picojson::value& out);
// The object when the whole text is one JSON object.
const picojson::object* asObject(const picojson::value& value);
// The object when the whole text is one JSON object, parsed into `holder`, which must outlive the answer;
// null for anything else.
const picojson::object* parseObject(const QByteArray& text, picojson::value& holder);
// True when the whole text is one JSON object.
bool isObject(const QByteArray& text);

std::optional<bool> boolOf(const picojson::object& object, const char* key);
// A JSON number truncated towards zero and held to the int32 range (not-a-number gives 0).
std::optional<qint32> int32Of(const picojson::object& object, const char* key);
std::optional<std::string> stringOf(const picojson::object& object, const char* key);

inline bool boolOr(const picojson::object& object, const char* key, bool fallback)
{
    return boolOf(object, key).value_or(fallback);
}
inline qint32 int32Or(const picojson::object& object, const char* key, qint32 fallback)
{
    return int32Of(object, key).value_or(fallback);
}
inline QByteArray bytesOr(const picojson::object& object, const char* key, const QByteArray& fallback = {})
{
    const auto text = stringOf(object, key);
    return text ? QByteArray(text->data(), static_cast<qsizetype>(text->size())) : fallback;
}

qint32 toInt32(double number);

} // namespace KestrelApp::ServiceJson
