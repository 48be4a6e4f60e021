#pragma once

#include "fax_making/FaxMakingRequest.h"

#include <QImage>
#include <QString>

#include <memory>

namespace KestrelApp::FaxMaking {

// The pages of one document to be faxed (a PDF, drawn by the page drawing program; any image Qt reads, a multi-page
// TIFF too), each drawn when asked for as a grey page at the fax resolution: a landscape page turned to portrait, a
// page wider than the fax line reduced to it, a page longer than the longest fax paper reduced to that, nothing cut.
class DocumentPages
{
public:
    virtual ~DocumentPages() = default;
    virtual int pageCount() const = 0;
    // Greys or 32-bit colour (what FaxBilevel takes), at most PageWidth wide; null with the reason in errorString().
    virtual QImage page(int index, double yDpi) = 0;
    // The page as FaxBilevel::toFaxPage makes it of page(); null with the reason in errorString().
    virtual QImage faxPage(int index, double yDpi, bool photo);
    virtual QString errorString() const = 0;
    // From any thread: gives up a page being drawn (it fails at once) and every one after.
    virtual void abandon() {}

    // The document at path; null with a message naming the file in `error` when it cannot be read, is locked,
    // has no pages, more pages than a fax may have, or a page beyond the page budget. `photo` sets how PDF pages
    // are drawn: smooth for photos, with every thin line kept solid for text.
    static std::unique_ptr<DocumentPages> open(const QString& path, bool photo, QString& error);
};

namespace PageFit {

// The longest page a fax is made of: the A3 paper's length. A longer page is reduced to it.
inline constexpr double MaxLengthInches = 420.0 / 25.4;
// The most pages one fax may have, the print path's cap; the most pixels one image may decode to.
inline constexpr int MaxPages = 500;
inline constexpr qint64 MaxImagePixels = 48ll * 1024 * 1024;

// The scale (at most 1) that fits a portrait page of that size in inches on the fax line and paper.
inline double scale(double widthInches, double heightInches)
{
    const double lineInches = PageWidth / XDpi;
    double s = 1.0;
    if (widthInches > lineInches)
        s = lineInches / widthInches;
    if (heightInches * s > MaxLengthInches)
        s = MaxLengthInches / heightInches;
    return s;
}

} // namespace PageFit

} // namespace KestrelApp::FaxMaking
