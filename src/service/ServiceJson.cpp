#include "service/ServiceJson.h"

#include <cmath>
#include <limits>

namespace KestrelApp::ServiceJson {

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

bool parse(const QByteArray& text, picojson::value& out)
{
    const char* begin = text.constData();
    const char* end = begin + text.size();
    std::string error;
    const char* rest = picojson::parse(out, begin, end, &error);
    if (!error.empty())
        return false;
    // picojson stops after the first value; anything but white space after it is not one JSON text.
    while (rest != end && isBlank(*rest))
        ++rest;
    return rest == end;
}

const picojson::object* asObject(const picojson::value& value)
{
    return value.is<picojson::object>() ? &value.get<picojson::object>() : nullptr;
}

const picojson::object* parseObject(const QByteArray& text, picojson::value& holder)
{
    return parse(text, holder) ? asObject(holder) : nullptr;
}

bool isObject(const QByteArray& text)
{
    picojson::value holder;
    return parseObject(text, holder) != nullptr;
}

std::optional<bool> boolOf(const picojson::object& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->second.is<bool>())
        return std::nullopt;
    return it->second.get<bool>();
}

qint32 toInt32(double number)
{
    if (std::isnan(number))
        return 0;
    const double truncated = std::trunc(number);
    if (truncated >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(truncated);
}

std::optional<qint32> int32Of(const picojson::object& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->second.is<double>())
        return std::nullopt;
    return toInt32(it->second.get<double>());
}

std::optional<std::string> stringOf(const picojson::object& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->second.is<std::string>())
        return std::nullopt;
    return it->second.get<std::string>();
}

} // namespace KestrelApp::ServiceJson
