/*
 * Builds fax TIFFs, fax PDFs and WAV recordings as byte arrays, and counts the pages of a TIFF
 * given as bytes. libtiff is led to a memory buffer through a set of callbacks, which share one
 * MemoryFile holding the bytes and the current position. Each fax page is drawn on a one-bit
 * canvas and then handed row by row to the shared TIFF page writer. The PDF and the WAV are put
 * together by hand, with their offsets and lengths worked out from the data itself.
 */
#include "Attachments.h"

#include "common/FaxTiffPage.h"

#include <tiffio.h>

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace KestrelSim {

namespace {

// libtiff on a memory buffer.
struct MemoryFile
{
    QByteArray data;
    // May lie beyond the end of data after a seek: a read there gives nothing, and a write fills
    // the gap with zeros.
    toff_t position = 0;
};

tsize_t memRead(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // Signed on purpose: after a seek past the end this is negative, and the max below turns it
    // into a read of 0 bytes. With 10 bytes of data, position 8 and size 4, the read gives 2.
    const auto available = static_cast<tsize_t>(file->data.size()) - static_cast<tsize_t>(file->position);
    const tsize_t n = std::max<tsize_t>(0, std::min(size, available));
    if (n > 0)
        std::memcpy(buffer, file->data.constData() + file->position, static_cast<size_t>(n));
    file->position += static_cast<toff_t>(n);
    return n;
}

tsize_t memWrite(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // Grows the buffer only when the write passes its end, so going back to patch earlier bytes
    // keeps what follows them. Writing 4 bytes at position 10 into 6 bytes of data gives 14 bytes,
    // with bytes 6 to 9 zero.
    const auto end = static_cast<qsizetype>(file->position) + static_cast<qsizetype>(size);
    if (end > file->data.size())
        file->data.resize(end, '\0');
    std::memcpy(file->data.data() + file->position, buffer, static_cast<size_t>(size));
    file->position = static_cast<toff_t>(end);
    return size;
}

toff_t memSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<qint64>(file->position);
    else if (whence == SEEK_END)
        base = file->data.size();
    // toff_t is unsigned, so a negative relative offset arrives wrapped round; the cast brings it
    // back. From position 100, an offset of -20 leads to 80. A target before the start fails and
    // leaves the position as it was.
    const qint64 target = base + static_cast<qint64>(offset);
    if (target < 0)
        return static_cast<toff_t>(-1);
    file->position = static_cast<toff_t>(target);
    return file->position;
}

int memClose(thandle_t)
{
    // The buffer belongs to the caller of openMemory, which still reads it after TIFFClose, so
    // nothing is released here.
    return 0;
}

toff_t memSize(thandle_t handle)
{
    return static_cast<toff_t>(static_cast<MemoryFile*>(handle)->data.size());
}

int memMap(thandle_t, tdata_t*, toff_t*)
{
    // 0 tells libtiff that the file cannot be mapped, which makes it read through memRead instead.
    return 0;
}

void memUnmap(thandle_t, tdata_t, toff_t) {}

TIFF* openMemory(MemoryFile& file, const char* mode)
{
    // libtiff keeps the address of file as its handle, so file must stay alive and in place until
    // TIFFClose.
    return TIFFClientOpen("memory", mode, &file, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
}

// Keeps libtiff's warnings about foreign files off the simulator's output.
struct QuietTiff
{
    // Both setters return the handler they replace, which the destructor puts back. The handlers
    // are global to the process, so errors and warnings stay silent for other libtiff users too
    // while an object of this type lives.
    QuietTiff() : errors(TIFFSetErrorHandler(nullptr)), warnings(TIFFSetWarningHandler(nullptr)) {}
    ~QuietTiff()
    {
        TIFFSetErrorHandler(errors);
        TIFFSetWarningHandler(warnings);
    }
    TIFFErrorHandler errors;
    TIFFErrorHandler warnings;
};

// 3 x 5 block figures for the digits 0-9, one row per entry, bit 2 = left column.
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

class Page
{
public:
    // Rows are padded to whole bytes: 1728 pixels take 216 bytes, 1729 would take 217.
    Page(int width, int height) : m_width(width), m_height(height), m_rowBytes((width + 7) / 8)
    {
        m_bits.assign(static_cast<size_t>(m_rowBytes) * static_cast<size_t>(height), 0);
    }

    // Sets the pixels of a rectangle, clipped to the page, so callers may pass one that sticks
    // out. The highest bit of a byte is its leftmost pixel: column 10 is bit 0x20 of byte 1. Bits
    // are only ever set, so overlapping shapes merge.
    void fill(int x, int y, int w, int h)
    {
        for (int row = std::max(0, y); row < std::min(m_height, y + h); ++row) {
            for (int col = std::max(0, x); col < std::min(m_width, x + w); ++col)
                m_bits[static_cast<size_t>(row * m_rowBytes + col / 8)] |=
                    static_cast<unsigned char>(0x80 >> (col % 8));
        }
    }

    // Draws the digits of text (others are skipped) with blocks of the given size; returns the x after them.
    int digits(const QString& text, int x, int y, int block)
    {
        for (const QChar c : text) {
            // isDigit also accepts the digits of other scripts; their codes lie above '9' and
            // would index outside kDigits.
            if (!c.isDigit() || c.unicode() > '9')
                continue;
            const auto& glyph = kDigits[c.unicode() - '0'];
            for (int row = 0; row < 5; ++row) {
                for (int col = 0; col < 3; ++col) {
                    // A row value of 6 (binary 110) fills the left and middle blocks and leaves
                    // the right one blank.
                    if (glyph[row] & (4 >> col))
                        fill(x + col * block, y + row * block, block, block);
                }
            }
            // Three columns for the figure and one as a gap: with a block of 40 the next digit
            // starts 160 further right.
            x += 4 * block;
        }
        return x;
    }

    unsigned char* row(int y) { return m_bits.data() + static_cast<size_t>(y * m_rowBytes); }

private:
    int m_width;
    int m_height;
    int m_rowBytes;
    std::vector<unsigned char> m_bits;
};

} // namespace

QByteArray makeFaxTiff(const QString& id, int pages)
{
    constexpr int width = 1728;
    constexpr int height = 2200;
    pages = std::max(1, pages);
    QuietTiff quiet;
    MemoryFile file;
    TIFF* tiff = openMemory(file, "w");
    if (!tiff)
        return {};
    bool ok = true;
    for (int page = 1; page <= pages && ok; ++page) {
        Page image(width, height);
        // A frame, a letterhead band, the page number large and the id below it, and lines of "text".
        image.fill(40, 40, width - 80, 6);
        image.fill(40, height - 46, width - 80, 6);
        image.fill(40, 40, 6, height - 80);
        image.fill(width - 46, 40, 6, height - 80);
        image.fill(120, 120, width - 240, 60);
        // For page 3, after is 120 + 160 = 280. The bar then starts at 300, level with the middle
        // row of the figures, and the page total at 400.
        const int after = image.digits(QString::number(page), 120, 260, 40);
        image.fill(after + 20, 260 + 80, 60, 40);
        image.digits(QString::number(pages), after + 120, 260, 40);
        image.digits(id, 120, 540, 16);
        for (int line = 0; line < 40; ++line)
            image.fill(120, 700 + line * 36, 600 + ((line * 97 + page * 31) % 800), 10);

        ok =
            SimCommon::writeFaxTiffPage(tiff, width, height, page - 1, pages, [&image](int y) { return image.row(y); });
    }
    // Closing comes before file.data is read, because libtiff may still write to the buffer here.
    // It also happens after a failed page, whose partial file is then dropped.
    TIFFClose(tiff);
    return ok ? file.data : QByteArray();
}

int countTiffPages(const QByteArray& tiff)
{
    // A TIFF header alone takes 8 bytes.
    if (tiff.size() < 8)
        return 0;
    QuietTiff quiet;
    MemoryFile file{tiff, 0};
    // The "m" turns off memory mapping, in keeping with memMap.
    TIFF* handle = openMemory(file, "rm");
    if (!handle)
        return 0;
    const int pages = TIFFNumberOfDirectories(handle);
    TIFFClose(handle);
    return pages;
}

QByteArray makeFaxPdf(const QString& id, int pages)
{
    pages = std::max(1, pages);
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page.
    QList<QByteArray> objects;
    QByteArray kids;
    // Pages take the even object numbers from 4 and their contents the odd ones from 5. Two pages
    // give "4 0 R 6 0 R".
    for (int page = 0; page < pages; ++page)
        kids += QByteArray::number(4 + page * 2) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Keeping only ASCII letters and digits stops a parenthesis or backslash in the id from
    // breaking the PDF string below.
    QByteArray safeId;
    for (const QChar c : id) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            safeId += static_cast<char>(c.unicode());
    }
    for (int page = 1; page <= pages; ++page) {
        const QByteArray text =
            "Kestrel FAX " + safeId + "  page " + QByteArray::number(page) + " / " + QByteArray::number(pages);
        const QByteArray stream = "BT /F1 24 Tf 72 760 Td (" + text + ") Tj ET\n";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> "
                       ">> /Contents " +
                       QByteArray::number(5 + (page - 1) * 2) + " 0 R >>");
        objects.append("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream");
    }
    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the offset of the object's first byte, as
        // the cross-reference table needs.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the head of the free list, hence one entry more than there are objects. Every
    // entry must be exactly 20 bytes long, which is why a space stands before each newline.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray makeVoiceWav(int seconds)
{
    constexpr quint32 rate = 8000;
    // At the upper limit of 600 seconds the data takes 9,600,000 bytes, far within the 32-bit size
    // fields. One second gives 8000 samples and a file of 16044 bytes.
    const quint32 samples = rate * static_cast<quint32>(std::clamp(seconds, 0, 600));
    const quint32 dataBytes = samples * 2;
    QByteArray wav(static_cast<qsizetype>(44 + dataBytes), '\0');
    char* p = wav.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 + dataBytes - 8.
    qToLittleEndian<quint32>(36 + dataBytes, p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(rate, p + 24);
    qToLittleEndian<quint32>(rate * 2, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    // Alternating tones of a quarter second with pauses between them, like a short spoken pattern.
    for (quint32 i = 0; i < samples; ++i) {
        // A slot is 2000 samples. Slots 0 to 5 give 440, 660, silence, 660, 440, silence, and then
        // the pattern repeats, every 1.5 seconds.
        const quint32 slot = i / (rate / 4);
        double value = 0;
        if (slot % 3 != 2) {
            const double frequency = slot % 2 ? 660.0 : 440.0;
            value = 8000.0 * std::sin(2.0 * M_PI * frequency * i / rate);
        }
        qToLittleEndian<qint16>(static_cast<qint16>(value), p + 44 + i * 2);
    }
    return wav;
}

} // namespace KestrelSim
