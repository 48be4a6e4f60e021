#pragma once

#include "foundation/XmlDataCls.h"
#include "foundation/XmlElementFile.h"

#include <QDateTime>
#include <QString>

#include <span>
#include <variant>

namespace KestrelApp {

// One element of the settings file and the field that holds it.
struct XmlDataField
{
    const char* name;
    std::variant<qint32 XmlDataCls::*, double XmlDataCls::*, bool XmlDataCls::*, QString XmlDataCls::*,
                 QDateTime XmlDataCls::*>
        member;
    // Taken over between the settings object and its file; the rest are written as their zero and never read.
    bool carried;
};

// Every element, in the file's order.
std::span<const XmlDataField> xmlDataFields();

// Copies the carried fields only.
void copyCarriedFields(const XmlDataCls& from, XmlDataCls& to);

// The names of all elements, for the reader.
QStringList xmlDataNames();
// The record as the file's elements, each in its type's lexical form; a null string stays null (left out).
QList<XmlElementFile::Element> xmlDataElements(const XmlDataCls& data);
// Fills a record from the texts the reader found; an element without a text keeps the zero of its type.
// Fails, naming the element, when a text is not a value of its element's type.
bool xmlDataFromTexts(const QHash<QString, QString>& texts, XmlDataCls* data, QString* error);

} // namespace KestrelApp
