#include "viewer/FaxPdfWriter.h"

#include "platform/OpenedFolder.h"
#include "viewer/FaxBitmap.h"
#include "viewer/FaxG4.h"

#include <QFileInfo>

#include <vector>

namespace KestrelApp::Viewer {

namespace {

// zlib's fastest level: fax rows are long runs of paper, which every level packs nearly as well.
constexpr int FlateLevel = 1;

// Two fixed decimals, since PDF has no exponent notation for numbers: a page 8.5 inches wide gives
// 612.00.
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

// A PDF file written front to back, remembering where each object starts for the cross-reference table.
class PdfStream
{
public:
    explicit PdfStream(Platform::NewFile& file) : m_file(file) {}

    bool put(const QByteArray& bytes)
    {
        if (!m_file.write(bytes.constData(), bytes.size()))
            return false;
        m_offset += bytes.size();
        return true;
    }

    bool object(int id, const QByteArray& body)
    {
        grow(id);
        m_offsets[size_t(id)] = m_offset;
        return put(QByteArray::number(id) + " 0 obj\n" + body + "\nendobj\n");
    }

    bool stream(int id, const QByteArray& dictionary, const QByteArray& data)
    {
        grow(id);
        m_offsets[size_t(id)] = m_offset;
        return put(QByteArray::number(id) + " 0 obj\n<< " + dictionary + " /Length " + QByteArray::number(data.size()) +
                   " >>\nstream\n") &&
               put(data) && put("\nendstream\nendobj\n");
    }

    // Must be the last call. Entry 0 is the fixed free entry, and each further entry takes exactly
    // 20 bytes: offset 1234 becomes 0000001234, then the generation, the letter n, a space and a
    // line break.
    bool finish(int rootId)
    {
        // Taken before the table is written, because startxref must name the table's first byte.
        const qint64 table = m_offset;
        QByteArray xref = "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size())) + "\n0000000000 65535 f \n";
        for (size_t i = 1; i < m_offsets.size(); ++i)
            xref += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
        xref += "trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size())) + " /Root " +
                QByteArray::number(rootId) + " 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
        return put(xref);
    }

private:
    // Ids may come in any order: pages start at 3, while 2 and 1 are written last.
    void grow(int id)
    {
        if (m_offsets.size() <= size_t(id))
            m_offsets.resize(size_t(id) + 1, 0);
    }

    Platform::NewFile& m_file;
    qint64 m_offset = 0;
    std::vector<qint64> m_offsets{0};
};

QByteArray flate(const QByteArray& data)
{
    // qCompress puts the length in front of the zlib stream.
    return qCompress(data, FlateLevel).mid(4);
}

// The image's dictionary entries and its compressed samples.
void imageData(const Platform::FaxPage& page, QByteArray& dictionary, QByteArray& data)
{
    const QImage& image = page.image;
    const QSize dots = page.size();
    const QByteArray size =
        "/Width " + QByteArray::number(dots.width()) + " /Height " + QByteArray::number(dots.height());
    if (image.isNull() || image.format() == QImage::Format_Mono) {
        // Coded as the fax itself is: a tenth of what Flate makes of it, and quicker.
        data = page.g4.isEmpty() ? FaxG4::encode(image) : page.g4;
        if (!data.isEmpty()) {
            dictionary = "/Type /XObject /Subtype /Image " + size +
                         " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 "
                         "/Columns " +
                         QByteArray::number(dots.width()) + " /Rows " + QByteArray::number(dots.height()) + " >>";
            return;
        }
        dictionary = "/Type /XObject /Subtype /Image " + size +
                     " /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] /Filter /FlateDecode";
        data = flate(FaxBitmap::packedInkRows(image));
        return;
    }
    // Grey pages as shades of grey, colour pages in colour.
    const bool grey = image.allGray();
    const QImage samples = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const qsizetype rowBytes = qsizetype(samples.width()) * (grey ? 1 : 3);
    QByteArray rows;
    rows.reserve(rowBytes * samples.height());
    for (int y = 0; y < samples.height(); ++y)
        rows.append(reinterpret_cast<const char*>(samples.constScanLine(y)), rowBytes);
    dictionary = "/Type /XObject /Subtype /Image " + size +
                 (grey ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB") +
                 " /BitsPerComponent 8 /Filter /FlateDecode";
    data = flate(rows);
}

} // namespace

bool FaxPdfWriter::write(const QString& path, int count, const std::function<Platform::FaxPage(int)>& pageAt)
{
    m_error.clear();
    // Written beside the chosen name and put under it only when whole: a failure leaves an earlier file as it was.
    const QFileInfo target(path);
    QString error;
    const Platform::OpenedFolder folder = Platform::OpenedFolder::openShared(target.absolutePath(), false, &error);
    Platform::NewFile file(folder, target.fileName());
    if (!file.isOpen()) {
        m_error = folder.isOpen() ? file.error() : error;
        return false;
    }
    PdfStream pdf(file);
    // 1 the catalogue, 2 the page tree; page i is 3 + 3i, its contents and image the two after it. Pages that
    // cannot be read are left out, so the tree is written last, when the pages written are known.
    bool ok = pdf.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    QByteArray kids;
    int written = 0;
    int next = 3;
    for (int i = 0; i < count && ok; ++i) {
        const Platform::FaxPage page = pageAt(i);
        if ((page.image.isNull() && page.g4.isEmpty()) || page.size().isEmpty() || page.xDpi <= 0 || page.yDpi <= 0)
            continue;
        const double width = page.widthInches() * 72.0;
        const double height = page.heightInches() * 72.0;
        QByteArray dictionary;
        QByteArray data;
        imageData(page, dictionary, data);
        const int pageId = next;
        next += 3;
        const QByteArray draw = "q " + number(width) + " 0 0 " + number(height) + " 0 0 cm /Im0 Do Q";
        ok = pdf.object(pageId, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(width) + ' ' + number(height) +
                                    "] /Resources << /XObject << /Im0 " + QByteArray::number(pageId + 2) +
                                    " 0 R >> >> /Contents " + QByteArray::number(pageId + 1) + " 0 R >>") &&
             pdf.stream(pageId + 1, QByteArray(), draw) && pdf.stream(pageId + 2, dictionary, data);
        kids += QByteArray::number(pageId) + " 0 R ";
        ++written;
    }
    if (ok && written == 0) {
        m_error = QStringLiteral("保存できるページがありません");
        file.discard();
        return false;
    }
    ok =
        ok &&
        pdf.object(2, "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(written) + " >>") &&
        pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>") && pdf.finish(1);
    if (!ok || !file.publish(Platform::NewFile::defaultMode(), true)) {
        m_error = file.error();
        file.discard();
        return false;
    }
    return true;
}

} // namespace KestrelApp::Viewer
