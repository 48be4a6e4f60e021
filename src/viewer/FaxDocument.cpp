#include "viewer/FaxDocument.h"

#include "viewer/FaxBitmap.h"
#include "viewer/FaxPdfReader.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace KestrelApp::Viewer {

namespace {

// A4 at the fax's width: 1728 dots at 204 dpi across, 297 mm down.
constexpr double DefaultWidthInches = 1728.0 / 204.0;
constexpr double DefaultHeightInches = 297.0 / 25.4;

class TiffPageSource final : public FaxPageSource
{
public:
    explicit TiffPageSource(std::unique_ptr<Platform::FaxTiffReader> reader, int count)
        : m_reader(std::move(reader)), m_count(count)
    {
    }
    // Counted no further than a document shows, and one more to tell there are more.
    int pageCount() const override { return m_count; }
    bool readPage(int index, Platform::FaxPage& page) override { return m_reader->readPage(index, page); }
    bool readCoded(int index, Platform::FaxPage& page, bool& ended) override
    {
        return m_reader->readCoded(index, page, ended);
    }
    QString errorString() const override { return m_reader->errorString(); }
    void abandon() override { m_reader->abandon(); }

private:
    std::unique_ptr<Platform::FaxTiffReader> m_reader;
    int m_count;
};

// What a decoded page keeps: its dots, and the file's coded data kept with them for a PDF.
qint64 bytesOf(const Platform::FaxPage& page)
{
    return page.image.sizeInBytes() + page.g4.size();
}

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
    } else {
        auto reader = std::make_unique<Platform::FaxTiffReader>(path);
        const int count = reader->isOpen() ? reader->pageCount(MaxPages + 1) : 0;
        if (count <= 0) {
            m_openError =
                QStringLiteral("FAXの画像を読めません：%1（%2）")
                    .arg(info.fileName(), reader->errorString().isEmpty() ? QStringLiteral("ページがありません")
                                                                          : reader->errorString());
            return;
        }
        setPageCount(count);
        // A file cut short loses the pages after the cut without a word: the count simply ends there. Asking for
        // the page after the last tells the two apart, as it answers the reader's own "no such page" (as for a page
        // before the first) only when the file ends where it should.
        Platform::FaxPage none;
        reader->readPage(-1, none);
        const QString noSuchPage = reader->errorString();
        if (m_listedPages <= MaxPages && !reader->readPage(count, none) && reader->errorString() != noSuchPage)
            m_tailError = reader->errorString();
        m_source = std::make_unique<TiffPageSource>(std::move(reader), count);
    }
    if (m_source)
        m_decoder = std::thread([this] { decodeLoop(); });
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
    setPageCount(source->pageCount());
    m_source = std::move(source);
}

void FaxDocument::setPageCount(int listed)
{
    m_listedPages = listed;
    m_pages.resize(size_t(std::min(listed, MaxPages)));
}

FaxDocument::~FaxDocument()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_requests.clear();
    }
    m_wake.notify_all();
    if (m_source)
        m_source->abandon();
    if (m_decoder.joinable())
        m_decoder.join();
}

std::shared_ptr<const Platform::FaxPage> FaxDocument::page(int index)
{
    return decode(index, true);
}

std::shared_ptr<const Platform::FaxPage> FaxDocument::decode(int index, bool stay)
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Page& entry = m_pages[size_t(index)];
        if (entry.decoded && (!entry.readable || entry.page)) {
            entry.lastUse = ++m_uses;
            return entry.page;
        }
    }
    const std::lock_guard<std::mutex> decoding(m_decodeMutex);
    {
        // Another thread may have decoded it meanwhile.
        const std::lock_guard<std::mutex> lock(m_mutex);
        Page& entry = m_pages[size_t(index)];
        if (entry.decoded && (!entry.readable || entry.page)) {
            entry.lastUse = ++m_uses;
            return entry.page;
        }
    }
    auto read = std::make_shared<Platform::FaxPage>();
    if (!m_source->readPage(index, *read)) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Page& entry = m_pages[size_t(index)];
        entry.decoded = true;
        entry.readable = false;
        entry.error = m_source->errorString();
        return nullptr;
    }
    keep(index, read, stay);
    return read;
}

void FaxDocument::keep(int index, std::shared_ptr<const Platform::FaxPage> page, bool stay)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Page& entry = m_pages[size_t(index)];
    entry.decoded = true;
    entry.readable = true;
    entry.inches = QSizeF(page->widthInches(), page->heightInches());
    if (!stay)
        return;
    entry.lastUse = ++m_uses;
    m_decodedBytes += bytesOf(*page);
    entry.page = std::move(page);
    // The budget: the pages used longest ago go first; the one just read stays whatever it costs.
    while (m_decodedBytes > MaxDecodedBytes) {
        Page* oldest = nullptr;
        for (Page& other : m_pages) {
            if (other.page && &other != &entry && (!oldest || other.lastUse < oldest->lastUse))
                oldest = &other;
        }
        if (!oldest)
            break;
        m_decodedBytes -= bytesOf(*oldest->page);
        oldest->page.reset();
    }
}

bool FaxDocument::isDecoded(int index) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return index >= 0 && index < pageCount() && m_pages[size_t(index)].decoded;
}

bool FaxDocument::isReadable(int index) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return index >= 0 && index < pageCount() && m_pages[size_t(index)].readable;
}

int FaxDocument::turns(int index) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return index >= 0 && index < pageCount() ? m_pages[size_t(index)].turns : 0;
}

void FaxDocument::turn(int index, int quarterTurns)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= 0 && index < pageCount()) {
        int& turns = m_pages[size_t(index)].turns;
        turns = (((turns + quarterTurns) % 4) + 4) % 4;
    }
}

Platform::FaxPage FaxDocument::turnedPage(int index)
{
    // A save or a print walks every page once: the pages it reads would only push out those in view.
    const std::shared_ptr<const Platform::FaxPage> read = decode(index, false);
    if (!read)
        return {};
    const int quarter = turns(index);
    Platform::FaxPage result;
    result.image = FaxBitmap::turned(read->image, quarter);
    result.xDpi = quarter % 2 ? read->yDpi : read->xDpi;
    result.yDpi = quarter % 2 ? read->xDpi : read->yDpi;
    if (quarter == 0)
        result.g4 = read->g4;
    return result;
}

Platform::FaxPage FaxDocument::pageForPdf(int index)
{
    if (index < 0 || index >= pageCount())
        return {};
    bool readBefore = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const Page& entry = m_pages[size_t(index)];
        if (entry.decoded && !entry.readable)
            return {};
        readBefore = entry.decoded;
    }
    if (turns(index) == 0) {
        Platform::FaxPage coded;
        bool ended = false;
        bool read = false;
        {
            const std::lock_guard<std::mutex> decoding(m_decodeMutex);
            read = m_source->readCoded(index, coded, ended);
        }
        // Data without its end may be cut short: the decoder finds that out and leaves the page out with its reason.
        if (read && (ended || readBefore))
            return coded;
    }
    return turnedPage(index);
}

QSizeF FaxDocument::shownInches(int index) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= pageCount())
        return {};
    // The page itself, else the nearest one read before it, else the first one read after it.
    const Page* known = nullptr;
    for (int i = index; i >= 0 && !known; --i)
        known = m_pages[size_t(i)].readable ? &m_pages[size_t(i)] : nullptr;
    for (int i = index + 1; i < pageCount() && !known; ++i)
        known = m_pages[size_t(i)].readable ? &m_pages[size_t(i)] : nullptr;
    const QSizeF size = known ? known->inches : QSizeF(DefaultWidthInches, DefaultHeightInches);
    return m_pages[size_t(index)].turns % 2 ? size.transposed() : size;
}

void FaxDocument::requestPicture(int index, QSize size, bool urgent)
{
    if (index < 0 || index >= pageCount() || size.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const int quarter = m_pages[size_t(index)].turns;
        for (const Request& queued : m_requests) {
            if (queued.index == index && queued.size == size && queued.turns == quarter)
                return;
        }
        const QImage::Format format = urgent && qint64(size.width()) * size.height() * 4 <= MaxScreenPictureBytes
                                          ? QImage::Format_RGB32
                                          : QImage::Format_Grayscale8;
        if (urgent)
            m_requests.push_front({index, size, quarter, format});
        else
            m_requests.push_back({index, size, quarter, format});
    }
    m_wake.notify_one();
}

void FaxDocument::decodeLoop()
{
    for (;;) {
        Request request{};
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
            if (m_stopping)
                return;
            request = m_requests.front();
            m_requests.pop_front();
        }
        const std::shared_ptr<const Platform::FaxPage> read = page(request.index);
        QImage picture;
        if (read) {
            const QSize unturned = request.turns % 2 ? request.size.transposed() : request.size;
            picture = FaxBitmap::turned(FaxBitmap::scaledGrey(read->image, unturned, request.format), request.turns);
        }
        // Delivered on the document's own thread, where the window is; the destructor waits for this thread, so
        // the document is still there when the call is made.
        QMetaObject::invokeMethod(
            this,
            [this, request, picture] { Q_EMIT pictureReady(request.index, request.size, request.turns, picture); },
            Qt::QueuedConnection);
    }
}

QString FaxDocument::problem() const
{
    if (!m_source)
        return m_openError;
    const std::lock_guard<std::mutex> lock(m_mutex);
    int failed = 0;
    QString first;
    for (int i = 0; i < pageCount(); ++i) {
        const Page& entry = m_pages[size_t(i)];
        if (entry.decoded && !entry.readable && failed++ == 0)
            first = QStringLiteral("%1ページ目を読めません（%2）").arg(i + 1).arg(entry.error);
    }
    if (failed > 1)
        first += QStringLiteral("。ほかに%1ページを読めません").arg(failed - 1);
    const auto add = [&first](const QString& more) {
        first = first.isEmpty() ? more : first + QStringLiteral("。") + more;
    };
    if (!m_tailError.isEmpty())
        add(QStringLiteral("%1ページ目より後を読めません（%2）").arg(pageCount()).arg(m_tailError));
    if (m_listedPages > MaxPages)
        add(QStringLiteral("%1ページを超えるため、最初の%1ページだけを表示します").arg(MaxPages));
    return first;
}

qint64 FaxDocument::decodedBytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_decodedBytes;
}

} // namespace KestrelApp::Viewer
