// The name of a file in a local folder, as the local list parses it into its columns (the bytes are the name, read
// as UTF-8 the way file names are), and the date cell made from what it found.

#include "FuzzSupport.h"

#include "local_folders/LocalFileName.h"

using namespace KestrelApp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TesselaFuzz::scratchDir();
    const QString name = QString::fromUtf8(TesselaFuzz::bytes(data, size));
    // A folder that does not exist: the name alone decides, as for a file removed while the list is read.
    LocalFileColumns columns;
    LocalFileName::FileNameIsDivided(QStringLiteral("/nonexistent/recv/") + name, columns, QStringLiteral("0312345678"));
    LocalFileName::DateCellText(columns.dateText);
    return 0;
}
