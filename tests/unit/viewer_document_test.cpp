// The fax viewer's pages and the files it writes from them, on real fax files: pages read when first asked for,
// what a broken or vanishing file leaves, turning and drawing one-bit dots, and the PDF and print files read back
// (the PDF with the poppler tools).
#include "platform/print/FaxTiffReader.h"
#include "support/FaxTiffFiles.h"
#include "support/TestEnv.h"
#include "viewer/FaxBitmap.h"
#include "viewer/FaxDocument.h"
#include "viewer/FaxPdfWriter.h"
#include "viewer/FaxTiffWriter.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

using KestrelApp::Platform::FaxPage;
using KestrelApp::Platform::FaxTiffReader;
using KestrelApp::Viewer::FaxDocument;
using KestrelApp::Viewer::FaxPdfWriter;
using KestrelApp::Viewer::FaxTiffWriter;
namespace FaxBitmap = KestrelApp::Viewer::FaxBitmap;
using TesselaTest::FaxTiffParams;
using TesselaTest::writeFaxTiff;

namespace {

// A4 at the fax's two resolutions: standard has half the lines of fine.
const FaxTiffParams Standard{1728, 1146, 204, 98, 4, 3};
// In order: dots across, lines, dpi across, dpi down, TIFF compression (4 is Group 4, 1 is none),
// pages. 2292 lines at 196 dpi are 11.69 inches, the same as 1146 at 98.
const FaxTiffParams Fine{1728, 2292, 204, 196, 4, 3};

// Gives each test a temporary folder of its own, which is removed with its files when the fixture
// is destroyed.
class ViewerDocument : public ::testing::Test
{
protected:
    QString fax(const QString& name, const FaxTiffParams& params)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFaxTiff(path, params));
        return path;
    }

    // A program that is not installed, takes over 30 seconds or ends with an error fails the test
    // but does not stop it: the caller gets an empty string. ASSERT macros cannot be used here, as
    // they need a void function.
    static QString run(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    // The pages' sizes in millimetres as pdfinfo reads them.
    static QList<QSizeF> pdfPageSizes(const QString& pdf, int pages)
    {
        // With a page range pdfinfo prints one numbered size line per page, which the pattern
        // needs. The range may go past the last page, and then fewer sizes come back.
        const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QString::number(pages), pdf});
        QList<QSizeF> sizes;
        static const QRegularExpression line(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
        for (auto it = line.globalMatch(info); it.hasNext();) {
            const auto match = it.next();
            sizes.append(QSizeF(match.captured(1).toDouble() / 72 * 25.4, match.captured(2).toDouble() / 72 * 25.4));
        }
        return sizes;
    }

    QTemporaryDir dir;
};

QImage randomMono(int width, int height, bool inkIsOne)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable(inkIsOne ? QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}
                                 : QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
    auto* random = QRandomGenerator::global();
    // Whole rows are filled, padding included: 37 dots take 5 bytes but a row has 8. The spare
    // bits are random too, so code that counts them as dots shows up in the comparison.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < image.bytesPerLine(); ++x)
            image.scanLine(y)[x] = uchar(random->bounded(256));
    }
    return image;
}

} // namespace

TEST_F(ViewerDocument, PagesAreReadWhenAskedForAndShownAtTheirTrueShape)
{
    FaxDocument standard(fax(QStringLiteral("standard.tif"), Standard));
    FaxDocument fine(fax(QStringLiteral("fine.tif"), Fine));
    ASSERT_TRUE(standard.isFax());
    ASSERT_EQ(standard.pageCount(), 3);
    EXPECT_FALSE(standard.isDecoded(0));

    const auto page = standard.page(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->image.format(), QImage::Format_Mono);
    EXPECT_TRUE(standard.isDecoded(1));
    EXPECT_FALSE(standard.isDecoded(0));
    EXPECT_FALSE(standard.isDecoded(2));
    // With the file's coded data the page keeps for a PDF.
    EXPECT_EQ(standard.decodedBytes(), page->image.sizeInBytes() + page->g4.size());
    EXPECT_TRUE(standard.problem().isEmpty());

    // Half the lines at half the resolution down: the same paper.
    ASSERT_NE(fine.page(1), nullptr);
    EXPECT_NEAR(standard.shownInches(1).height(), fine.shownInches(1).height(), 0.02);
    EXPECT_NEAR(standard.shownInches(1).width(), fine.shownInches(1).width(), 0.02);
    EXPECT_NEAR(standard.shownInches(1).height(), 297 / 25.4, 0.05);
    // A page not read yet is laid out like the one read before it.
    EXPECT_EQ(standard.shownInches(2), standard.shownInches(1));

    standard.turn(1, 1);
    // turn works on one page only: page 0 has the same paper and stays upright, so it serves as
    // the measure.
    EXPECT_EQ(standard.shownInches(1), standard.shownInches(0).transposed());
    const FaxPage turned = standard.turnedPage(1);
    EXPECT_EQ(turned.image.size(), QSize(1146, 1728));
    // The resolutions change places with the sides. If only the dots were turned, the page would
    // come out misshapen: 1146 dots at 204 dpi are 5.6 inches, not 11.7.
    EXPECT_EQ(turned.xDpi, 98);
    EXPECT_EQ(turned.yDpi, 204);
    // Quarter turns add up modulo four: 1 + 3 = 4 is upright again.
    standard.turn(1, 3);
    EXPECT_EQ(standard.turns(1), 0);
}

TEST_F(ViewerDocument, FilesThatAreNoFaxSayWhy)
{
    // The last two start like a TIFF. header-only points to a first directory at offset 8, just
    // where the file ends; bad-directory, in big-endian order, points to 0x7ffffff0 in a file of
    // 72 bytes. Their length is given because they hold zero bytes, at which a plain QByteArray
    // conversion would stop.
    const struct
    {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"letter.tif", "Dear customer,\n"},
        {"empty.tif", ""},
        {"header-only.tif", QByteArray("II*\0\x08\0\0\0", 8)},
        {"bad-directory.tif", QByteArray("MM\0*\x7f\xff\xff\xf0", 8) + QByteArray(64, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(TesselaTest::writeFile(path, c.contents));
        FaxDocument document(path);
        EXPECT_FALSE(document.isFax());
        EXPECT_EQ(document.pageCount(), 0);
        EXPECT_EQ(document.page(0), nullptr);
        EXPECT_TRUE(document.problem().contains(QLatin1String(c.name))) << document.problem().toStdString();
    }
    FaxDocument missing(dir.filePath(QStringLiteral("gone.tif")));
    EXPECT_FALSE(missing.isFax());
    EXPECT_FALSE(missing.problem().isEmpty());
}

TEST_F(ViewerDocument, CutShortFileShowsThePagesBeforeTheCutAndSaysWhatIsWrong)
{
    const QString path = fax(QStringLiteral("cut.tif"), Standard);
    QFile file(path);
    ASSERT_TRUE(file.resize(file.size() * 2 / 3));
    FaxDocument document(path);
    ASSERT_TRUE(document.isFax());
    int readable = 0;
    for (int i = 0; i < document.pageCount(); ++i)
        readable += document.page(i) ? 1 : 0;
    // A page that cannot be read comes back null and the loop goes on, so the pages before the cut
    // still count.
    EXPECT_GE(readable, 1);
    EXPECT_LT(readable, 3);
    EXPECT_FALSE(document.problem().isEmpty());
}

TEST_F(ViewerDocument, PagesAlreadyReadStayWhenTheFileIsDeletedOrCutWhileShown)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "deleted");
        // Uncompressed, so the pages lie far apart in the file.
        const QString path = fax(QStringLiteral("shown.tif"), {1728, 1146, 204, 98, 1, 3});
        FaxDocument document(path);
        ASSERT_NE(document.page(0), nullptr);
        // This second QFile works on the very file the document has open: resize shortens it in
        // place, while remove takes away only the name and, on Linux, leaves the data to whoever
        // has it open.
        QFile file(path);
        if (cut)
            ASSERT_TRUE(file.resize(file.size() / 2));
        else
            ASSERT_TRUE(file.remove());
        // Still the page read before.
        ASSERT_NE(document.page(0), nullptr);
        EXPECT_EQ(document.page(0)->image.width(), 1728);
        // The open file still has its other pages when deleted; cut short it has lost them, and says so.
        if (cut) {
            EXPECT_EQ(document.page(2), nullptr);
            EXPECT_TRUE(document.problem().startsWith(QStringLiteral("3ページ目を読めません")))
                << document.problem().toStdString();
        } else {
            EXPECT_NE(document.page(2), nullptr);
            EXPECT_TRUE(document.problem().isEmpty());
        }
        QFile::remove(path);
    }
}

TEST_F(ViewerDocument, PageBeyondTheSizeBudgetIsRefusedWithoutItsMemory)
{
    // At (70000 + 31) / 32 * 4 = 8752 bytes a row, 16 rows are about 140 kB, far less than an A3
    // page another test here reads. So it is the width and not the amount of memory that has this
    // page refused, and only when it is asked for: isFax is still true.
    FaxDocument document(fax(QStringLiteral("wide.tif"), {70000, 16, 204, 196, 4, 1}));
    ASSERT_TRUE(document.isFax());
    EXPECT_EQ(document.page(0), nullptr);
    EXPECT_EQ(document.decodedBytes(), 0);
    EXPECT_TRUE(document.problem().startsWith(QStringLiteral("1ページ目を読めません")))
        << document.problem().toStdString();
}

TEST(ViewerBitmap, TurningKeepsOneBitDotsWhereAPlainTurnPutsThem)
{
    for (const bool inkIsOne : {true, false}) {
        const QImage source = randomMono(37, 21, inkIsOne);
        for (int turns : {1, 2, 3, -1}) {
            SCOPED_TRACE(turns);
            const QImage turned = FaxBitmap::turned(source, turns);
            EXPECT_EQ(turned.format(), QImage::Format_Mono);
            // Qt's own turn in 32-bit colour is the measure. Both sides are compared as colours,
            // so it does not matter which bit value stands for ink; -1 must give the same as 3.
            const QImage expected =
                source.convertToFormat(QImage::Format_RGB32).transformed(QTransform().rotate(90.0 * turns));
            EXPECT_EQ(turned.convertToFormat(QImage::Format_RGB32), expected);
        }
    }
}

TEST(ViewerBitmap, DrawnGreyIsTheShareOfInkUnderEachPixel)
{
    const QImage source = randomMono(203, 97, false);
    for (const QSize size : {QSize(50, 31), QSize(203, 97), QSize(90, 200), QSize(400, 40)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QImage grey = FaxBitmap::scaledGrey(source, size);
        ASSERT_EQ(grey.size(), size);
        ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
        // The same shades in the screen's format.
        EXPECT_EQ(FaxBitmap::scaledGrey(source, size, QImage::Format_RGB32),
                  grey.convertToFormat(QImage::Format_RGB32));
        // Each pixel against the dots it covers, counted one by one.
        for (int y = 0; y < size.height(); y += 7) {
            for (int x = 0; x < size.width(); x += 5) {
                // When shrinking, both edges are rounded up, so neighbours share no dot and leave
                // none out: 203 dots on 50 pixels give pixel 0 the dots 0 to 4 and pixel 1 the
                // dots 5 to 8. When stretching, a pixel takes just one dot: at width 400 pixel 10
                // shows dot 10 * 203 / 400 = 5.
                const int x0 = size.width() <= source.width() ? (x * source.width() + size.width() - 1) / size.width()
                                                              : x * source.width() / size.width();
                int x1 = size.width() <= source.width() ? ((x + 1) * source.width() + size.width() - 1) / size.width()
                                                        : x0 + 1;
                // Rows are rounded down instead: 97 rows on 31 give pixel row 1 the rows 3 to 5.
                // Stretched to 200, row 7 would start and end at 3, so y0 + 1 keeps one row in it
                // and the area above zero.
                const int y0 = y * source.height() / size.height();
                const int y1 = std::max(y0 + 1, (y + 1) * source.height() / size.height());
                x1 = std::max(x1, x0 + 1);
                int ink = 0;
                for (int sy = y0; sy < y1; ++sy) {
                    for (int sx = x0; sx < x1; ++sx)
                        ink += qGray(source.pixel(sx, sy)) < 128;
                }
                const int area = (x1 - x0) * (y1 - y0);
                // Paper is 255 and ink 0: 3 ink dots of 12 give 255 - 63.75 = 191.25. The
                // tolerance of 1 leaves the rounding open.
                EXPECT_NEAR(grey.pixelColor(x, y).red(), 255 - ink * 255.0 / area, 1) << x << ',' << y;
            }
        }
    }
    // A line one dot thin shrunk to a quarter still shows.
    QImage line(400, 400, QImage::Format_Mono);
    line.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    line.fill(0);
    for (int x = 0; x < 400; ++x)
        line.setPixel(x, 201, 1);
    const QImage small = FaxBitmap::scaledGrey(line, QSize(100, 100));
    // Each pixel stands for 4 by 4 dots. Dot row 201 falls in pixel row 50 (rows 200 to 203), a
    // quarter of it ink, so about 191; picking one row in four could have missed it.
    EXPECT_LT(small.pixelColor(50, 50).red(), 230);
    EXPECT_EQ(small.pixelColor(50, 10).red(), 255);
}

TEST_F(ViewerDocument, PdfHasOnePageAtTheTruePaperSizePerFaxPageWithOneBitImages)
{
    FaxDocument document(fax(QStringLiteral("standard.tif"), Standard));
    document.turn(1, 1);
    const QString pdf = dir.filePath(QStringLiteral("standard.pdf"));
    FaxPdfWriter writer;
    ASSERT_TRUE(writer.write(pdf, document.pageCount(), [&](int i) { return document.turnedPage(i); }))
        << writer.errorString().toStdString();

    const QList<QSizeF> sizes = pdfPageSizes(pdf, 3);
    ASSERT_EQ(sizes.size(), 3);
    const QSizeF a4(1728 / 204.0 * 25.4, 1146 / 98.0 * 25.4);
    for (int i : {0, 2}) {
        EXPECT_NEAR(sizes[i].width(), 215, 0.5);
        EXPECT_NEAR(sizes[i].width(), a4.width(), 0.05);
        EXPECT_NEAR(sizes[i].height(), a4.height(), 0.05);
    }
    EXPECT_NEAR(sizes[1].width(), a4.height(), 0.05);
    EXPECT_NEAR(sizes[1].height(), a4.width(), 0.05);

    // page num type width height color comp bpc enc ...
    const QStringList rows = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split('\n');
    QStringList images;
    for (const QString& row : rows) {
        const QStringList columns = row.simplified().split(' ');
        // The heading has the word type in this column and the rule under it is a single word, so
        // both drop out. Columns 3 to 8, width to encoding, are kept.
        if (columns.size() > 8 && columns[2] == QLatin1String("image"))
            images.append(columns.mid(3, 6).join(' '));
    }
    // Coded as faxes are (the unturned pages keep the file's own data).
    EXPECT_EQ(images,
              (QStringList{QStringLiteral("1728 1146 gray 1 1 ccitt"), QStringLiteral("1146 1728 gray 1 1 ccitt"),
                           QStringLiteral("1728 1146 gray 1 1 ccitt")}));
    // Compressed: far smaller than the dots.
    EXPECT_LT(QFile(pdf).size(), 3 * 1728 / 8 * 1146 / 10);
}

TEST_F(ViewerDocument, PdfLeavesOutUnreadablePagesAndKeepsAnEarlierFileWhenNothingIsReadable)
{
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(TesselaTest::writeFile(pdf, "earlier"));
    FaxPdfWriter writer;
    // An empty FaxPage stands for a page that could not be read. With no other page there is
    // nothing to write, and the file already there must not have been emptied by then.
    EXPECT_FALSE(writer.write(pdf, 2, [](int) { return FaxPage(); }));
    EXPECT_FALSE(writer.errorString().isEmpty());
    EXPECT_EQ(TesselaTest::readFile(pdf), QByteArray("earlier"));

    FaxDocument document(fax(QStringLiteral("two.tif"), {1728, 1146, 204, 98, 4, 2}));
    // The same writer is used again after its failure. Of the three pages asked for, 1 is empty
    // and 2 lies beyond the two of the file, so only page 0 is left. The check asks for up to 2
    // sizes so that a second page would be seen.
    ASSERT_TRUE(writer.write(pdf, 3, [&](int i) { return i == 1 ? FaxPage() : document.turnedPage(i); }));
    EXPECT_EQ(pdfPageSizes(pdf, 2).size(), 1);
}

TEST_F(ViewerDocument, PrintFileCarriesTheTurnedPagesWithTheirResolutions)
{
    FaxDocument document(fax(QStringLiteral("standard.tif"), Standard));
    // Half a turn keeps the resolutions 204 by 98; a quarter turn back swaps them, so one file
    // holds pages of both kinds.
    document.turn(0, 2);
    document.turn(2, -1);
    const QString out = dir.filePath(QStringLiteral("print.tif"));
    FaxTiffWriter writer;
    ASSERT_TRUE(writer.write(out, document.pageCount(), [&](int i) { return document.turnedPage(i); }));
    FaxTiffReader reader(out);
    ASSERT_EQ(reader.pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        FaxPage printed;
        ASSERT_TRUE(reader.readPage(i, printed)) << reader.errorString().toStdString();
        const FaxPage shown = document.turnedPage(i);
        EXPECT_EQ(printed.xDpi, shown.xDpi);
        EXPECT_EQ(printed.yDpi, shown.yDpi);
        EXPECT_EQ(printed.image.convertToFormat(QImage::Format_RGB32),
                  shown.image.convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(ViewerDocument, DecodedPagesStayWithinTheBudgetAndAPageLetGoIsDecodedAgain)
{
    // Thirty A3 pages at 400 dpi: 3.9 MB of dots each, more than the budget all together.
    const FaxTiffParams a3{4678, 6617, 400, 400, 4, 30};
    FaxDocument document(fax(QStringLiteral("a3.tif"), a3));
    ASSERT_EQ(document.pageCount(), 30);
    // Rows are padded to 4 bytes: (4678 + 31) / 32 * 4 = 588 bytes, times 6617 rows is 3,890,796.
    const qint64 pageBytes = qint64((4678 + 31) / 32 * 4) * 6617;
    // If the budget were raised above the 116.7 MB of all thirty pages, nothing would have to be
    // let go and the checks below would prove nothing; this stops the test then.
    ASSERT_GT(pageBytes * 30, FaxDocument::MaxDecodedBytes);
    for (int i = 0; i < document.pageCount(); ++i)
        ASSERT_NE(document.page(i), nullptr) << i;
    EXPECT_LE(document.decodedBytes(), FaxDocument::MaxDecodedBytes);
    const qint64 kept = document.decodedBytes();
    EXPECT_GT(kept, 0);
    // A save reads every page once and keeps none of those it read: the pages kept (those in view) stay.
    FaxPdfWriter writer;
    ASSERT_TRUE(writer.write(dir.filePath(QStringLiteral("a3.pdf")), document.pageCount(),
                             [&](int i) { return document.turnedPage(i); }));
    // turnedPage must not add what it reads to the kept pages: if it did, the save would push out
    // the ones in view.
    EXPECT_EQ(document.decodedBytes(), kept);
    EXPECT_EQ(pdfPageSizes(dir.filePath(QStringLiteral("a3.pdf")), 30).size(), 30);
    // The first page was let go long ago; asked for again, it is read again, the same.
    const auto first = document.page(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->image.size(), QSize(4678, 6617));
    EXPECT_TRUE(document.problem().isEmpty()) << document.problem().toStdString();
}

TEST_F(ViewerDocument, ADocumentShowsAtMostTheJobsPagesAndSaysSo)
{
    // 64 by 64 dots keep a file of this many pages small.
    FaxDocument document(fax(QStringLiteral("many.tif"), {64, 64, 204, 196, 4, FaxDocument::MaxPages + 20}));
    EXPECT_EQ(document.pageCount(), FaxDocument::MaxPages);
    EXPECT_TRUE(document.problem().contains(
        QStringLiteral("%1ページを超えるため、最初の%1ページだけを表示します").arg(FaxDocument::MaxPages)))
        << document.problem().toStdString();
}
