/*
 * Turns a flat list of named texts into a small XML document and back again. Both writers build
 * the whole document in memory through serialize before the file is touched, and differ only in
 * the platform call that puts the bytes in place. Both readers differ only in how they open the
 * file, then hand it to readDocument, which gathers the wanted texts in a local table. The
 * functions share no state, and each failure comes back as false with a message in error.
 */
#include "foundation/XmlElementFile.h"

#include "foundation/XmlValueForms.h"
#include "platform/AtomicFile.h"
#include "platform/OwnFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace KestrelApp::XmlElementFile {

namespace {

const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// A carriage return written as it is would come back as a plain line feed, so it goes out as a reference.
void writeText(QXmlStreamWriter& writer, const QString& text)
{
    // Marks the first character not yet written. For "a\rb" the loop writes "a" and the reference
    // and sets start to 2, and the tail after the loop writes "b".
    qsizetype start = 0;
    for (;;) {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), start);
        if (cr < 0)
            break;
        // Nothing stands between two adjacent carriage returns or before a leading one, so no
        // empty piece is written there.
        if (cr > start)
            writer.writeCharacters(text.mid(start, cr - start));
        writer.writeEntityReference(QStringLiteral("#xD"));
        start = cr + 1;
    }
    if (start < text.size())
        writer.writeCharacters(text.mid(start));
}

QString readerError(const QXmlStreamReader& reader, const QString& path)
{
    return QStringLiteral("%1 (line %2, column %3): %4")
        .arg(QDir::toNativeSeparators(path))
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

} // namespace

bool serialize(const QString& rootName, const QList<Element>& elements, QByteArray* bytes, QString* error)
{
    // Every text is checked before any output is formed, so a refusal leaves the caller's bytes
    // untouched. Null texts pass because they are never written.
    for (const Element& element : elements) {
        if (!element.text.isNull() && !XmlValueForms::isXmlText(element.text)) {
            *error = QStringLiteral("The value of %1 holds a character that an XML document cannot carry.")
                         .arg(element.name);
            return false;
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
    writer.writeStartElement(rootName);
    // The declarations must follow the root's start element and come before its first child, so
    // that they land on the root.
    writer.writeNamespace(kXsiNamespace, QStringLiteral("xsi"));
    writer.writeNamespace(kXsdNamespace, QStringLiteral("xsd"));
    for (const Element& element : elements) {
        if (element.text.isNull())
            continue;
        writer.writeStartElement(element.name);
        writeText(writer, element.text);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    *bytes = out;
    return true;
}

bool write(const QString& path, const QString& rootName, const QList<Element>& elements, QString* error)
{
    QByteArray bytes;
    if (!serialize(rootName, elements, &bytes, error))
        return false;
    // The settings are the user's alone; a full disk leaves the earlier file as it was.
    if (!Platform::replaceFileAtomically(path, bytes, 0600, error)) {
        *error = QDir::toNativeSeparators(*error);
        return false;
    }
    return true;
}

namespace {

bool readDocument(QIODevice& file, const QString& path, const QString& rootName, const QStringList& names,
                  QHash<QString, QString>* texts, QString* error)
{
    const QSet<QString> wanted(names.cbegin(), names.cend());
    QHash<QString, QString> found;
    QXmlStreamReader reader(&file);
    if (reader.readNextStartElement()) {
        // Raising the error on the reader makes both loops below stop at once, so a wrong root
        // leaves through the same error exit as malformed XML.
        if (reader.name() != rootName || !reader.namespaceUri().isEmpty())
            reader.raiseError(QStringLiteral("<%1> was not expected; the document's root must be <%2>.")
                                  .arg(reader.qualifiedName().toString(), rootName));
    }
    // Each call moves to the next child and answers false at the root's end tag. With names "a"
    // and "b", a root holding <a>1</a><b/> gives "1" for a and an empty text for b.
    while (!reader.hasError() && reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        if (!reader.namespaceUri().isEmpty() || !wanted.contains(name)) {
            // Passes over the whole subtree. Without it the next step would go down into this
            // element, and a nested element with a wanted name would be taken for a setting.
            reader.skipCurrentElement();
            continue;
        }
        // A child element inside a wanted one raises a reader error here. The text inserted below
        // is then dropped with the local table, since texts is assigned only after the error
        // check.
        QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        // An empty element is an empty text, not a missing one.
        if (text.isNull())
            text = QStringLiteral("");
        found.insert(name, text);
    }
    // The rest of the document must be well-formed too.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError()) {
        *error = readerError(reader, path);
        return false;
    }
    *texts = found;
    return true;
}

} // namespace

bool writeNoLink(const QString& path, const QString& rootName, const QList<Element>& elements, QString* error)
{
    QByteArray bytes;
    if (!serialize(rootName, elements, &bytes, error))
        return false;
    if (!Platform::replaceOwnFile(path, bytes, error)) {
        *error = QDir::toNativeSeparators(*error);
        return false;
    }
    return true;
}

bool read(const QString& path, const QString& rootName, const QStringList& names, QHash<QString, QString>* texts,
          QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return readDocument(file, path, rootName, names, texts, error);
}

bool readNoLink(const QString& path, const QString& rootName, const QStringList& names, QHash<QString, QString>* texts,
                QString* error)
{
    // O_NOFOLLOW refuses a link only at the last part of the path; links among its folders are
    // still followed. O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QFile file;
    // AutoCloseHandle passes the descriptor to the QFile, which closes it when it goes out of
    // scope. Only when this open fails must it be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return readDocument(file, path, rootName, names, texts, error);
}

} // namespace KestrelApp::XmlElementFile
