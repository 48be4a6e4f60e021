#pragma once

#include <QImage>
#include <QListWidget>

#include <algorithm>
#include <vector>

namespace KestrelApp::Viewer {

class FaxDocument;

// The pages as small pictures beside the column, at their true shape, each drawn when it first comes into view.
// Choosing one shows its page; the chosen ones are the pages a turn applies to.
class FaxThumbnails : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(int picturesPending READ picturesPending)
public:
    explicit FaxThumbnails(FaxDocument& document, QWidget* parent = nullptr);

    // The picture of the page; null until it is drawn (soon after the first call) and for a page that cannot be
    // read.
    QImage thumbnail(int index);
    // The pictures are drawn from now on: called once the window has painted its first page (or found a page
    // unreadable), so that it shows its page first.
    void start();
    // After a turn or a page found unreadable.
    void refresh(int index);
    // The chosen pages, or the current one when none is chosen.
    QList<int> chosenPages() const;
    // Pictures asked of the document and not yet come.
    int picturesPending() const { return int(std::count(m_pending.begin(), m_pending.end(), true)); }

    static constexpr int Box = 96;

Q_SIGNALS:
    // A page turned out unreadable while its picture was being drawn.
    void pageFailed();

protected:
    bool viewportEvent(QEvent* event) override;

private:
    // Asks the document for the picture of a page, drawn on its thread.
    void drawLater(int index);
    void drawRowsInView();
    void pictureReady(int index, QSize size, int turns, const QImage& picture);
    QSize pictureSize(int index) const;

    FaxDocument& m_document;
    std::vector<QImage> m_pictures;
    std::vector<bool> m_pending;
    bool m_started = false;
};

} // namespace KestrelApp::Viewer
