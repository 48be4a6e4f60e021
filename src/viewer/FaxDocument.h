#pragma once

#include "viewer/FaxPageSource.h"

#include <QFileInfo>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace KestrelApp::Viewer {

// The pages of one fax file (a TIFF, or a PDF when the PDF library is present), each decoded the first time it is asked
// for and kept as the reader gave it (one-bit for fax pages). The file stays open while the document lives, so a file
// deleted or replaced meanwhile still gives the pages it had; a page that cannot be read is left out with its reason,
// the others stay.
class FaxDocument
{
public:
    explicit FaxDocument(const QString& path);
    ~FaxDocument();
    FaxDocument(const FaxDocument&) = delete;
    FaxDocument& operator=(const FaxDocument&) = delete;

    QString path() const { return m_path; }
    // False when the file is no fax image at all; the reason is then problem().
    bool isFax() const { return m_source != nullptr; }
    // Pages the file lists, readable or not.
    int pageCount() const { return int(m_pages.size()); }

    // The page as read (not turned); null when it cannot be read. Decodes it on the first call.
    const Platform::FaxPage* page(int index);
    // The page has been read, or found unreadable.
    bool isDecoded(int index) const;
    bool isReadable(int index) const;

    // Quarter turns clockwise (0 to 3) the page is shown with.
    int turns(int index) const;
    void turn(int index, int quarterTurns);
    // The page as shown, at full resolution, its resolutions swapped with a quarter turn; an empty page when it
    // cannot be read.
    Platform::FaxPage turnedPage(int index);
    // The size in inches the page is shown at, turned. Before it is decoded, the size of the page read nearest
    // before it (faxes keep one size), or an A4 page.
    QSizeF shownInches(int index) const;

    // One line on what could not be read; empty when everything read so far was fine.
    QString problem() const;
    // The memory the decoded pages take.
    qint64 decodedBytes() const;

private:
    void openPdf(const QFileInfo& info);

    struct Page
    {
        Platform::FaxPage page;
        bool decoded = false;
        bool readable = false;
        QString error;
        int turns = 0;
    };

    QString m_path;
    std::unique_ptr<FaxPageSource> m_source;
    QString m_openError;
    // Why the file ends before the page after the last one it lists.
    QString m_tailError;
    std::vector<Page> m_pages;
};

} // namespace KestrelApp::Viewer
