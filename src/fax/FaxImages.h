#pragma once

#include <QPixmap>

namespace KestrelApp::FaxImages {

// The pictures of the progress and status windows, drawn in code.
QPixmap Document(); // a written page
QPixmap Adapter();  // the fax adapter: a modem box with a handset
QPixmap Centre();   // the Kestrel centre: a server building
QPixmap Status();   // the status window's picture: adapter and line

} // namespace KestrelApp::FaxImages
