#pragma once

#include <QByteArray>
#include <QString>

namespace KestrelApp::Platform {

// Code page 932 (Shift-JIS as Windows writes it): the form of every text that goes to the service,
// the scrambler, the registry and file names.

// A character the code page cannot hold becomes "?", the code page's default character.
QByteArray toCp932(const QString& text);
// A byte sequence that is no code page 932 character becomes "?".
QString fromCp932(const QByteArray& bytes);
// The longest prefix of at most maxBytes bytes that does not split a double-byte character.
QByteArray cutCp932(const QByteArray& bytes, int maxBytes);
// True when the byte opens a double-byte character.
bool isCp932LeadByte(unsigned char byte);

} // namespace KestrelApp::Platform
