// The name of a file in a local folder, as the local list parses it into its columns, and the date cell made from
// what it found. The bytes are the name, read as UTF-8 the way file names are; the file is made so the name is
// parsed as for a listed file, and a name no folder can hold (a separator, NUL, too long) is skipped.

#include "FuzzSupport.h"

#include "local_folders/LocalFileName.h"

#include <QDir>
#include <QFile>

using namespace KestrelApp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QString::fromUtf8(TesselaFuzz::bytes(data, size));
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0')))
        return 0;
    static const QString folder = [] {
        const QString path = TesselaFuzz::scratchDir() + QStringLiteral("/recv");
        QDir().mkpath(path);
        return path;
    }();
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.close();
    LocalFileColumns columns;
    LocalFileName::FileNameIsDivided(path, columns, QStringLiteral("0312345678"));
    LocalFileName::DateCellText(columns.dateText);
    file.remove();
    TesselaFuzz::check(columns.fileName == name, "the name column is the file's name");
    return 0;
}
