#pragma once

#include <QImage>

#include <vector>

namespace KestrelApp::FaxMaking::FaxBilevel {

// A drawn page (greys, or 32-bit colour, premultiplied or not, laid on white paper; any width up to the fax width)
// as one fax line image: PageWidth wide, centred, white around it, in Format_Mono with black as colour 0 and white as
// colour 1 (the form the fax readers keep). Text is cut at a level that keeps thin, light strokes; photos are
// error-diffused.
QImage toFaxPage(const QImage& drawn, bool photo);

// One row of a drawn page (any of the forms toFaxPage takes) as greys on white paper, into out (its width).
void greyRow(const QImage& drawn, int y, uchar* out);

// The grey level below which a text page's pixel is ink: above the middle, so that the light edge of a thin line
// or of small print drawn smooth still comes out black.
inline constexpr int TextThreshold = 160;

// The same page made a row at a time, for a page drawn in bands: only one row of greys is held beside the black
// and white page. Rows not given by the end stay white.
class PageMaker
{
public:
    // drawnWidth: the width of the rows given (at most PageWidth), centred on the fax line.
    PageMaker(int drawnWidth, int height, bool photo);
    bool isNull() const { return m_page.isNull(); }
    // Row after row from the top, each drawnWidth greys; a row past the height is ignored.
    void addGreys(const uchar* greys);
    // Row y of a drawn image (a form toFaxPage takes) as the next row.
    void addRow(const QImage& drawn, int y);
    // The first `rows` rows of a band drawn on white paper (a form toFaxPage takes, at most drawnWidth wide, the rest
    // of each row paper) as the next rows; rows past the band's own height are paper.
    void addBand(const QImage& band, int rows);
    QImage take() { return std::move(m_page); }

private:
    // Row y of a band in 32-bit colour on paper, straight into black and white (text only).
    void addTextRow(const quint32* in, int width);
    QImage m_page;
    int m_width;
    int m_offset;
    bool m_photo;
    int m_y = 0;
    std::vector<uchar> m_row;
    // One byte a pixel of the fax line, 1 where there is ink (text only).
    std::vector<uchar> m_marks;
    // The error carried to this row and the next (photos only).
    std::vector<int> m_current;
    std::vector<int> m_next;
};

} // namespace KestrelApp::FaxMaking::FaxBilevel
