#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <atomic>

namespace KestrelApp::FaxMaking::PageThumbnails {

// The pages of one document as they will be faxed, small: each page made black and white at the standard
// resolution and shown at its true shape (a fax line is as wide as 8.47 inches, its height as many inches as it
// has lines at 98 an inch). Pages past `most` are counted, not drawn.
struct Result
{
    int pageCount = -1;
    QList<QImage> thumbnails;
    QString error;
};

Result make(const QString& path, bool photo, int width, int most, const std::atomic_bool& stop);

} // namespace KestrelApp::FaxMaking::PageThumbnails
