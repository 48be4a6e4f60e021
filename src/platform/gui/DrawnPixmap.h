#pragma once

// The program's pictures are drawn at run time rather than shipped as files: a transparent pixmap of the given
// size, handed to `draw` with an antialiased painter.

#include <QPainter>
#include <QPixmap>

namespace KestrelApp::Platform {

template <typename Draw> QPixmap drawnPixmap(int width, int height, Draw draw)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return pixmap;
}

} // namespace KestrelApp::Platform
