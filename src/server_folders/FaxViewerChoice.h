#pragma once

#include <QString>

namespace KestrelApp {

class Form1;
class RegCls;

namespace FaxViewerChoice {

// The registry store's value of the options dialog's "FAXを内蔵ビューアで開く": 1 shows fax files in the program's
// own viewer, 0 hands them to the desktop's program. Kept out of the settings file, so the files of earlier versions
// stay as they were; missing means on.
inline constexpr const char* RegValueName = "FaxViewer";

bool Enabled();
void SetEnabled(RegCls& registry, bool enabled);

// Whether a file is one the viewer is asked about: a TIFF or a PDF by its name. Anything else (voice messages)
// goes to the desktop's program without loading the viewer.
bool IsFaxFileName(const QString& path);

// Shows the file in a viewer window of its own when the choice is on and the viewer takes the file; false leaves
// it to the desktop's program. The viewer prints through the window's print path and busy rules.
bool Show(Form1& form, const QString& path);

} // namespace FaxViewerChoice

} // namespace KestrelApp
