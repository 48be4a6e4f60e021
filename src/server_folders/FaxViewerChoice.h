#pragma once

#include "app/SelFolder.h"

#include <QString>

namespace KestrelApp {

class Form1;
class RegCls;
struct stDataList;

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
// it to the desktop's program. The viewer prints through the window's print path and busy rules. `title` names the
// fax in the window's title (ReceivedTitle, LocalTitle); empty, the file's name does.
bool Show(Form1& form, const QString& path, const QString& title = QString());

// What a fax is for a window's title: "<whom>からのFAX（<date>）" for a received one, "<whom>へのFAX（<date>）" for
// one sent or to send, "非通知のFAX（…）" for a withheld caller, "受信FAX（…）" or "送信FAX（…）" when the number is
// not known; empty when neither the number nor the date is.
QString Title(bool received, const QString& whom, const QString& date);

// A fax of the service's received folder: its sender's name with the number, or the number alone, and the time it
// arrived.
QString ReceivedTitle(const stDataList& record);

// A file of a local folder by its row: a fax that the adapter received, sent or left to send, or one of the
// program's downloads in the folder tree, named by the number and the date in its name. Empty for a file whose name
// carries no number (its date is only the time it last changed) and for other files of the tree: their own names
// say more.
QString LocalTitle(SEL_FOLDER folder, const QString& fileName, const QString& date, const QString& number);

} // namespace FaxViewerChoice

} // namespace KestrelApp
