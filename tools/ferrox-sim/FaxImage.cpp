/*
 * Builds the pages in a hidden file beside the target and renames it into place at the end; when a
 * page or the rename fails, the hidden file is deleted and error is set.
 */
#include "FaxImage.h"

#include "common/FaxTiffPage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <vector>

namespace FerroxSim {

namespace {
constexpr int kWidth = 1728; // the width of a fax line in pixels
constexpr int kHeight = 64;
} // namespace

bool writeFaxImage(const QString& path, int pages, QString& error)
{
    if (pages < 1) {
        error = QStringLiteral("a fax has at least one page");
        return false;
    }
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath())) {
        error = QStringLiteral("cannot create %1").arg(target.absolutePath());
        return false;
    }
    const QString part = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    TIFF* tiff = TIFFOpen(QFile::encodeName(part).constData(), "w");
    if (!tiff) {
        error = QStringLiteral("cannot write %1").arg(part);
        return false;
    }
    // One row of 1728 / 8 = 216 zero bytes, all white, serves for each row of each page.
    std::vector<unsigned char> row(kWidth / 8, 0);
    bool ok = true;
    for (int page = 0; ok && page < pages; ++page)
        ok = SimCommon::writeFaxTiffPage(tiff, kWidth, kHeight, page, pages, [&row](int) { return row.data(); });
    // Closed before the rename, so that libtiff has written out everything it holds.
    TIFFClose(tiff);
    if (ok) {
        // QFile::rename does not replace an existing file, so an older one has to go first.
        QFile::remove(path);
        ok = QFile::rename(part, path);
    }
    if (!ok) {
        QFile::remove(part);
        error = QStringLiteral("cannot write %1").arg(path);
    }
    return ok;
}

} // namespace FerroxSim
