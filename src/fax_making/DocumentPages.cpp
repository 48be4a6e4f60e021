/*
 * Opens a document as a row of pages, telling PDF from image by content rather than by file
 * suffix. open checks the file and passes it to openPdfPages or openImage; the latter checks the
 * page count and first page's size and creates an ImagePages. That object keeps just the path and
 * the count and decodes anew at each page call, so the file must stay in place while it is in use.
 * faxPage turns what page returns into black and white.
 */
#include "fax_making/DocumentPages.h"

#include "fax_making/FaxBilevel.h"
#include "fax_making/FaxMakingRequest.h"
#include "fax_making/PdfProgramPages.h"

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

namespace {

QString named(const QString& path, const QString& what)
{
    return QStringLiteral("%1：%2").arg(what, QFileInfo(path).fileName());
}

bool looksLikePdf(QFile& file)
{
    // The marker may follow other leading bytes, hence the search in the first 1024. The read
    // moves the file position, which does not matter because the document is opened again by path.
    return file.read(1024).contains("%PDF-");
}

// Flattened on white paper, in greys.
QImage grey(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    // Converting straight to grey would lose the alpha, and clear areas could come out black.
    QImage paper(image.size(), QImage::Format_RGB32);
    if (paper.isNull())
        return {};
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, image);
    painter.end();
    return paper.convertToFormat(QImage::Format_Grayscale8);
}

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
        // The limit is in megabytes: 48 M pixels of 4 bytes give 192. It also holds for formats
        // that cannot tell their size before decoding.
        reader.setAllocationLimit(int(PageFit::MaxImagePixels * 4 / (1024 * 1024)));
        // The reader is new and stands at the first image, so index steps lead to the page wanted;
        // page 0 needs none.
        for (int i = 0; i < index; ++i) {
            if (!reader.jumpToNextImage())
                return fail(QStringLiteral("ページがありません"));
        }
        const QSize size = reader.size();
        // Checked again for each page because openImage saw the size of the first one only. The
        // 64-bit product cannot overflow as an int would.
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
        // From here width and height are those of the upright page; the image itself is turned
        // below, before it is scaled to them.
        const bool landscape = width > height;
        if (landscape)
            std::swap(width, height);
        // A page 20 inches long that fits the line in width gets 16.54 / 20 = 0.827.
        const double s = PageFit::scale(width, height);
        // Across and down have different resolutions, so 5 by 5 inches at a yDpi of 102 become
        // 1020 by 510 pixels, and the scaling must ignore the aspect ratio. The lower bound of 1
        // keeps a very thin image from vanishing; the upper one holds rounding within the fax
        // line.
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
        // Not cleared by a later page that succeeds, so the reason is meaningful only right after
        // a null page.
        m_error = why;
        return {};
    }

    QString m_path;
    int m_count;
    QString m_error;
};

std::unique_ptr<DocumentPages> openImage(const QString& path, QString& error)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        error = named(path, QStringLiteral("PDFまたは画像として読めません"));
        return nullptr;
    }
    int count = reader.imageCount();
    // A format that does not tell its number of images counts as a single page.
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
    // photo matters at opening for a PDF alone; an image meets it later, in faxPage.
    if (looksLikePdf(file))
        return openPdfPages(path, photo, error);
    return openImage(path, error);
}

} // namespace KestrelApp::FaxMaking
