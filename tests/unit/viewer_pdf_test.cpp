// PDF faxes in the viewer: pages drawn at fax resolution as one-bit pages at their true size, files that cannot be
// shown saying why, and the PDF library loaded only for a PDF (without it, PDF faxes are left to the desktop).
#include "platform/print/FaxTiffReader.h"
#include "support/FaxTiffFiles.h"
#include "support/HostilePdf.h"
#include "support/TestEnv.h"
#include "viewer/FaxDocument.h"
#include "viewer/FaxPdfReader.h"
#include "viewer/FaxPdfWriter.h"
#include "viewer/FaxTiffWriter.h"
#include "viewer/FaxViewerService.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using KestrelApp::Viewer::FaxDocument;
using KestrelApp::Viewer::FaxPdfWriter;
using KestrelApp::Viewer::FaxViewerService;
namespace FaxPdfReader = KestrelApp::Viewer::FaxPdfReader;
using TesselaTest::pdfOf;

namespace {

// Looks for the library among the files mapped into this process. The answer is for the whole
// process, so a check for false can pass only where no earlier test in it has loaded the library
// and left it there. If the list cannot be opened the answer is false.
bool popplerMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libpoppler");
}

// A blank page of the given size. `mediaBox` is four numbers in points without the brackets; "0 0
// 595 842" is an A4 sheet.
QByteArray onePage(const QByteArray& mediaBox, const QByteArray& trailer = {})
{
    return pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] >>"},
                 trailer);
}

class ViewerPdf : public ::testing::Test
{
protected:
    // Writes the bytes just as given, so that damaged files can be made with it too. A failed
    // write is recorded and the test goes on.
    QString file(const char* name, const QByteArray& contents)
    {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(TesselaTest::writeFile(path, contents));
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ViewerPdf, PagesAreOneBitAtTheirTrueSizeWithTheInkWhereTheFaxHadIt)
{
    // Standard resolution, the second page turned: each page has a bar across the top, taller page by page.
    const QString tif = dir.filePath(QStringLiteral("fax.tif"));
    ASSERT_TRUE(TesselaTest::writeFaxTiff(tif, {1728, 1146, 204, 98, 4, 3}));
    FaxViewerService viewer;
    FaxDocument source(tif);
    source.turn(1, 1);
    EXPECT_TRUE(viewer.canShow(tif));
    EXPECT_FALSE(popplerMapped()) << "a TIFF fax loaded the PDF library";

    // Named as the service names it, so only its contents say PDF.
    const QString pdf = dir.filePath(QStringLiteral("fax.bin"));
    FaxPdfWriter writer;
    ASSERT_TRUE(writer.write(pdf, source.pageCount(), [&](int i) { return source.turnedPage(i); }));
    ASSERT_TRUE(viewer.canShow(pdf));
    // Drawn by a program of its own, which the viewer can end: the PDF library never enters this process.
    EXPECT_FALSE(popplerMapped());

    FaxDocument document(pdf);
    ASSERT_TRUE(document.isFax()) << document.problem().toStdString();
    ASSERT_EQ(document.pageCount(), 3);
    const double width = 1728 / 204.0;
    const double height = 1146 / 98.0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto page = document.page(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->image.format(), QImage::Format_Mono);
        EXPECT_EQ(page->image.colorTable(), (QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
        const bool turned = i == 1;
        EXPECT_NEAR(document.shownInches(i).width(), turned ? height : width, 0.01);
        EXPECT_NEAR(document.shownInches(i).height(), turned ? width : height, 0.01);
        if (turned)
            continue;
        // The bar: rows 40 to 40 + 20 (page + 1) at 98 lines an inch, drawn at 196.
        const int barEnd = 2 * (40 + 20 * (i + 1));
        EXPECT_EQ(page->image.pixelIndex(864, barEnd - 10), 0);
        EXPECT_EQ(page->image.pixelIndex(864, barEnd + 20), 1);
        EXPECT_EQ(page->image.pixelIndex(864, page->image.height() / 2), 1);
    }
    EXPECT_TRUE(document.problem().isEmpty());
    // Turned and written again, as the window saves it.
    document.turn(0, 2);
    EXPECT_EQ(document.turnedPage(0).image.pixelIndex(864, document.turnedPage(0).image.height() - 100), 0);
}

TEST_F(ViewerPdf, DamagedLockedAndEmptyFilesSayWhy)
{
    // Each file fails at a later stage than the one before. The first has nothing right but its
    // version line, the second is well formed but asks for a password, and the third opens
    // properly and turns out to have an empty page tree. The reasons must differ accordingly.
    const struct
    {
        const char* name;
        QByteArray contents;
        const char* reason;
    } cases[] = {
        {"garbled.pdf", "%PDF-1.4\n" + QByteArray(300, '\x7f'), "PDFとして開けません"},
        {"locked.pdf",
         onePage("0 0 595 842", "/Encrypt << /Filter /Standard /V 1 /R 2 /O <" + QByteArray(64, 'a') + "> /U <" +
                                    QByteArray(64, 'b') +
                                    "> /P -4 >> /ID [<00112233445566778899aabbccddeeff> "
                                    "<00112233445566778899aabbccddeeff>]"),
         "パスワード"},
        {"no-pages.pdf", pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}),
         "ページがありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaxDocument document(file(c.name, c.contents));
        EXPECT_FALSE(document.isFax());
        EXPECT_EQ(document.page(0), nullptr);
        // The message has to name the file as well as the reason, so that the user can tell which
        // fax it is about.
        EXPECT_TRUE(document.problem().contains(QLatin1String(c.name))) << document.problem().toStdString();
        EXPECT_TRUE(document.problem().contains(QString::fromUtf8(c.reason))) << document.problem().toStdString();
    }
}

TEST_F(ViewerPdf, PageBeyondTheFaxPaperIsRefusedBeforeItIsDrawn)
{
    // 2 m square; the sound page after it is still shown.
    const QByteArray pdf =
        pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 5669 5669] >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"});
    FaxDocument document(file("huge.pdf", pdf));
    // One page that is too large does not spoil the file: it still counts as a fax with both
    // pages, and the refusal waits until that page is asked for.
    ASSERT_TRUE(document.isFax()) << document.problem().toStdString();
    ASSERT_EQ(document.pageCount(), 2);
    EXPECT_EQ(document.page(0), nullptr);
    // Checked before the second page is read, as that page will add its own bytes to the count.
    EXPECT_EQ(document.decodedBytes(), 0);
    EXPECT_TRUE(document.problem().startsWith(QStringLiteral("1ページ目を読めません（ページが大きすぎます")))
        << document.problem().toStdString();
    ASSERT_NE(document.page(1), nullptr);
    EXPECT_NEAR(document.shownInches(1).width(), 595 / 72.0, 0.01);
}

TEST_F(ViewerPdf, WithoutThePdfLibraryPdfFaxesAreNotTakenAndTiffFaxesStill)
{
    // A name under which no library exists plays the part of a computer without it. It is set
    // before the viewer and the document are made, since the setting belongs to neither of them.
    FaxPdfReader::useLibrary("tessela_viewer_pdf_missing");
    const QString pdf = file("fax.pdf", onePage("0 0 595 842"));
    const QString tif = dir.filePath(QStringLiteral("fax.tif"));
    ASSERT_TRUE(TesselaTest::writeFaxTiff(tif, {}));
    FaxViewerService viewer;
    EXPECT_FALSE(viewer.canShow(pdf));
    EXPECT_TRUE(viewer.canShow(tif));
    // Opened in spite of canShow() saying no: the document must still end up as no fax with a
    // reason that names the file, not fail in some other way.
    FaxDocument document(pdf);
    EXPECT_FALSE(document.isFax());
    EXPECT_TRUE(document.problem().contains(QStringLiteral("fax.pdf"))) << document.problem().toStdString();
    EXPECT_FALSE(popplerMapped());
}

TEST_F(ViewerPdf, GreyAndColourPagesStayGreyAndColourShownSavedAndPrinted)
{
    // A grey PDF fax: a 50 % grey box and a dark grey one, which a threshold would lose and fill.
    const QByteArray contents = "0.5 g 100 500 200 200 re f 0.2 g 100 100 200 200 re f";
    const QByteArray pdf =
        pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
               "<< /Length " + QByteArray::number(contents.size()) + " >>\nstream\n" + contents + "\nendstream"});
    FaxDocument document(file("grey.pdf", pdf));
    const auto page = document.page(0);
    ASSERT_NE(page, nullptr) << document.problem().toStdString();
    EXPECT_NE(page->image.format(), QImage::Format_Mono);
    // 200 points up from the foot, 200 across: inside each box, at fax resolution.
    const auto levelAt = [&](double xPoints, double yPoints) {
        return qGray(page->image.pixel(int(xPoints / 72 * page->xDpi), int((842 - yPoints) / 72 * page->yDpi)));
    };
    EXPECT_NEAR(levelAt(200, 600), 128, 8);
    EXPECT_NEAR(levelAt(200, 200), 51, 8);
    EXPECT_EQ(levelAt(500, 400), 255);

    // A colour page saved and printed keeps its colour; the grey one its greys.
    QImage colour(400, 300, QImage::Format_RGB32);
    colour.fill(Qt::white);
    for (int y = 100; y < 200; ++y) {
        for (int x = 100; x < 300; ++x)
            colour.setPixel(x, y, qRgb(220, 0, 0));
    }
    const QList<KestrelApp::Platform::FaxPage> pages{{colour, 100, 100}, {page->image, page->xDpi, page->yDpi}};
    const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
    ASSERT_TRUE(FaxPdfWriter().write(saved, 2, [&](int i) { return pages[i]; }));
    const QByteArray written = TesselaTest::readFile(saved);
    EXPECT_TRUE(written.contains("/ColorSpace /DeviceRGB /BitsPerComponent 8"));
    EXPECT_TRUE(written.contains("/ColorSpace /DeviceGray /BitsPerComponent 8"));
    const QString printed = dir.filePath(QStringLiteral("print.tif"));
    ASSERT_TRUE(KestrelApp::Viewer::FaxTiffWriter().write(printed, 2, [&](int i) { return pages[i]; }));
    KestrelApp::Platform::FaxTiffReader reader(printed);
    KestrelApp::Platform::FaxPage back;
    ASSERT_TRUE(reader.readPage(0, back)) << reader.errorString().toStdString();
    EXPECT_EQ(back.image.pixel(200, 150), qRgb(220, 0, 0));
}
