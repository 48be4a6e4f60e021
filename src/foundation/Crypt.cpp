#include "foundation/Crypt.h"

#include "platform/Clock.h"
#include "platform/Cp932.h"

#include <cstdlib>
#include <cstring>

namespace KestrelApp {

namespace {

// Row 0: the plain alphabet (letters and the ASCII punctuation a password may hold; digits go through the
// digit table). Rows 1..5: two-character codes made only of characters that a query string carries
// unencoded (letters, digits, "-", ".", "_", "~"). Drawn once at random; unique within each row.
// The service decodes with the same tables: never edit them.
constexpr const char* kCharTable[kCryptTableCount + 1] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%()*+,-./:;=?@[]^_{|}~",
    "Rne9Sfc~X_UgIZKmcgRboAEx4YVvMAl1Uao6fSxE5_NJ.dtQ2pDbg~msWl0qESxrqSWFmA8sO9TX-pupoHxUWbaE.bVXhgx_zMc7P3jW5qF"
    "rcDnAOaJw~koL~5YMpPMyov6UOS3BeYfs~B4NaP3.dkfcM0",
    "V_ZRO58eC3YQ1OJVLGn3p07O8WpvRUXOdcL5LajeIH84lfE73h2i_38DEs1hX81oetdixCuLe~.MoaP2r8kbJ~bvtpD6gtCY~Li_lqr-wTS"
    "NgVgK93HpYxzANKo6pFfd7n_Fvhiwyx3qv9561CIWBxOI.q",
    "BYsa8ii0N2~5XDz35-p.vbeAuKXNRbNnO-MPnm4XvY8H96-qYEl~RqnxrPtCsLBLFpthVwY5NpUk0ERiI_aemolqekxwKyUpkTTb3vk6HOH9"
    "J8F1HMX-oXSbQ0rudLhx_fwNDXgriWVyPuqGhFSTaRhKRA",
    "KvYLcURcuqmQgYAO7w.6x8oGiwy.3i3h.E-dHs14yDwq5XhBSKGS9ZQfm-VntwWn-b-Qo.1xOvx07rV9PEY4CBuIqBlUKl~.1Q3F37-haqQ_"
    "WzQEP49Fi9XoYRRxnuMxeqGN2sAgQthX5Ke71og89xRO8R",
    "UCPP6jCestBMzadORZsmgKdSyRM0~LuSWJwT3uK.E7IhaH3TNOwupGMwkfQAegvhFVcqmfi7fXHeIwAehcemVs21yxwptJCQxGPiUjCn24D9"
    "c8_bP2erJHz5xwjYNRBK7JdQwD~Guo9H8USEQ_wSPKaXjs",
};

constexpr const char* kNumTable[kCryptTableCount + 1] = {
    "0123456789", "g7Mecxnv~X", "kQfm7dpjyA", "9rWqeT.HdF", "PboH8GsALV", "~5kKYvb4p2",
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool validTable(int table)
{
    return table >= 1 && table <= kCryptTableCount;
}

// The scrambler's random draw: the generator is seeded with the current second before every draw, so draws
// within one second repeat (two scramblings in the same second give the same code text).
int drawSeeded()
{
    const qint64 seconds = Platform::Clock::current().now().toSecsSinceEpoch();
    std::srand(static_cast<unsigned>(seconds));
    return std::rand();
}

// For each byte: true when it is part of a double-byte character and so never looked up in the alphabet
// (a trail byte may look like an ASCII letter).
QByteArray doubleByteMask(const QByteArray& plain)
{
    QByteArray mask(plain.size(), '\0');
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (Platform::isCp932LeadByte(static_cast<unsigned char>(plain[i])) && i + 1 < plain.size()) {
            mask[i] = 1;
            mask[i + 1] = 1;
            ++i;
        }
    }
    return mask;
}

} // namespace

const char* Crypt_CharTableRow(int row)
{
    return row >= 0 && row <= kCryptTableCount ? kCharTable[row] : nullptr;
}

const char* Crypt_NumTableRow(int row)
{
    return row >= 0 && row <= kCryptTableCount ? kNumTable[row] : nullptr;
}

bool Crypt_GetCodeChar(int table, char plain, QByteArray& code)
{
    if (!validTable(table) || plain == '\0')
        return false;
    const char* found = std::strchr(kCharTable[0], plain);
    if (found == nullptr)
        return false;
    const auto column = found - kCharTable[0];
    code = QByteArray(kCharTable[table] + 2 * column, 2);
    return true;
}

bool Crypt_GetCodeNum(int table, char digit, char& code)
{
    if (!validTable(table) || !isDigit(digit))
        return false;
    code = kNumTable[table][digit - '0'];
    return true;
}

bool Crypt_GetDeCodeChar(int table, const QByteArray& code, char& plain)
{
    if (!validTable(table) || code.size() != 2)
        return false;
    const char* row = kCharTable[table];
    for (int column = 0; column < kCryptCharColumns; ++column) {
        if (row[2 * column] == code[0] && row[2 * column + 1] == code[1]) {
            plain = kCharTable[0][column];
            return true;
        }
    }
    return false;
}

bool Crypt_GetDeCodeNum(int table, char code, char& plain)
{
    if (!validTable(table) || code == '\0')
        return false;
    const char* found = std::strchr(kNumTable[table], code);
    if (found == nullptr)
        return false;
    plain = kNumTable[0][found - kNumTable[table]];
    return true;
}

QByteArray Crypt_GetPart3(const QByteArray& plain)
{
    QByteArray kinds;
    kinds.reserve(plain.size());
    for (const char c : plain) {
        const int even = 2 * (drawSeeded() % 5);
        kinds.append(static_cast<char>('0' + (isDigit(c) ? even : even + 1)));
    }
    return kinds;
}

QByteArray Crypt_GetPart4(const QByteArray& plain, int table)
{
    const QByteArray mask = doubleByteMask(plain);
    QByteArray codes;
    // What a byte outside the alphabet repeats: the last two-character code written, "00" before any.
    QByteArray lastCharCode("00");
    for (qsizetype i = plain.size() - 1; i >= 0; --i) {
        const char c = plain[i];
        char digitCode = 0;
        if (isDigit(c) && Crypt_GetCodeNum(table, c, digitCode)) {
            codes.append(digitCode);
            continue;
        }
        QByteArray charCode;
        if (mask[i] == '\0' && Crypt_GetCodeChar(table, c, charCode))
            lastCharCode = charCode;
        codes.append(lastCharCode);
    }
    return codes;
}

char Crypt_GetPart5(const QByteArray& codes)
{
    int sum = 0;
    int weight = 3;
    for (qsizetype i = codes.size() - 1; i >= 0; --i) {
        sum += weight * (static_cast<int>(static_cast<unsigned char>(codes[i])) - '0');
        weight = weight == 3 ? 1 : 3;
    }
    // sum % 10 lies in -9..9 (a code character may sort below "0"), so the result is always 0..9.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

QByteArray Crypt_GetCode(const QByteArray& plain)
{
    const qsizetype n = plain.size();
    if (n == 0)
        return {};
    if (n > 99)
        return {};
    qsizetype digits = 0;
    for (const char c : plain)
        digits += isDigit(c) ? 1 : 0;
    const qsizetype length = 2 + 1 + n + digits + 2 * (n - digits) + 1;
    if (length > kCryptMaxCodeLength)
        return {};

    const int table = drawSeeded() % 5 + 1;
    QByteArray code;
    code.reserve(length);
    code.append(static_cast<char>('0' + n / 10));
    code.append(static_cast<char>('0' + n % 10));
    code.append(static_cast<char>('0' + table));
    code.append(Crypt_GetPart3(plain));
    const QByteArray codes = Crypt_GetPart4(plain, table);
    code.append(codes);
    code.append(Crypt_GetPart5(codes));
    return code;
}

CryptDecodeResult Crypt_Decode(const QByteArray& code, QByteArray& plain)
{
    if (code.isEmpty())
        return CryptDecodeResult::Empty;
    if (code.size() < 3 || !isDigit(code[0]) || !isDigit(code[1]) || !isDigit(code[2]))
        return CryptDecodeResult::Malformed;
    const qsizetype n = (code[0] - '0') * 10 + (code[1] - '0');
    const int table = code[2] - '0';
    if (!validTable(table) || n > code.size() - 3)
        return CryptDecodeResult::Malformed;

    // The codes lie between the kind digits and the check digit; reading back past their start would take
    // the kind digits for codes.
    const qsizetype codesStart = 3 + n;
    qsizetype p = code.size() - 1;
    QByteArray decoded;
    decoded.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        const char kind = code[3 + k];
        if (!isDigit(kind))
            return CryptDecodeResult::Malformed;
        char found = 0;
        if ((kind - '0') % 2 == 0) {
            p -= 1;
            if (p < codesStart)
                return CryptDecodeResult::Malformed;
            if (!Crypt_GetDeCodeNum(table, code[p], found))
                return CryptDecodeResult::UnknownCode;
        } else {
            p -= 2;
            if (p < codesStart)
                return CryptDecodeResult::Malformed;
            if (!Crypt_GetDeCodeChar(table, code.mid(p, 2), found))
                return CryptDecodeResult::UnknownCode;
        }
        // Entries are single non-blank characters, so there are no surrounding blanks to remove.
        decoded.append(found);
    }
    plain = decoded;
    return CryptDecodeResult::Decoded;
}

} // namespace KestrelApp
