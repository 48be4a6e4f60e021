#include "service/stDataList.h"

#include "platform/Cp932.h"

namespace KestrelApp {

void setFieldText(char* field, size_t width, const QByteArray& text)
{
    if (width == 0)
        return;
    const QByteArray cut = Platform::cutCp932(text, static_cast<int>(width - 1));
    // A zero inside the text ends it, as it would in the field.
    const size_t length = strnlen(cut.constData(), static_cast<size_t>(cut.size()));
    std::memcpy(field, cut.constData(), length);
    std::memset(field + length, 0, width - length);
}

} // namespace KestrelApp
