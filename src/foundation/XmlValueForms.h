#pragma once

#include <QDateTime>
#include <QString>

namespace KestrelApp::XmlValueForms {

// The XML Schema lexical forms the settings files use. Writers give the canonical form; readers accept
// what the schema allows for the type (surrounding blanks included) and answer false for anything else.

QString formatInt32(qint32 value);
bool parseInt32(const QString& text, qint32* value);

// The shortest decimal that reads back to the same value ("0.1"); "INF", "-INF" and "NaN" as the schema has them.
QString formatDouble(double value);
bool parseDouble(const QString& text, double* value);

QString formatBool(bool value);
// "true", "false", "1" or "0".
bool parseBool(const QString& text, bool* value);

// Local wall-clock time with seven fractional digits and the local offset of that moment in whole minutes,
// e.g. "2026-03-05T07:08:09.1230000+09:00".
QString formatDateTime(const QDateTime& value);
// A time with the local offset of its own wall-clock time comes back as exactly that wall-clock time (so a value
// written here reads back unchanged, even where the zone's offset has seconds); one with another offset, or "Z",
// is converted to local time; one without an offset is taken as local time. Years 1 to 9999 only.
bool parseDateTime(const QString& text, QDateTime* value);

// True when every character can stand in an XML 1.0 document; a text that fails would make the file unreadable.
bool isXmlText(const QString& text);

} // namespace KestrelApp::XmlValueForms
