#include "fax_making/DocumentPages.h"

#include "fax_making/FaxBilevel.h"
#include "fax_making/FaxMakingRequest.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace KestrelApp::FaxMaking {

double PageFit::scale(double widthInches, double heightInches)
{
    const double lineInches = PageWidth / XDpi;
    double s = 1.0;
    if (widthInches > lineInches)
        s = lineInches / widthInches;
    if (heightInches * s > MaxLengthInches)
        s = MaxLengthInches / heightInches;
    return s;
}

namespace {

QString named(const QString& path, const QString& what)
{
    return QStringLiteral("%1：%2").arg(what, QFileInfo(path).fileName());
}

bool looksLikePdf(QFile& file)
{
    return file.read(1024).contains("%PDF-");
}

// Flattened on white paper, in greys.
QImage grey(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage paper(image.size(), QImage::Format_RGB32);
    if (paper.isNull())
        return {};
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, image);
    painter.end();
    return paper.convertToFormat(QImage::Format_Grayscale8);
}

class PdfPages final : public DocumentPages
{
public:
    // Lines of a page drawn at a time. The library draws each band on white paper in 32-bit colour, most of what a
    // page costs in memory; but every band is drawn by a renderer of its own that loads the page's fonts and draws
    // their glyphs anew, so each band costs a few milliseconds more. Half a fine A4 page, about 8 MB of colour.
    static constexpr int BandLines = 1160;

    explicit PdfPages(std::unique_ptr<Poppler::Document> document) : m_document(std::move(document)) {}
    int pageCount() const override { return m_document->numPages(); }
    QString errorString() const override { return m_error; }

    QImage page(int index, double yDpi) override
    {
        QImage grey;
        std::vector<uchar> greys;
        int y = 0;
        const bool drawn = draw(
            index, yDpi,
            [&](int width, int height) {
                grey = QImage(width, height, QImage::Format_Grayscale8);
                greys.assign(size_t(width), 255);
                return !grey.isNull();
            },
            [&](const QImage& band, int lines) {
                // What the library leaves short of the band, across or down, is paper.
                for (int row = 0; row < lines; ++row, ++y) {
                    if (row < band.height()) {
                        FaxBilevel::greyRow(band, row, greys.data());
                        std::fill(greys.begin() + band.width(), greys.end(), uchar(255));
                    } else {
                        std::fill(greys.begin(), greys.end(), uchar(255));
                    }
                    std::memcpy(grey.scanLine(y), greys.data(), greys.size());
                }
            });
        return drawn ? grey : QImage();
    }

    // Straight into black and white, a band at a time, without a page of greys between.
    QImage faxPage(int index, double yDpi, bool photo) override
    {
        std::optional<FaxBilevel::PageMaker> maker;
        const bool drawn = draw(
            index, yDpi,
            [&](int width, int height) {
                maker.emplace(width, height, photo);
                return !maker->isNull();
            },
            [&](const QImage& band, int lines) { maker->addBand(band, lines); });
        return drawn ? maker->take() : QImage();
    }

private:
    // Draws the page in bands of lines and hands them on, top to bottom: begin(width, height) first (false when
    // there is no memory for the page), then band(image, lines) for each band of `lines` lines of the page, of which
    // the image may hold fewer lines or a narrower width (the rest is paper).
    bool draw(int index, double yDpi, const std::function<bool(int, int)>& begin,
              const std::function<void(const QImage&, int)>& band)
    {
        const std::unique_ptr<Poppler::Page> pdfPage =
            index >= 0 && index < pageCount() ? m_document->page(index) : nullptr;
        if (!pdfPage)
            return fail(QStringLiteral("ページがありません"));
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
        if (!begin(pageWidth, pageHeight))
            return fail(QStringLiteral("ページを描けません"));
        for (int top = 0; top < pageHeight; top += BandLines) {
            const int lines = std::min(BandLines, pageHeight - top);
            const QImage drawn = pdfPage->renderToImage(xres, yres, 0, top, pageWidth, lines, rotation);
            if (drawn.isNull() || drawn.width() > pageWidth)
                return fail(QStringLiteral("ページを描けません"));
            band(drawn, lines);
        }
        return true;
    }

    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    std::unique_ptr<Poppler::Document> m_document;
    QString m_error;
};

class ImagePages final : public DocumentPages
{
public:
    ImagePages(const QString& path, int count) : m_path(path), m_count(count) {}
    int pageCount() const override { return m_count; }
    QString errorString() const override { return m_error; }

    QImage page(int index, double yDpi) override
    {
        QImageReader reader(m_path);
        reader.setAutoTransform(true);
        reader.setAllocationLimit(int(PageFit::MaxImagePixels * 4 / (1024 * 1024)));
        for (int i = 0; i < index; ++i) {
            if (!reader.jumpToNextImage())
                return fail(QStringLiteral("ページがありません"));
        }
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() > PageFit::MaxImagePixels)
            return fail(QStringLiteral("画像が大きすぎます"));
        const QImage image = reader.read();
        if (image.isNull())
            return fail(QStringLiteral("画像を読めません（%1）").arg(reader.errorString()));
        // The image's own size on paper; one that says nothing of it counts as a screen's 96 dots an inch.
        const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
        double width = image.width() / (dpmX * 0.0254);
        double height = image.height() / (dpmY * 0.0254);
        const bool landscape = width > height;
        if (landscape)
            std::swap(width, height);
        const double s = PageFit::scale(width, height);
        const int targetWidth = std::clamp(int(std::lround(width * XDpi * s)), 1, PageWidth);
        const int targetHeight = std::max(1, int(std::lround(height * yDpi * s)));
        QImage turned = landscape ? image.transformed(QTransform().rotate(-90)) : image;
        QImage result = grey(turned.scaled(targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        if (result.isNull())
            return fail(QStringLiteral("画像を変換できません"));
        return result;
    }

private:
    QImage fail(const QString& why)
    {
        m_error = why;
        return {};
    }

    QString m_path;
    int m_count;
    QString m_error;
};

void logLibraryMessage(const QString& message, const QVariant&)
{
    qDebug("PDF library: %s", qPrintable(message));
}

std::unique_ptr<DocumentPages> openPdf(const QString& path, bool photo, QString& error)
{
    Poppler::setDebugErrorFunction(logLibraryMessage, QVariant());
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) {
        error = named(path, QStringLiteral("PDFを読めません（壊れているか途中で切れています）"));
        return nullptr;
    }
    if (document->isLocked()) {
        error = named(path, QStringLiteral("パスワードで保護されたPDFは送信できません"));
        return nullptr;
    }
    const int pages = document->numPages();
    if (pages <= 0) {
        error = named(path, QStringLiteral("PDFにページがありません"));
        return nullptr;
    }
    if (pages > PageFit::MaxPages) {
        error = named(path, QStringLiteral("ページ数が多すぎます（%1ページまで）").arg(PageFit::MaxPages));
        return nullptr;
    }
    document->setRenderHint(Poppler::Document::Antialiasing, photo);
    document->setRenderHint(Poppler::Document::TextAntialiasing, photo);
    if (!photo)
        document->setRenderHint(Poppler::Document::ThinLineSolid, true);
    // Drawn on white paper: a band without a sheet under it would carry an alpha channel that the library lays
    // over its colours once more in a pass of its own over every pixel.
    return std::make_unique<PdfPages>(std::move(document));
}

std::unique_ptr<DocumentPages> openImage(const QString& path, QString& error)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        error = named(path, QStringLiteral("PDFまたは画像として読めません"));
        return nullptr;
    }
    int count = reader.imageCount();
    if (count <= 0)
        count = 1;
    if (count > PageFit::MaxPages) {
        error = named(path, QStringLiteral("ページ数が多すぎます（%1ページまで）").arg(PageFit::MaxPages));
        return nullptr;
    }
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > PageFit::MaxImagePixels) {
        error = named(path, QStringLiteral("画像が大きすぎます（%1×%2ピクセル）").arg(size.width()).arg(size.height()));
        return nullptr;
    }
    return std::make_unique<ImagePages>(path, count);
}

} // namespace

QImage DocumentPages::faxPage(int index, double yDpi, bool photo)
{
    const QImage drawn = page(index, yDpi);
    return drawn.isNull() ? QImage() : FaxBilevel::toFaxPage(drawn, photo);
}

std::unique_ptr<DocumentPages> DocumentPages::open(const QString& path, bool photo, QString& error)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        error = named(path, QStringLiteral("ファイルを読めません"));
        return nullptr;
    }
    if (file.size() == 0) {
        error = named(path, QStringLiteral("ファイルが空です"));
        return nullptr;
    }
    if (looksLikePdf(file))
        return openPdf(path, photo, error);
    return openImage(path, error);
}

} // namespace KestrelApp::FaxMaking
