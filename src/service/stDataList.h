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
using stDataListArray = std::array<stDataList, MaxDataListCount>;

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
