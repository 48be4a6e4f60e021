/*
 * Opens a fax file as a list of pages and decodes each one on demand through a FaxPageSource. The
 * constructor picks the TIFF or the PDF reader; when opening fails, m_source stays null and the
 * page list empty, so the index checks against pageCount() also keep a missing source from being
 * used. page() fills an entry once, and the other methods work from those entries. Turning a page
 * changes only a number beside its image, which is applied when a turned copy is asked for.
 */
#include "viewer/FaxDocument.h"

#include "viewer/FaxBitmap.h"
#include "viewer/FaxPdfReader.h"

#include <QFileInfo>

#include <utility>

namespace KestrelApp::Viewer {

namespace {

// A4 at the fax's width: 1728 dots at 204 dpi across, 297 mm down.
constexpr double DefaultWidthInches = 1728.0 / 204.0;
constexpr double DefaultHeightInches = 297.0 / 25.4;

// Gives the TIFF reader the same interface as a PDF source, so the document handles both alike,
// and owns the reader.
class TiffPageSource final : public FaxPageSource
{
public:
    explicit TiffPageSource(std::unique_ptr<Platform::FaxTiffReader> reader) : m_reader(std::move(reader)) {}
    int pageCount() const override { return m_reader->pageCount(); }
    bool readPage(int index, Platform::FaxPage& page) override { return m_reader->readPage(index, page); }
    QString errorString() const override { return m_reader->errorString(); }

private:
    std::unique_ptr<Platform::FaxTiffReader> m_reader;
};

} // namespace

FaxDocument::FaxDocument(const QString& path) : m_path(path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        m_openError = QStringLiteral("ファイルが見つかりません：%1").arg(info.fileName());
        return;
    }
    if (!Platform::FaxTiffReader::looksLikeTiff(path)) {
        if (FaxPdfReader::looksLikePdf(path))
            openPdf(info);
        else
            m_openError = QStringLiteral("FAXの画像（TIFF）ではないため表示できません：%1").arg(info.fileName());
        return;
    }
    auto reader = std::make_unique<Platform::FaxTiffReader>(path);
    if (!reader->isOpen() || reader->pageCount() <= 0) {
        // Both texts go into one arg() call, so a "%2" inside a file name is not taken for a
        // placeholder.
        m_openError = QStringLiteral("FAXの画像を読めません：%1（%2）")
                          .arg(info.fileName(), reader->errorString().isEmpty() ? QStringLiteral("ページがありません")
                                                                                : reader->errorString());
        return;
    }
    m_pages.resize(size_t(reader->pageCount()));
    // A file cut short loses the pages after the cut without a word: the count simply ends there. Asking for the
    // page after the last tells the two apart, as it answers the reader's own "no such page" (as for a page before
    // the first) only when the file ends where it should.
    Platform::FaxPage none;
    reader->readPage(-1, none);
    // Kept as a copy, because the text is compared after another readPage call.
    const QString noSuchPage = reader->errorString();
    if (!reader->readPage(reader->pageCount(), none) && reader->errorString() != noSuchPage)
        m_tailError = reader->errorString();
    // Comes last, as the checks above still use the reader that is moved away here.
    m_source = std::make_unique<TiffPageSource>(std::move(reader));
}

void FaxDocument::openPdf(const QFileInfo& info)
{
    FaxPdfReaderCom* pdf = FaxPdfReader::get();
    if (!pdf) {
        m_openError = QStringLiteral("PDFを表示する部品がないため表示できません：%1").arg(info.fileName());
        return;
    }
    QString error;
    auto source = pdf->open(m_path, error);
    if (!source || source->pageCount() <= 0) {
        m_openError = QStringLiteral("FAXのPDFを読めません：%1（%2）")
                          .arg(info.fileName(), error.isEmpty() ? QStringLiteral("ページがありません") : error);
        return;
    }
    // The count has to be taken before the source is moved into m_source.
    m_pages.resize(size_t(source->pageCount()));
    m_source = std::move(source);
}

FaxDocument::~FaxDocument() = default;

// The pointer leads into m_pages, which is not resized after construction, so it holds for the
// document's lifetime.
const Platform::FaxPage* FaxDocument::page(int index)
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    Page& entry = m_pages[size_t(index)];
    if (!entry.decoded) {
        // Set before the outcome is known, so an unreadable page is tried once and its error kept.
        entry.decoded = true;
        entry.readable = m_source->readPage(index, entry.page);
        if (!entry.readable) {
            entry.error = m_source->errorString();
            // Drops whatever a failed read left behind, so decodedBytes() does not count it.
            entry.page = Platform::FaxPage();
        }
    }
    return entry.readable ? &entry.page : nullptr;
}

bool FaxDocument::isDecoded(int index) const
{
    return index >= 0 && index < pageCount() && m_pages[size_t(index)].decoded;
}

// Also false for a page not yet asked for; a failed page is one that is decoded but not readable.
bool FaxDocument::isReadable(int index) const
{
    return index >= 0 && index < pageCount() && m_pages[size_t(index)].readable;
}

int FaxDocument::turns(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages[size_t(index)].turns : 0;
}

void FaxDocument::turn(int index, int quarterTurns)
{
    if (index >= 0 && index < pageCount()) {
        int& turns = m_pages[size_t(index)].turns;
        // Keeps the sum within 0 to 3, also when turning back: 0 with -1 gives 3.
        turns = (((turns + quarterTurns) % 4) + 4) % 4;
    }
}

Platform::FaxPage FaxDocument::turnedPage(int index)
{
    const Platform::FaxPage* read = page(index);
    if (!read)
        return {};
    const int quarter = turns(index);
    Platform::FaxPage result;
    result.image = FaxBitmap::turned(read->image, quarter);
    // A quarter turn swaps the axes, so a page of 204 by 98 dpi becomes 98 by 204 and keeps its
    // physical shape.
    result.xDpi = quarter % 2 ? read->yDpi : read->xDpi;
    result.yDpi = quarter % 2 ? read->xDpi : read->yDpi;
    return result;
}

QSizeF FaxDocument::shownInches(int index) const
{
    if (index < 0 || index >= pageCount())
        return {};
    // The page itself, else the nearest one read before it, else the first one read after it.
    const Page* known = nullptr;
    for (int i = index; i >= 0 && !known; --i)
        known = m_pages[size_t(i)].readable ? &m_pages[size_t(i)] : nullptr;
    for (int i = index + 1; i < pageCount() && !known; ++i)
        known = m_pages[size_t(i)].readable ? &m_pages[size_t(i)] : nullptr;
    const QSizeF size = known ? QSizeF(known->page.widthInches(), known->page.heightInches())
                              : QSizeF(DefaultWidthInches, DefaultHeightInches);
    // The turn is the page's own, even when the size was borrowed from a neighbour.
    return m_pages[size_t(index)].turns % 2 ? size.transposed() : size;
}

QString FaxDocument::problem() const
{
    if (!m_source)
        return m_openError;
    int failed = 0;
    QString first;
    for (int i = 0; i < pageCount(); ++i) {
        const Page& entry = m_pages[size_t(i)];
        // Counts every failed page but words only the first. With pages 2, 5 and 7 unreadable, the
        // text names page 2 and adds that 2 more failed. Pages not yet asked for are not counted.
        if (entry.decoded && !entry.readable && failed++ == 0)
            first = QStringLiteral("%1ページ目を読めません（%2）").arg(i + 1).arg(entry.error);
    }
    if (failed > 1)
        first += QStringLiteral("。ほかに%1ページを読めません").arg(failed - 1);
    if (!m_tailError.isEmpty()) {
        const QString tail = QStringLiteral("%1ページ目より後を読めません（%2）").arg(pageCount()).arg(m_tailError);
        first = first.isEmpty() ? tail : first + QStringLiteral("。") + tail;
    }
    return first;
}

qint64 FaxDocument::decodedBytes() const
{
    qint64 bytes = 0;
    // Pages unread or unreadable hold a null image and add 0.
    for (const Page& entry : m_pages)
        bytes += entry.page.image.sizeInBytes();
    return bytes;
}

} // namespace KestrelApp::Viewer
