// The adapter's program file as the client reads its version: the first "FileVersion: a, b, c, d" record, found
// alike wherever it lies against the pieces the file is read in.

#include "FuzzSupport.h"

#include "fax/AdapterProgram.h"

#include <QFile>

using namespace KestrelApp;
using TesselaFuzz::check;

namespace {

bool same(const AdapterProgram::FileVersion& a, const AdapterProgram::FileVersion& b)
{
    return a.found == b.found && a.major == b.major && a.minor == b.minor && a.build == b.build &&
           a.revision == b.revision;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const AdapterProgram::FileVersion version =
        AdapterProgram::ReadFileVersion(TesselaFuzz::writeInput(QStringLiteral("ferrox"), data, size));
    if (version.found) {
        for (const int part : {version.major, version.minor, version.build, version.revision})
            check(part >= 0 && part <= 99999, "a version has its four numbers");
    }
    const QByteArray input = TesselaFuzz::bytes(data, size);
    if (size == 0 || !input.contains("FileVersion"))
        return 0;
    // The same bytes after a mebibyte of nothing less a few of them, so that they cross the end of the first
    // piece read; zero bytes before them change no record.
    constexpr qsizetype Piece = 1 << 20;
    const qsizetype before = Piece - 1 - qsizetype(data[size - 1]) % qsizetype(size);
    const QByteArray padded = QByteArray(before, '\0') + input;
    const AdapterProgram::FileVersion moved = AdapterProgram::ReadFileVersion(TesselaFuzz::writeInput(
        QStringLiteral("ferrox-moved"), reinterpret_cast<const uint8_t*>(padded.constData()), size_t(padded.size())));
    check(same(version, moved), "the record is read alike wherever it lies");
    return 0;
}
