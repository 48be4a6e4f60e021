// The viewer's PDF path: a file named as the service names a fax, taken for a PDF by its contents alone, and read as
// the page drawing program reads it (that program's own reader, here in the fuzzer's process so that its faults and
// its coverage are seen): the PDF library opens it and its first pages and its last one are drawn at fax resolution,
// each refused beyond the page budget or kept as a one-bit, grey or colour page. The same program's other reader, of
// documents to be faxed, draws the first page of the same input as a fax page.

#include "FuzzSupport.h"

#include "fax_making/DocumentPages.h"
#include "fax_making/FaxMakingRequest.h"
#include "platform/print/FaxPageLimits.h"
#include "viewer/FaxPdfReader.h"
#include "viewer/pdf/pages/FaxPdfDrawer.h"
#include "viewer/pdf/pages/PdfFaxReader.h"

#include <QFile>

#include <cmath>
#include <memory>

using namespace KestrelApp;
using TesselaFuzz::check;

namespace {

// As the fax making asks: text or photo, at fine or standard resolution, by the input's length.
void drawForFax(QFile& file, size_t size)
{
    check(file.seek(0), "the input is read again");
    const bool photo = size % 2 == 1;
    const double yDpi = size % 4 < 2 ? 196 : 98;
    QString reason;
    const std::unique_ptr<FaxMaking::FaxPdfDrawer> pages = FaxMaking::FaxPdfDrawer::open(&file, photo, reason);
    if (!pages) {
        check(!reason.isEmpty(), "a document that does not open says why");
        return;
    }
    check(pages->pageCount() > 0, "a document opened has pages");
    const QImage fax = pages->faxPage(0, yDpi);
    if (fax.isNull()) {
        check(!pages->errorString().isEmpty(), "a page not drawn says why");
        return;
    }
    check(fax.format() == QImage::Format_Mono && fax.width() == FaxMaking::PageWidth, "a fax page is on the fax line");
    check(fax.height() > 0 && fax.height() <= int(std::ceil(FaxMaking::PageFit::MaxLengthInches * yDpi)) + 1,
          "a fax page is no longer than the longest paper");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = TesselaFuzz::writeInput(QStringLiteral("MLRF20270103120000_0312345678.tif"), data, size);
    if (!Viewer::FaxPdfReader::looksLikePdf(path))
        return 0;
    QFile file(path);
    check(file.open(QIODevice::ReadOnly), "the input opens");
    Viewer::PdfFaxReader reader;
    QString error;
    const std::unique_ptr<Viewer::FaxPageSource> pages = reader.open(&file, error);
    drawForFax(file, size);
    if (!pages) {
        check(!error.isEmpty(), "a PDF that does not open says why");
        return 0;
    }
    const int count = pages->pageCount();
    check(count > 0, "a PDF opened has pages");
    Platform::FaxPage outside;
    check(!pages->readPage(-1, outside) && !pages->readPage(count, outside), "no page outside the document");
    for (const int index : {0, 1, count - 1}) {
        if (index >= count || (index == count - 1 && index <= 1))
            continue;
        Platform::FaxPage page;
        if (!pages->readPage(index, page)) {
            check(!pages->errorString().isEmpty(), "an unreadable page says why");
            continue;
        }
        const QImage& image = page.image;
        check(!image.isNull(), "a page read has an image");
        check(image.format() == QImage::Format_Mono || image.format() == QImage::Format_Grayscale8 ||
                  image.format() == QImage::Format_RGB888,
              "a page read is one-bit, grey or colour");
        check(std::isfinite(page.widthInches()) && page.widthInches() > 0 && std::isfinite(page.heightInches()) &&
                  page.heightInches() > 0,
              "a page read has a size");
        check(page.widthInches() <= Platform::FaxPageLimits::MaxPageWidthInches + 0.01 &&
                  page.heightInches() <= Platform::FaxPageLimits::MaxPageLengthInches + 0.01,
              "a page read is within the page budget");
    }
    return 0;
}
