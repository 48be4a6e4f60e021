#include "service/stDataList.h"

#include "platform/Cp932.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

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

namespace {

// An empty record is all zero bytes, and records are copied as bytes.
static_assert(std::is_trivially_copyable_v<stDataList>);

constexpr size_t kArrayBytes = sizeof(stDataList) * MaxDataListCount;

size_t records(int count)
{
    return static_cast<size_t>(std::clamp(count, 0, MaxDataListCount));
}

} // namespace

stDataListArray::stDataListArray()
{
    // Anonymous pages come zero-filled, which is every record empty; none is touched until it holds something.
    void* pages = mmap(nullptr, kArrayBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    m_records = static_cast<stDataList*>(pages);
}

stDataListArray::~stDataListArray()
{
    if (m_records)
        munmap(m_records, kArrayBytes);
}

stDataListArray::stDataListArray(stDataListArray&& other) noexcept : m_records(std::exchange(other.m_records, nullptr))
{
}

stDataListArray& stDataListArray::operator=(stDataListArray&& other) noexcept
{
    std::swap(m_records, other.m_records);
    return *this;
}

void stDataListArray::clear(int used)
{
    std::memset(static_cast<void*>(m_records), 0, sizeof(stDataList) * records(used));
}

void stDataListArray::assign(const stDataListArray& source, int count, int used)
{
    if (&source == this)
        return;
    const size_t copied = records(count);
    std::memcpy(static_cast<void*>(m_records), source.m_records, sizeof(stDataList) * copied);
    const size_t held = records(used);
    if (held > copied)
        std::memset(static_cast<void*>(m_records + copied), 0, sizeof(stDataList) * (held - copied));
}

} // namespace KestrelApp
