#pragma once

#include <QByteArray>

namespace KestrelApp {

// The credential scrambler: turns a short text (telephone number, password) into a code text and back.
// The saved login and the "C1"/"C2" parameters of the service's web pages carry code texts; the service
// decodes them with these same tables, so the tables must never change once shipped.
//
// Code text layout, n = length of the plain text in bytes (code page 932):
//   2 digits  n, zero-padded
//   1 digit   table number t, 1..5
//   n digits  kind digits: even for a plain digit "0".."9", odd for any other byte
//   codes     the codes of the plain bytes in table t, last byte first; one character per digit,
//             two per other byte
//   1 digit   check digit over the codes (GS1 mod-10); decoding does not verify it
//
// The random draws (table number, which even or odd kind digit) use the C library's generator seeded with
// the current time in whole seconds taken from Platform::Clock, so a manual clock makes them repeatable.

// What the callers give the scrambler as its result buffer, including the terminating NUL of the C form.
inline constexpr int kCryptBufferSize = 128;
// The longest code text that fits the buffer.
inline constexpr int kCryptMaxCodeLength = kCryptBufferSize - 1;
// Rows of the tables: row 0 is the plain alphabet, rows 1..5 the codes of tables 1..5.
inline constexpr int kCryptTableCount = 5;
inline constexpr int kCryptCharColumns = 77;
inline constexpr int kCryptNumColumns = 10;

enum class CryptDecodeResult {
    Decoded,     // plain holds the decoded text
    Empty,       // the code text was empty; plain unchanged
    UnknownCode, // a code was not found in its table row; plain unchanged
    Malformed,   // too short, non-digits in the length or table field, a table outside 1..5, or fewer
                 // code characters than the kind digits ask for; plain unchanged
};

// Plain text (code page 932 bytes) -> code text. An empty plain text gives "". A plain text whose code text
// would not fit the 127 characters of the buffer (or longer than 99 bytes) also gives "": nothing is stored
// or sent rather than a silently shortened credential. Bytes outside the alphabet repeat the code written
// just before them ("00" when first) and therefore do not decode back to themselves.
QByteArray Crypt_GetCode(const QByteArray& plain);

// Code text -> plain text. On any result other than Decoded, plain is left exactly as it was.
// Never throws.
CryptDecodeResult Crypt_Decode(const QByteArray& code, QByteArray& plain);

// Table look-ups. table is 1..5; anything else fails.
// A plain character of the alphabet -> its two-character code.
bool Crypt_GetCodeChar(int table, char plain, QByteArray& code);
// A plain digit "0".."9" -> its one-character code.
bool Crypt_GetCodeNum(int table, char digit, char& code);
// A two-character code -> the plain character.
bool Crypt_GetDeCodeChar(int table, const QByteArray& code, char& plain);
// A one-character code -> the plain digit.
bool Crypt_GetDeCodeNum(int table, char code, char& plain);

// The three computed parts of a code text.
// Kind digits, one per plain byte (draws from the generator, re-seeded per byte).
QByteArray Crypt_GetPart3(const QByteArray& plain);
// The codes of the plain bytes in the given table, last byte first.
QByteArray Crypt_GetPart4(const QByteArray& plain, int table);
// The check digit '0'..'9' over the codes.
char Crypt_GetPart5(const QByteArray& codes);

// The tables themselves (for tests and the service simulator): row 0 plain, rows 1..5 codes.
// The character table's code entries are two characters each, concatenated without separators.
const char* Crypt_CharTableRow(int row);
const char* Crypt_NumTableRow(int row);

} // namespace KestrelApp
