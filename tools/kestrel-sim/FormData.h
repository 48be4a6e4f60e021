#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace KestrelSim {

// Percent-decodes a form value to its bytes; "+" is a space. A "%" not followed by two hexadecimal digits
// stays as it is.
QByteArray percentDecode(const QByteArray& text);

// The fields of a request in body order: names and values as code page 932 bytes.
class FormFields
{
public:
    FormFields() = default;
    // An application/x-www-form-urlencoded body: pairs joined by "&", each percent-decoded.
    static FormFields fromUrlEncoded(const QByteArray& body);

    void add(const QByteArray& name, const QByteArray& value) { m_pairs.append({name, value}); }
    bool has(const char* name) const;
    // The first value of that name, as bytes; empty when absent.
    QByteArray bytes(const char* name) const;
    // The first value of that name read as code page 932.
    QString text(const char* name) const;
    // Every value of that name in order, read as code page 932.
    QStringList texts(const char* name) const;
    const QList<QPair<QByteArray, QByteArray>>& pairs() const { return m_pairs; }

private:
    QList<QPair<QByteArray, QByteArray>> m_pairs;
};

} // namespace KestrelSim
