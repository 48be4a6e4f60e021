#pragma once

#include <QAbstractScrollArea>
#include <QImage>

#include <map>
#include <vector>

namespace KestrelApp::Viewer {

class FaxDocument;

// The pages of a fax in one scrolling column, each at its true physical shape, drawn from its one-bit dots at the
// zoom in use. Pages are decoded and scaled on the document's thread when they come into view, and show as paper
// until then; only the pages in view keep a drawn copy.
class FaxPageColumn : public QAbstractScrollArea
{
    Q_OBJECT
    Q_PROPERTY(int paintedPages READ paintedPages)
public:
    enum class Fit { None, Width, Page };

    explicit FaxPageColumn(FaxDocument& document, QWidget* parent = nullptr);

    // Screen pixels per inch of paper.
    double zoom() const { return m_zoom; }
    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    // Zooms by the factor around the point of the view (its centre when null); leaves any fit.
    void zoomBy(double factor, QPoint around = QPoint(-1, -1));

    // The page at the upper third of the view.
    int currentPage() const;
    // Scrolls the page to the top; a page left out gives way to the next one in the direction of travel (-1 back).
    void showPage(int index, int direction = 1);

    // The page's place in the column (content coordinates); empty for a page left out.
    QRect pageRect(int index) const;
    // Called after a page was turned or found unreadable: the column is laid out anew.
    void relayout();
    // Pages drawn so far (each drawing of a page counts).
    int paintedPages() const { return m_painted; }

    static constexpr double MinZoom = 8;
    static constexpr double MaxZoom = 800;

Q_SIGNALS:
    void currentPageChanged(int index);
    void zoomChanged();
    // A paint drew at least one page's picture.
    void pagePainted();
    // A page turned out unreadable while it was being drawn.
    void pageFailed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyFit();
    void layoutPages();
    void updateBars();
    QImage drawn(int index, QSize size);
    void pictureReady(int index, QSize size, int turns, const QImage& picture);
    void reportCurrent();
    void updateFrame();

    FaxDocument& m_document;
    double m_zoom = 96;
    Fit m_fit = Fit::Width;
    std::vector<QRect> m_rects;
    QSize m_content;
    // The drawn pages in view, at the size they were drawn for.
    std::map<int, QImage> m_drawn;
    int m_current = -1;
    int m_painted = 0;
};

} // namespace KestrelApp::Viewer
