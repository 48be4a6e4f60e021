// The viewer's PDF path: a file named as the service names a fax, taken for a PDF by its contents alone, handed to
// the PDF library and its first pages and its last one drawn at fax resolution.

#include "FuzzSupport.h"

#include "viewer/FaxDocument.h"

#include <cmath>
#include <memory>

using namespace KestrelApp;
using TesselaFuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Viewer::FaxDocument document(
        TesselaFuzz::writeInput(QStringLiteral("MLRF20270103120000_0312345678.tif"), data, size));
    if (!document.isFax()) {
        check(!document.problem().isEmpty(), "a file that is no fax says why");
        return 0;
    }
    check(document.pageCount() > 0, "a fax has pages");
    const int last = document.pageCount() - 1;
    for (const int index : {0, 1, last}) {
        if (index > last || document.isDecoded(index))
            continue;
        const std::shared_ptr<const Platform::FaxPage> page = document.page(index);
        check(document.isDecoded(index), "a page asked for is decoded");
        if (!page) {
            check(!document.problem().isEmpty(), "an unreadable page says why");
            continue;
        }
        check(!page->image.isNull(), "a page read has an image");
        check(std::isfinite(page->widthInches()) && page->widthInches() > 0 && std::isfinite(page->heightInches()) &&
                  page->heightInches() > 0,
              "a page read has a size");
    }
    return 0;
}
