#pragma once

#include <QString>

#include <functional>

namespace KestrelApp::Platform {

// What the program that opens a viewer lends it: its way of printing fax files (with its busy rules, paper
// choice and log) and the private folder the viewer may make its print folders in.
struct FaxViewerHost
{
    // Prints every TIFF of the folder; false with the user's reason in `error` (empty when the host has told the
    // user itself). Unset: the installed print component prints on its own paper choice.
    std::function<bool(const QString& folder, QString& error)> print;
    // A folder of this user alone; empty for the system's temporary folder.
    QString workFolder;
    // What the fax is, for the window's title, when it comes from a list of the program (its sender and the time it
    // arrived): the downloaded file's name says nothing to the user. Empty: the file's own name.
    QString title;
};

// The fax viewer: a window of its own for each fax file, showing every page at its true shape. Its library is
// loaded the first time a fax is opened.
class FaxViewerCom
{
public:
    virtual ~FaxViewerCom() = default;

    // Whether the viewer shows the file: a TIFF by its name or its contents (a PDF when a PDF library is present).
    virtual bool canShow(const QString& path) = 0;
    // Opens a new viewer window on the file. A file that cannot be read still opens one, with the reason in it;
    // false only when no window could be made.
    virtual bool show(const QString& path, const FaxViewerHost& host) = 0;
};

} // namespace KestrelApp::Platform
