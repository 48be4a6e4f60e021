#pragma once

#include <QSize>
#include <QString>

#include <functional>

namespace KestrelApp {

// The status window's position and visibility, kept in "Status.xml" in the program folder for all accounts.
class XmlStatusCls
{
public:
    // True when the values came from the file. Without a file the status window goes to the middle of the primary
    // screen, hidden and not on top; those values are written (unless the screen's size is not known yet) and the
    // answer is false. A file that cannot be read is shown in a box, leaves the outputs unchanged and answers false.
    bool Kestrel_StatusXmlRead(int& x, int& y, int& view, int& top);
    // Writes all four values; the file is replaced in one step. A failure is shown in a box and answers false.
    bool Kestrel_StatusXmlWrite(int x, int y, int view, int top);

    // The size of the primary screen comes from the window side of the program, which installs its source when
    // the main window is built, before anything reads the file; without one the size is empty.
    static void SetPrimaryScreenSizeSource(std::function<QSize()> source);
    static QSize PrimaryScreenSize();
};

} // namespace KestrelApp
