/*
 * Draws the first pages of a document through the fax's own black and white conversion and shrinks
 * each to a grey preview of its printed shape.
 */
#include "fax_making/PageThumbnails.h"

#include "fax_making/DocumentPages.h"
#include "fax_making/FaxBilevel.h"
#include "fax_making/FaxMakingRequest.h"

#include <cmath>

namespace KestrelApp::FaxMaking::PageThumbnails {

Result make(const QString& path, bool photo, int width, int most, const std::atomic_bool& stop)
{
    Result result;
    const std::unique_ptr<DocumentPages> pages = DocumentPages::open(path, photo, result.error);
    if (!pages)
        return result;
    result.pageCount = pages->pageCount();
    for (int i = 0; i < result.pageCount && i < most && !stop.load(); ++i) {
        const QImage fax = FaxBilevel::toFaxPage(pages->page(i, StandardYDpi), photo);
        if (fax.isNull()) {
            // A page that cannot be drawn still takes its place in the list, so thumbnail i stays
            // page i.
            result.thumbnails.append(QImage());
            continue;
        }
        const double inchesDown = fax.height() / StandardYDpi;
        const double inchesAcross = fax.width() / XDpi;
        // At width 200, a page 8.47 inches across and 11 inches down gets 200 * 11 / 8.47, rounded
        // to 260 rows.
        const int height = std::max(1, int(std::lround(width * inchesDown / inchesAcross)));
        result.thumbnails.append(fax.convertToFormat(QImage::Format_Grayscale8)
                                     .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return result;
}

} // namespace KestrelApp::FaxMaking::PageThumbnails
