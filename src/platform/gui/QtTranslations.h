#pragma once

class QCoreApplication;

namespace KestrelApp::Platform {

// Every text of the program is Japanese, so Qt's own texts (the buttons of message boxes, the file and folder
// choosers, the edit menus of text boxes) are Japanese too, whatever the desktop's locale: Qt's Japanese
// translations are loaded from its translations folder. False, with a warning in the log, when they are missing.
bool InstallQtTranslations(QCoreApplication& app);

} // namespace KestrelApp::Platform
