#pragma once

#include "platform/print/FaxPageLimits.h"
#include "viewer/FaxPageSource.h"

#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace KestrelApp::Viewer {

// The pages of one fax file (a TIFF, or a PDF when the PDF library is present), each decoded when it is needed and
// kept as the reader gave it (one-bit for fax pages) while the decoded pages of the document stay within
// MaxDecodedBytes: past it the page used longest ago is let go, and decoded again when it is needed again. The file
// stays open while the document lives, so a file deleted or replaced meanwhile still gives the pages it had; a page
// that cannot be read is left out with its reason, the others stay. A document shows at most MaxPages pages, the
// most one print job takes; problem() says so for a file with more.
//
// Decoding never runs on the window's thread: the window asks for a page's picture (requestPicture) and gets it by
// pictureReady from the document's own decoding thread. page() and turnedPage() decode on the caller's thread and
// are for the threads that save or print; every function may be called from any thread.
class FaxDocument : public QObject
{
    Q_OBJECT
public:
    explicit FaxDocument(const QString& path);
    // Abandons a page being decoded: a window closes at once whatever its file is doing.
    ~FaxDocument() override;
    FaxDocument(const FaxDocument&) = delete;
    FaxDocument& operator=(const FaxDocument&) = delete;

    QString path() const { return m_path; }
    // False when the file is no fax image at all; the reason is then problem().
    bool isFax() const { return m_source != nullptr; }
    // Pages shown, readable or not: those the file lists, up to MaxPages.
    int pageCount() const { return int(m_pages.size()); }

    // The page as read (not turned); null when it cannot be read. Decodes it when it is not in memory.
    std::shared_ptr<const Platform::FaxPage> page(int index);
    // The page has been read, or found unreadable.
    bool isDecoded(int index) const;
    bool isReadable(int index) const;

    // Quarter turns clockwise (0 to 3) the page is shown with.
    int turns(int index) const;
    void turn(int index, int quarterTurns);
    // The page as shown, at full resolution, its resolutions swapped with a quarter turn; an empty page when it
    // cannot be read. A page not in memory is decoded for the caller alone: the pages kept stay as they were.
    Platform::FaxPage turnedPage(int index);
    // The page as "PDF保存" writes it: an unturned page of one strip of G4 as the file's coded data alone, read
    // without decoding (as a file converter copies it) when the data is whole or the page has been read before, and
    // not kept; any other page as turnedPage gives it.
    Platform::FaxPage pageForPdf(int index);
    // The size in inches the page is shown at, turned. Before it is decoded, the size of the page read nearest
    // before it (faxes keep one size), or an A4 page.
    QSizeF shownInches(int index) const;

    // Asks the decoding thread for the page as shown (turned as now), scaled to `size` in shades of grey;
    // pictureReady brings it with the turns it was drawn with, or a null picture for a page that cannot be read.
    // Asking again for a picture on its way is free. An urgent one (a page in view) goes before the others, and comes
    // in the screen's own format (Format_RGB32) up to MaxScreenPictureBytes, so that painting it is a plain copy.
    void requestPicture(int index, QSize size, bool urgent = false);

    // One line on what could not be read; empty when everything read so far was fine.
    QString problem() const;
    // The memory the decoded pages take, with the coded data they keep for a PDF.
    qint64 decodedBytes() const;

    static constexpr qint64 MaxDecodedBytes = 64ll * 1024 * 1024;
    // Past it a picture in view stays grey, a quarter of the memory: at a high zoom memory matters more.
    static constexpr qint64 MaxScreenPictureBytes = 16ll * 1024 * 1024;
    static constexpr int MaxPages = Platform::FaxPageLimits::MaxJobPages;

Q_SIGNALS:
    void pictureReady(int index, QSize size, int turns, const QImage& picture);

private:
    void openPdf(const QFileInfo& info);
    void setPageCount(int listed);
    // The page, decoded when it is not in memory, and then kept within the budget when it is to stay.
    std::shared_ptr<const Platform::FaxPage> decode(int index, bool stay);
    void keep(int index, std::shared_ptr<const Platform::FaxPage> page, bool stay);
    void decodeLoop();

    struct Page
    {
        std::shared_ptr<const Platform::FaxPage> page;
        QSizeF inches;
        bool decoded = false;
        bool readable = false;
        QString error;
        int turns = 0;
        quint64 lastUse = 0;
    };
    struct Request
    {
        int index;
        QSize size;
        int turns;
        QImage::Format format;
    };

    QString m_path;
    std::unique_ptr<FaxPageSource> m_source;
    QString m_openError;
    // Why the file ends before the page after the last one it lists.
    QString m_tailError;
    int m_listedPages = 0;

    mutable std::mutex m_mutex;
    std::vector<Page> m_pages;
    qint64 m_decodedBytes = 0;
    quint64 m_uses = 0;
    // One page decoded at a time: the readers are not made for more.
    std::mutex m_decodeMutex;

    std::condition_variable m_wake;
    std::deque<Request> m_requests;
    bool m_stopping = false;
    std::thread m_decoder;
};

} // namespace KestrelApp::Viewer
