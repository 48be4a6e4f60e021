#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace KestrelApp::FaxMaking {

// Writes fax pages, one after the other, into one multi-page TIFF of the form fax programs exchange: one bit a
// pixel, white is zero, CCITT Group 4, fill order 1, the resolution in dots per inch on every page. Writes go
// through an open descriptor (a new file of the file layer), each one checked: a failed write fails the file.
class FaxG4Writer
{
public:
    // The descriptor stays the caller's; nothing is closed here.
    FaxG4Writer(int fd, int pageCount);
    ~FaxG4Writer();
    FaxG4Writer(const FaxG4Writer&) = delete;
    FaxG4Writer& operator=(const FaxG4Writer&) = delete;

    // A Format_Mono page with black as colour 0 (FaxBilevel's form).
    bool addPage(const QImage& page, double xDpi, double yDpi);
    // Writes the last directory; false when any write failed.
    bool finish();
    QString errorString() const { return m_error; }

    struct Sink;

private:
    std::unique_ptr<Sink> m_sink;
    int m_pageCount;
    int m_written = 0;
    QString m_error;
};

} // namespace KestrelApp::FaxMaking
