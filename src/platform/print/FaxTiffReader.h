#pragma once

#include "platform/print/FaxPageLimits.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

namespace KestrelApp::Platform {

// One page of a fax image: its pixels and the resolution across and down, which differ for the fax
// resolutions (204 x 98 dpi is as wide as 204 x 196 dpi but half as many lines tall).
struct FaxPage
{
    QImage image;
    double xDpi = 0;
    double yDpi = 0;
    // The page's own coded data when it is one strip of CCITT G4 that reads as the image (black runs are ink, the
    // first dot in the high bit): a PDF writer can keep it as it is. Empty otherwise, and for a page changed since.
    QByteArray g4 = {};
    // The size in dots of a page given by its coded data alone, without its image (FaxTiffReader::readCoded).
    QSize codedSize = {};

    QSize size() const { return image.isNull() ? codedSize : image.size(); }
    // The page's physical size in inches.
    double widthInches() const { return size().width() / xDpi; }
    double heightInches() const { return size().height() / yDpi; }
};

// Reads the pages of a TIFF file with libtiff: bilevel pages (CCITT G3/G4, LZW, PackBits, none; in strips or in
// tiles; turned as their Orientation tag says) into one-bit images whose colour table is black then white whatever the
// file's photometric (the form Qt's drawing keeps as a bitmap instead of widening it to 32 bits a pixel), anything else
// through the library's RGBA reader, band by band, reduced as it comes to FaxPageLimits::ColourDpi and turned as its
// Orientation tag says. A page whose tags are bad, whose size is beyond the page budget or whose data is cut short is
// a failed page with a reason, never a crash or an unbounded allocation.
class FaxTiffReader
{
public:
    explicit FaxTiffReader(const QString& path);
    ~FaxTiffReader();
    FaxTiffReader(const FaxTiffReader&) = delete;
    FaxTiffReader& operator=(const FaxTiffReader&) = delete;

    bool isOpen() const;
    QString errorString() const { return m_error; }
    int pageCount() const;
    // The pages, counted no further than atMost.
    int pageCount(int atMost) const;
    // False with the reason in errorString().
    bool readPage(int index, FaxPage& page);
    // The page's coded data alone, not decoded, when it is one strip of CCITT G4 that stands for its image as it is
    // (FaxPage::g4): the page then has its g4, codedSize and resolution, and no image. False for any other page and
    // for one readPage refuses; readPage says why. `ended` tells whether the data ends with the code a G4 coder ends
    // a page with (EOFB), which data cut short lacks: whether every row is there only decoding tells.
    bool readCoded(int index, FaxPage& page, bool& ended);
    // Whether the last readPage refused its page for its size alone, before decoding it: the file is sound, the
    // page is beyond what a fax can be.
    bool pageRefused() const { return m_refused; }

    // A page not read within the time limit is a failed page with that reason. The one-bit pages' coded data is
    // bounded by the page budget, so this is the last guard, never the usual end.
    static constexpr int TimeLimitMs = 20000;
    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }
    // From any thread: the page being read fails at once, and so do those after it.
    void abandon() { m_abandoned = true; }

    // Whether the file starts like a TIFF (classic or big), whatever its name says.
    static bool looksLikeTiff(const QString& path);

    // The largest page accepted: no side longer than this many pixels, and within FaxPageLimits: its physical size
    // by its resolution and the memory its decoded dots take.
    static constexpr quint32 MaxSide = 65535;

    // The open file and what the library said about it.
    struct Handle;

private:
    bool readBilevel(FaxPage& page, quint32 width, quint32 height, bool minIsWhite);
    bool readBilevelTiles(FaxPage& page, quint32 width, quint32 height, bool minIsWhite);
    // Every strip of the page into the image, for the codings the library reads by whole strips only (JBIG).
    bool readStrips(QImage& image, quint32 height, qint64 lineSize);
    // The page's coded strip, when it can stand for its image as it is.
    QByteArray codedG4(bool minIsWhite) const;
    // The page as stored (one-bit or colour), turned and mirrored as its Orientation tag says it is to be shown.
    static QImage oriented(const QImage& stored, quint16 orientation);
    // Reduced as it is read to the colour resolution (and the budget), turned as its Orientation tag says; the
    // resolutions become the kept page's.
    bool readColour(FaxPage& page, quint32 width, quint32 height, quint16 orientation, double& xDpi, double& yDpi);
    // The page's resolution across and down, by its tags or, without usable ones, by its width.
    void readResolution(quint32 width, double& xDpi, double& yDpi) const;

    bool refuse(quint32 width, quint32 height);
    // Whether the page being read has taken longer than its time limit, or was abandoned; the reason is then set.
    bool late();
    bool refuseSize(double widthInches, double heightInches);

    std::unique_ptr<Handle> m_handle;
    QString m_error;
    bool m_refused = false;
    QElapsedTimer m_started;
    int m_timeLimitMs = TimeLimitMs;
    std::atomic<bool> m_abandoned{false};
};

} // namespace KestrelApp::Platform
