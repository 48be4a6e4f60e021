#include "service/stDataList.h"

#include "platform/Cp932.h"

namespace KestrelApp {

void setFieldText(char* field, size_t width, const QByteArray& text)
{
    setFieldBytes(field, width, std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

void setFieldBytes(char* field, size_t width, std::string_view text)
{
    if (width == 0)
        return;
    const auto cut = static_cast<size_t>(
        Platform::cp932CutLength(text.data(), static_cast<qsizetype>(text.size()), static_cast<int>(width - 1)));
    // A zero inside the text ends it, as it would in the field.
    const size_t length = cut ? strnlen(text.data(), cut) : 0;
    if (length)
        std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, width - length);
}

} // namespace KestrelApp
