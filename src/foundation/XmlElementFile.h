#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace KestrelApp::XmlElementFile {

// The plain element documents of the settings files: a root carrying the XML Schema namespace declarations and
// one text element per value below it.

struct Element
{
    QString name;
    // A null text leaves the element out of the document; an empty one writes an empty element.
    QString text;
};

// The document as bytes: UTF-8, XML declaration, two-space indent, elements in the given order.
// Fails, with the reason in error, when a text holds a character an XML document cannot carry.
bool serialize(const QString& rootName, const QList<Element>& elements, QByteArray* bytes, QString* error);

// Writes the document and then replaces the file in one step, so a failure midway leaves the earlier file whole.
// The file is the user's alone (mode 0600). Creates the file's folder when missing.
bool write(const QString& path, const QString& rootName, const QList<Element>& elements, QString* error);

// The same for a file kept beside the program: a link at its name is replaced, never written through, and the
// folder is not created.
bool writeNoLink(const QString& path, const QString& rootName, const QList<Element>& elements, QString* error);

// Reads the texts of the root's child elements named in names, in any order; other elements are skipped and a
// later duplicate wins. Fails, with the reader's reason in error, on a file that cannot be opened, malformed
// XML, a root of another name, or a named element holding elements of its own.
bool read(const QString& path, const QString& rootName, const QStringList& names, QHash<QString, QString>* texts,
          QString* error);
// The same, refusing a link at the file's name (for a file kept beside the program).
bool readNoLink(const QString& path, const QString& rootName, const QStringList& names, QHash<QString, QString>* texts,
                QString* error);

} // namespace KestrelApp::XmlElementFile
