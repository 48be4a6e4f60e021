#pragma once

#include <QString>

namespace FerroxSim {

// Writes a fax image as the adapter leaves it: a multi-page bilevel TIFF (CCITT G4, fine resolution), one
// blank page per fax page. The file appears under its name only when complete (written beside it under a
// name no reader lists, then renamed), so a client listing the folder never sees half a file.
bool writeFaxImage(const QString& path, int pages, QString& error);

} // namespace FerroxSim
