#include "viewer/pdf/pages/PdfFaxReader.h"

#include "platform/print/FaxPageLimits.h"

#include <poppler-qt6.h>

#include <QDebug>

#include <cmath>

namespace KestrelApp::Viewer {

namespace {

// The library's complaints about a damaged file go to the log, not to the terminal the program was started from.
void logLibraryMessage(const QString& message, const QVariant&)
{
    qDebug("PDF library: %s", qPrintable(message));
}

// Black for ink, white for paper, as the TIFF reader keeps fax pages: a colour table the other way round is widened
// to 32 bits a pixel where the page is drawn.
QImage threshold(const QImage& drawn)
{
    const QImage grey = drawn.convertToFormat(QImage::Format_Grayscale8);
    QImage page(grey.width(), grey.height(), QImage::Format_Mono);
    if (grey.isNull() || page.isNull())
        return {};
    page.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
    page.fill(1);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = page.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (in[x] < 128)
                out[x >> 3] &= uchar(~(0x80 >> (x & 7)));
        }
    }
    return page;
}

// Whether the page is black and white: a one-bit fax image drawn at another scale has a little grey along its edges,
// but a grey or colour page has areas of it (a 50 % box must not vanish at a threshold).
bool inkOnly(const QImage& drawn)
{
    const QImage grey = drawn.convertToFormat(QImage::Format_Grayscale8);
    const QImage rgb = drawn.convertToFormat(QImage::Format_RGB32);
    const qint64 allowed = qint64(grey.width()) * grey.height() / 200;
    qint64 between = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* level = grey.constScanLine(y);
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb dot = line[x];
            // Colour is never ink only.
            if (std::abs(qRed(dot) - qGreen(dot)) > 16 || std::abs(qGreen(dot) - qBlue(dot)) > 16)
                return false;
            if (level[x] >= 48 && level[x] < 208 && ++between > allowed)
                return false;
        }
    }
    return true;
}

QImage kept(const QImage& drawn)
{
    return drawn.convertToFormat(drawn.allGray() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

class PdfPageSource final : public FaxPageSource
{
public:
    explicit PdfPageSource(std::unique_ptr<Poppler::Document> document) : m_document(std::move(document)) {}

    int pageCount() const override { return m_document->numPages(); }
    QString errorString() const override { return m_error; }

    bool readPage(int index, Platform::FaxPage& page) override
    {
        const std::unique_ptr<Poppler::Page> pdfPage =
            index >= 0 && index < pageCount() ? m_document->page(index) : nullptr;
        if (!pdfPage) {
            m_error = QStringLiteral("ページがありません");
            return false;
        }
        // Points, a 72nd of an inch, as the page is shown (turned by its own rotation).
        const QSizeF points = pdfPage->pageSizeF();
        const double width = points.width() / 72.0 * PdfFaxReader::XDpi;
        const double height = points.height() / 72.0 * PdfFaxReader::YDpi;
        if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1) {
            m_error = QStringLiteral("ページの大きさがありません");
            return false;
        }
        // The library draws in colour, four bytes a dot, before the page becomes one-bit.
        if (points.width() / 72.0 > Platform::FaxPageLimits::MaxPageWidthInches ||
            points.height() / 72.0 > Platform::FaxPageLimits::MaxPageLengthInches ||
            width * height * 4 > double(Platform::FaxPageLimits::MaxColourBytes)) {
            m_error = QStringLiteral("ページが大きすぎます（%1×%2 mm）")
                          .arg(qRound(points.width() / 72.0 * 25.4))
                          .arg(qRound(points.height() / 72.0 * 25.4));
            return false;
        }
        const QImage drawn = pdfPage->renderToImage(PdfFaxReader::XDpi, PdfFaxReader::YDpi);
        // Black and white pages become one-bit fax pages; grey and colour ones stay as drawn.
        QImage image = drawn.isNull() ? QImage() : inkOnly(drawn) ? threshold(drawn) : kept(drawn);
        if (image.isNull()) {
            m_error = QStringLiteral("ページを描けません");
            return false;
        }
        page.image = std::move(image);
        page.xDpi = PdfFaxReader::XDpi;
        page.yDpi = PdfFaxReader::YDpi;
        m_error.clear();
        return true;
    }

private:
    std::unique_ptr<Poppler::Document> m_document;
    QString m_error;
};

} // namespace

PdfFaxReader::PdfFaxReader()
{
    Poppler::setDebugErrorFunction(logLibraryMessage, QVariant());
}

std::unique_ptr<FaxPageSource> PdfFaxReader::open(QIODevice* file, QString& error)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    if (!document) {
        error = QStringLiteral("PDFとして開けません");
        return nullptr;
    }
    if (document->isLocked()) {
        error = QStringLiteral("パスワードで保護されています");
        return nullptr;
    }
    // Ink as drawn: smoothed edges would turn grey and fray at the threshold.
    document->setRenderHint(Poppler::Document::Antialiasing, false);
    document->setRenderHint(Poppler::Document::TextAntialiasing, false);
    document->setPaperColor(Qt::white);
    if (document->numPages() <= 0) {
        error = QStringLiteral("ページがありません");
        return nullptr;
    }
    error.clear();
    return std::make_unique<PdfPageSource>(std::move(document));
}

} // namespace KestrelApp::Viewer
