#include "viewer/pdf/pages/FaxPdfDrawer.h"

#include "fax_making/DocumentPages.h"
#include "fax_making/FaxBilevel.h"

#include <poppler-qt6.h>

#include <QDebug>

#include <cmath>

namespace KestrelApp::FaxMaking {

namespace {

// Lines of a page drawn at a time. The library draws each band on white paper in 32-bit colour, most of what a page
// costs in memory; but every band is drawn by a renderer of its own that loads the page's fonts and draws their
// glyphs anew, so each band costs a few milliseconds more. Half a fine A4 page, about 8 MB of colour.
constexpr int BandLines = 1160;

void logLibraryMessage(const QString& message, const QVariant&)
{
    qDebug("PDF library: %s", qPrintable(message));
}

} // namespace

std::unique_ptr<FaxPdfDrawer> FaxPdfDrawer::open(QIODevice* file, bool photo, QString& reason)
{
    Poppler::setDebugErrorFunction(logLibraryMessage, QVariant());
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    if (!document) {
        reason = QStringLiteral("PDFを読めません（壊れているか途中で切れています）");
        return nullptr;
    }
    if (document->isLocked()) {
        reason = QStringLiteral("パスワードで保護されたPDFは送信できません");
        return nullptr;
    }
    const int pages = document->numPages();
    if (pages <= 0) {
        reason = QStringLiteral("PDFにページがありません");
        return nullptr;
    }
    if (pages > PageFit::MaxPages) {
        reason = QStringLiteral("ページ数が多すぎます（%1ページまで）").arg(PageFit::MaxPages);
        return nullptr;
    }
    document->setRenderHint(Poppler::Document::Antialiasing, photo);
    document->setRenderHint(Poppler::Document::TextAntialiasing, photo);
    if (!photo)
        document->setRenderHint(Poppler::Document::ThinLineSolid, true);
    // Drawn on white paper: a band without a sheet under it would carry an alpha channel that the library lays over
    // its colours once more in a pass of its own over every pixel.
    reason.clear();
    return std::unique_ptr<FaxPdfDrawer>(new FaxPdfDrawer(std::move(document), photo));
}

FaxPdfDrawer::FaxPdfDrawer(std::unique_ptr<Poppler::Document> document, bool photo)
    : m_document(std::move(document)), m_photo(photo)
{
}

FaxPdfDrawer::~FaxPdfDrawer() = default;

int FaxPdfDrawer::pageCount() const
{
    return m_document->numPages();
}

QImage FaxPdfDrawer::fail(const QString& why)
{
    m_error = why;
    return {};
}

QImage FaxPdfDrawer::faxPage(int index, double yDpi)
{
    m_error.clear();
    const std::unique_ptr<Poppler::Page> pdfPage =
        index >= 0 && index < pageCount() ? m_document->page(index) : nullptr;
    if (!pdfPage)
        return fail(QStringLiteral("ページがありません"));
    if (!(yDpi == FineYDpi || yDpi == StandardYDpi))
        return fail(QStringLiteral("解像度が違います"));
    const QSizeF points = pdfPage->pageSizeF();
    double width = points.width() / 72.0;
    double height = points.height() / 72.0;
    if (!std::isfinite(width) || !std::isfinite(height) || width * XDpi < 1 || height * yDpi < 1)
        return fail(QStringLiteral("ページの大きさがありません"));
    const bool landscape = width > height;
    if (landscape)
        std::swap(width, height);
    const double s = PageFit::scale(width, height);
    // A turned page is drawn with its top to the left, as printers feed landscape pages.
    const double xres = XDpi * s;
    const double yres = yDpi * s;
    const Poppler::Page::Rotation rotation = landscape ? Poppler::Page::Rotate270 : Poppler::Page::Rotate0;
    const int pageWidth = std::min(PageWidth, int(std::ceil(width * s * XDpi - 0.01)));
    const int pageHeight = int(std::ceil(height * s * yDpi - 0.01));
    if (pageWidth < 1 || pageHeight < 1)
        return fail(QStringLiteral("ページの大きさがありません"));
    FaxBilevel::PageMaker maker(pageWidth, pageHeight, m_photo);
    if (maker.isNull())
        return fail(QStringLiteral("ページを描けません"));
    for (int top = 0; top < pageHeight; top += BandLines) {
        const int lines = std::min(BandLines, pageHeight - top);
        const QImage band = pdfPage->renderToImage(xres, yres, 0, top, pageWidth, lines, rotation);
        if (band.isNull() || band.width() > pageWidth)
            return fail(QStringLiteral("ページを描けません"));
        // What the library leaves short of the band, across or down, is paper.
        maker.addBand(band, lines);
    }
    return maker.take();
}

} // namespace KestrelApp::FaxMaking
