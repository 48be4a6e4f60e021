#pragma once

#include <QString>

#include <memory>

namespace KestrelApp {

// A multi-page TIFF opened for reading; the file stays open for the object's lifetime.
class TiffDocument
{
public:
    explicit TiffDocument(const QString& path);
    ~TiffDocument();
    TiffDocument(const TiffDocument&) = delete;
    TiffDocument& operator=(const TiffDocument&) = delete;

    bool isOpen() const;
    // The reason the file could not be opened, as the TIFF library gave it.
    QString errorString() const { return m_error; }
    // Number of pages (image directories); 0 when not open.
    int pageCount() const;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_error;
};

} // namespace KestrelApp
