// The local name of a message's attachment, built from a record of the service's list, and the download path made
// from such a name: whatever the service sends, the name must stay inside its folder.
// Input: a folder byte, a fax format byte, then the date, number and id texts separated by newlines.

#include "FuzzSupport.h"

#include "server_folders/AttachmentFileName.h"
#include "service/SafeFileName.h"

#include <QDir>

using namespace KestrelApp;
using TesselaFuzz::check;

namespace {

void checkStaysInFolder(const QString& name)
{
    check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')), "no separator in a file name");
    check(name != QStringLiteral(".") && !name.contains(QStringLiteral("..")), "no dot folder in a file name");
    for (const QChar c : name)
        check(c.unicode() >= 0x20 && c.unicode() != 0x7F, "no control character in a file name");
    const QString folder = QStringLiteral("/home/user/Tessela/AutoDownload");
    const QString path = SafeFilePath(folder, name);
    check(QDir::cleanPath(path).startsWith(folder + QLatin1Char('/')), "the path stays inside its folder");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TesselaFuzz::scratchDir();
    const auto folder = static_cast<SEL_FOLDER>(data[0] % 8);
    const int faxFormat = data[1] % 3;
    const QList<QByteArray> fields = TesselaFuzz::bytes(data + 2, size - 2).split('\n');
    stDataList record;
    setFieldText(record.szDateTime, fields.value(0));
    setFieldText(record.szTelNumber, fields.value(1));
    setFieldText(record.szReceive_id, fields.value(2));

    const QString name = AttachmentFileName(record, folder, faxFormat);
    const bool serverFolder =
        folder == SEL_FOLDER::MSRecvFax || folder == SEL_FOLDER::MSSendFax || folder == SEL_FOLDER::MSMessage;
    check(serverFolder != name.isEmpty(), "a name for exactly the server folders");
    if (serverFolder)
        checkStaysInFolder(name);

    // Any text of the service given as a name, as the download takes it.
    const QString free = QString::fromUtf8(fields.value(3));
    if (!free.isEmpty())
        checkStaysInFolder(SafeFileName(free));
    return 0;
}
