#pragma once

#include <QScrollBar>
#include <QToolBar>

namespace KestrelApp::Viewer {

// A tool bar and a scroll bar whose style drawing is kept, as the styles keep their buttons, and copied where it is
// asked for again in the same state: every viewer window begins with the same bars. The styles draw their long
// lines and shaded grooves pixel by pixel and hand them to a pool of threads, which costs a window's first page
// more than drawing its page. A bar the pointer is on, or one being pressed, is drawn as the style draws it.
class CachedToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit CachedToolBar(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CachedScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit CachedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace KestrelApp::Viewer
