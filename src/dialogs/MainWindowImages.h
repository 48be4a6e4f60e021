#pragma once

#include <QIcon>
#include <QPixmap>

namespace KestrelApp::MainWindowImages {

// The tray icon's four images.
QIcon trayLoggedOut();
QIcon trayOnline();
QIcon trayOnlineNew();
QIcon trayOffline();

// The tool bar's pictures; the first button switches between login and logout.
QIcon toolLogin();
QIcon toolLogout();
QIcon toolUpdate();
QIcon toolWaitFax();
QIcon toolSendFax();
QIcon toolMsgOpen();
QIcon toolHelp();

// The state pictures at the left of the folder-name header.
QPixmap statusOnline();
QPixmap statusOffline();

} // namespace KestrelApp::MainWindowImages
