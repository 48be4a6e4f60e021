#pragma once

// What the fuzz targets share: a private place for the files they write and a quiet process.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace TesselaFuzz {

// The input as bytes (copied: the readers may keep them).
QByteArray bytes(const uint8_t* data, size_t size);

// The first call gives the process its own HOME, XDG folders and program folder inside a private temporary
// folder, answers every message box silently and drops Qt's messages; the folder is returned.
const QString& scratchDir();

// Writes the input to the named file of the scratch folder, replacing it, and returns its path.
QString writeInput(const QString& name, const uint8_t* data, size_t size);

// Stops the process with the text when a property of a result does not hold, so the fuzzer keeps the input.
void check(bool holds, const char* what);

} // namespace TesselaFuzz
