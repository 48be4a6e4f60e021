#include "Version.h"

namespace FerroxSim {

// Referenced by "--version" as well, so no linker drops it.
[[gnu::used]] const char kVersionMarker[] = "FileVersion: 1, 0, 0, 0";

} // namespace FerroxSim
