#pragma once

#include <QString>
#include <QStringList>

namespace KestrelApp::Platform {

// The fax print component: prints every fax image (TIFF) of a folder as one job on the user's default printer.
// The GUI installs the one that prints through CUPS; without one there is no printer and nothing prints.
class FaxPrintCom
{
public:
    virtual ~FaxPrintCom() = default;

    // The name of the default printer; empty when none is set.
    virtual QString defaultPrinterName() = 0;
    // Every page of every TIFF file of the folder, in name order, as one job. paperSize is "A3", "A4", "B4" or
    // "B5", or empty for each page's own size. True only when the job was printed to its end; a page no fax can
    // be (larger than the largest paper at 400 dpi) is left out of it and logged, and so is a page that cannot be
    // read (also told by unreadablePages).
    virtual bool FaxPrintRun(const QString& folder, const QString& paperSize) = 0;
    // Why the last FaxPrintRun failed, in the user's words; empty after a success.
    virtual QString lastError() const = 0;
    // The pages the last FaxPrintRun could not read and so left out, one line each in the user's words (a few
    // lines at most); empty when every page was read. A job prints every page it can read, so this may be set
    // after a success.
    virtual QString unreadablePages() const { return {}; }
    // The names of the files of the last FaxPrintRun none of whose pages could be read: trying them again cannot
    // print them.
    virtual QStringList unreadableFiles() const { return {}; }

    static FaxPrintCom& current();
    // The component of a desktop without a printer, which is the one in use until another is installed.
    static FaxPrintCom& none();
    // Not owned; nullptr goes back to the fallback, which has no printer.
    static void install(FaxPrintCom* component);
};

} // namespace KestrelApp::Platform
