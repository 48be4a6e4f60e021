// The page count of a TIFF file, as a fax forwarded to the service is counted.

#include "FuzzSupport.h"

#include "service/TiffPages.h"

using namespace KestrelApp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TiffDocument document(TesselaFuzz::writeInput(QStringLiteral("fax.tif"), data, size));
    TesselaFuzz::check(document.isOpen() || document.pageCount() == 0, "no pages without a document");
    return 0;
}
