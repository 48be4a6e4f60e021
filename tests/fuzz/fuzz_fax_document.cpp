// The fax document's page walk on a TIFF fax: its page count with the check of the file's end, the pages read in
// the order the viewer may ask for them (the last first, one in the middle, then the first few), each turned and as
// "PDF保存" takes it, and the sizes shown for the pages not read.

#include "FuzzSupport.h"

#include "viewer/FaxDocument.h"

#include <QSizeF>

#include <cmath>
#include <memory>
#include <set>

using namespace KestrelApp;
using TesselaFuzz::check;

namespace {

bool usable(const QSizeF& inches)
{
    return std::isfinite(inches.width()) && std::isfinite(inches.height()) && inches.width() > 0 && inches.height() > 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Viewer::FaxDocument document(TesselaFuzz::writeInput(QStringLiteral("fax.tif"), data, size));
    if (!document.isFax()) {
        check(!document.problem().isEmpty(), "a file that is no fax says why");
        return 0;
    }
    const int count = document.pageCount();
    check(count > 0, "a fax has pages");
    check(!document.page(-1) && !document.page(count), "no page outside the document");

    // A page saved as PDF before it was read: its file's coded data as it is, or the page decoded, or nothing.
    const Platform::FaxPage unread = document.pageForPdf(count / 2);
    check(unread.size().isEmpty() == (unread.image.isNull() && unread.g4.isEmpty()),
          "a page for a PDF has its dots or its coded data, and a size");

    const std::set<int> asked{count - 1, count / 2, 0, 1, 2, 3};
    bool failed = false;
    for (auto it = asked.rbegin(); it != asked.rend(); ++it) {
        const int index = *it;
        if (index >= count)
            continue;
        const std::shared_ptr<const Platform::FaxPage> page = document.page(index);
        check(document.isDecoded(index) && document.isReadable(index) == (page != nullptr),
              "a page asked for is decoded, readable when it is given");
        if (!page) {
            failed = true;
            continue;
        }
        check(!page->image.isNull(), "a page read has an image");
        const QSize read = page->image.size();
        document.turn(index, 1);
        const Platform::FaxPage turned = document.turnedPage(index);
        check(turned.image.size() == read.transposed(), "a page turned a quarter has its sides swapped");
        check(usable(document.shownInches(index)), "a page read has a size");
        document.turn(index, -1);
        const Platform::FaxPage forPdf = document.pageForPdf(index);
        check(forPdf.size() == read && (!forPdf.image.isNull() || !forPdf.g4.isEmpty()),
              "a page read is saved as PDF at its size");
    }
    check(!failed || !document.problem().isEmpty(), "an unreadable page says why");
    for (int index = 0; index < count; ++index)
        check(usable(document.shownInches(index)), "every page is shown at a size");
    return 0;
}
