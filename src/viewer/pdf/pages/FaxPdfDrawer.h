#pragma once

#include <QImage>
#include <QString>

#include <memory>

class QIODevice;

namespace Poppler {
class Document;
} // namespace Poppler

namespace KestrelApp::FaxMaking {

// The pages of a PDF to be faxed, drawn in the page drawing program with poppler: each page at the fax resolution,
// 1728 dots wide, a landscape page turned to portrait and one too large reduced to the fax line and paper, nothing
// cut, then made black and white as FaxBilevel makes it, a band at a time (text cut sharp, photos dithered).
class FaxPdfDrawer
{
public:
    // The document read from the open device, which must outlive it; null with the user's reason (without the
    // file's name) in `reason` when it is damaged, locked, has no pages or more than a fax may have.
    static std::unique_ptr<FaxPdfDrawer> open(QIODevice* file, bool photo, QString& reason);
    ~FaxPdfDrawer();

    int pageCount() const;
    // The fax page (FaxBilevel's form); null with the reason in errorString().
    QImage faxPage(int index, double yDpi);
    QString errorString() const { return m_error; }

private:
    FaxPdfDrawer(std::unique_ptr<Poppler::Document> document, bool photo);
    QImage fail(const QString& why);

    std::unique_ptr<Poppler::Document> m_document;
    bool m_photo;
    QString m_error;
};

} // namespace KestrelApp::FaxMaking
