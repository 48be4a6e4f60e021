#pragma once

namespace FerroxSim {

// The version record of the program file. The client finds it by reading the file (the Linux stand-in for a
// file version resource), so it must stay in the binary as one piece of text.
extern const char kVersionMarker[];

} // namespace FerroxSim
