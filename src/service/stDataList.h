#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstring>
#include <string_view>

namespace KestrelApp {

// One message of a server folder. The texts are zero-terminated code page 932 bytes held in fixed fields, so
// whole lists are copied and cleared as blocks and a refresh allocates nothing.
struct stDataList
{
    qint32 nSend_detail_id = 0;
    char szReceive_id[64] = {};
    bool bUnread = false;
    char szTelNumber[128] = {};
    char szDisplayName[128] = {};
    char szDateTime[256] = {};
    char szFilePath[260] = {};
    qint32 nSize = 0;
    char szStatus[64] = {};
};

// A folder holds at most this many messages.
constexpr int MaxDataListCount = 100;

// The MaxDataListCount records of a folder (or of its backup), in zero-filled pages of their own. A list holds its
// records first; every record past its count is empty. Most of the time a folder holds a few messages: as clearing
// and copying write only the records in use, the pages of the others are never touched and take no memory (six
// lists held in place would keep over half a megabyte resident).
class stDataListArray
{
public:
    stDataListArray();
    ~stDataListArray();
    // Copied record by record only through assign(); a moved-from array holds no records.
    stDataListArray(const stDataListArray&) = delete;
    stDataListArray& operator=(const stDataListArray&) = delete;
    stDataListArray(stDataListArray&& other) noexcept;
    stDataListArray& operator=(stDataListArray&& other) noexcept;

    stDataList* data() { return m_records; }
    const stDataList* data() const { return m_records; }
    stDataList& operator[](size_t i) { return m_records[i]; }
    const stDataList& operator[](size_t i) const { return m_records[i]; }
    static constexpr size_t size() { return MaxDataListCount; }
    stDataList* begin() { return m_records; }
    stDataList* end() { return m_records + MaxDataListCount; }
    const stDataList* begin() const { return m_records; }
    const stDataList* end() const { return m_records + MaxDataListCount; }

    // Every record empty, for a list whose count is `used` (the records past it are empty already).
    void clear(int used = MaxDataListCount);
    // The first `count` records of `source`, every other record empty, for a list whose count was `used`.
    void assign(const stDataListArray& source, int count, int used);

private:
    stDataList* m_records;
};

// The text of a fixed field, up to its terminator.
template <size_t N> QByteArray fieldText(const char (&field)[N])
{
    return QByteArray(field, static_cast<qsizetype>(strnlen(field, N)));
}

// Stores a code page 932 text in a fixed field, cut to the field's width less one byte without splitting a
// double-byte character.
void setFieldText(char* field, size_t width, const QByteArray& text);

template <size_t N> void setFieldText(char (&field)[N], const QByteArray& text)
{
    setFieldText(field, N, text);
}

// The same for bytes that are not held in a QByteArray.
void setFieldBytes(char* field, size_t width, std::string_view text);

template <size_t N> void setFieldBytes(char (&field)[N], std::string_view text)
{
    setFieldBytes(field, N, text);
}

} // namespace KestrelApp
