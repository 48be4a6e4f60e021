// The print component's reader of a fax image: the start test, the page count and the first pages read.

#include "FuzzSupport.h"

#include "platform/print/FaxTiffReader.h"

#include <algorithm>

using namespace KestrelApp::Platform;
using TesselaFuzz::check;

// Writes the input to a file, opens it with FaxTiffReader and checks what a successfully read page
// must hold: an image, bounded memory and paper size, and a fixed colour table. An input that does
// not open and a page that does not read both pass, as broken data is expected.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = TesselaFuzz::writeInput(QStringLiteral("print.tif"), data, size);
    FaxTiffReader::looksLikeTiff(path);
    FaxTiffReader reader(path);
    if (!reader.isOpen())
        return 0;
    // Four pages at most, so a file with a huge page count stays quick.
    const int pages = std::min(reader.pageCount(), 4);
    for (int index = 0; index < pages; ++index) {
        FaxPage page;
        if (reader.readPage(index, page)) {
            check(!page.image.isNull(), "a page read has an image");
            check(quint64(page.image.sizeInBytes()) <= FaxPageLimits::MaxColourBytes &&
                      (page.image.depth() != 1 || quint64(page.image.sizeInBytes()) <= FaxPageLimits::MaxBilevelBytes),
                  "a page within the memory budget");
            check(page.widthInches() <= FaxPageLimits::MaxPageWidthInches &&
                      page.heightInches() <= FaxPageLimits::MaxPageLengthInches,
                  "a page within the largest paper");
            // Bit 0 is black and bit 1 white.
            check(page.image.depth() != 1 || page.image.colorTable() == QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)},
                  "a one-bit page is black on white as drawn");
        }
    }
    return 0;
}
