#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace KestrelApp::Platform {

// Code page 932 (Shift-JIS as Windows writes it): the form of every text that goes to the service,
// the scrambler, the registry and file names.

// A character the code page cannot hold becomes "?", the code page's default character.
QByteArray toCp932(const QString& text);
// The same for a UTF-8 text: what toCp932(QString::fromUtf8(utf8)) gives, without the detour through QString for
// a text that is valid UTF-8.
QByteArray utf8ToCp932(std::string_view utf8);
// A byte sequence that is no code page 932 character becomes "?".
QString fromCp932(const QByteArray& bytes);
// The longest prefix of at most maxBytes bytes that does not split a double-byte character.
QByteArray cutCp932(const QByteArray& bytes, int maxBytes);
// The length of that prefix.
qsizetype cp932CutLength(const char* bytes, qsizetype size, int maxBytes);
// True when the byte opens a double-byte character.
bool isCp932LeadByte(unsigned char byte);

} // namespace KestrelApp::Platform
