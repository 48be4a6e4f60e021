// Outgoing faxes made of documents: Ghostscript's PDFs and Qt's images become one CCITT G4 TIFF of fax pages,
// 1728 dots wide at the chosen resolution, with the ink where the document has it; bad documents fail with a
// message naming the file and leave nothing in the waiting folder.
#include "fax_making/FaxMaker.h"
#include "platform/OpenedFolder.h"
#include "platform/PdfPagesProgram.h"
#include "platform/print/FaxTiffReader.h"
#include "support/GhostscriptPdf.h"
#include "support/HostilePdf.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <tiffio.h>

using KestrelApp::FaxMaking::FaxMaker;
using KestrelApp::FaxMaking::Request;
using KestrelApp::Platform::FaxPage;
using KestrelApp::Platform::FaxTiffReader;
using KestrelApp::Platform::OpenedFolder;

namespace {

const QDateTime Stamp(QDate(2027, 1, 3), QTime(9, 30, 0));

bool isInk(const QImage& page, int x, int y)
{
    return page.pixelIndex(x, y) == 0;
}

class FaxMakingConverter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("waiting")));
        QString error;
        folder = OpenedFolder::open(dir.filePath(QStringLiteral("waiting")), &error);
        ASSERT_TRUE(folder.isOpen()) << error.toStdString();
    }

    QString pdf(const char* name, const QByteArray& postscript, const QStringList& extra = {})
    {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(TesselaTest::ghostscriptPdf(postscript, path, extra));
        return path;
    }

    FaxMaker::Result make(const QStringList& paths, bool fine = true, bool photo = false)
    {
        Request request;
        for (const QString& path : paths)
            request.documents.append({path, photo});
        request.fine = fine;
        return FaxMaker::make(request, folder, Stamp, QStringLiteral("0312345678"), false, stop);
    }

    // Every entry of the waiting folder, hidden ones too.
    QStringList waitingEntries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    OpenedFolder folder;
    std::atomic_bool stop{false};
};

TEST_F(FaxMakingConverter, ThreePagePdfBecomesFineG4PagesWithTheBoxWhereItWasDrawn)
{
    const FaxMaker::Result result = make({pdf("three.pdf", TesselaTest::boxPages(3))});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.pages, 3);
    EXPECT_EQ(waitingEntries(), QStringList{QStringLiteral("MLSF20270103093000_0312345678.tif")});
    EXPECT_EQ(result.path, folder.filePath(QStringLiteral("MLSF20270103093000_0312345678.tif")));

    TIFF* tiff = TIFFOpen(QFile::encodeName(result.path).constData(), "r");
    ASSERT_NE(tiff, nullptr);
    int directories = 0;
    do {
        quint16 compression = 0, fillOrder = 0, bits = 0, unit = 0;
        float xres = 0, yres = 0;
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fillOrder);
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres);
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres);
        TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(fillOrder, FILLORDER_MSB2LSB);
        EXPECT_EQ(bits, 1);
        EXPECT_FLOAT_EQ(xres, 204);
        EXPECT_FLOAT_EQ(yres, 196);
        EXPECT_EQ(unit, RESUNIT_INCH);
        ++directories;
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    EXPECT_EQ(directories, 3);

    FaxTiffReader reader(result.path);
    ASSERT_EQ(reader.pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        FaxPage page;
        ASSERT_TRUE(reader.readPage(i, page)) << reader.errorString().toStdString();
        EXPECT_EQ(page.image.width(), 1728);
        // A4's 297 mm at 196 lines an inch.
        EXPECT_NEAR(page.image.height(), 2292, 2);
        // 595 points at 204 dpi (1686 dots) centred on the 1728-dot line: 21 dots each side. The box spans
        // 72-216 points across (225-633 dots) and 70-142 points from the top (191-387 lines).
        EXPECT_TRUE(isInk(page.image, 429, 289));
        EXPECT_TRUE(isInk(page.image, 228, 194));
        EXPECT_TRUE(isInk(page.image, 630, 384));
        EXPECT_FALSE(isInk(page.image, 220, 289));
        EXPECT_FALSE(isInk(page.image, 638, 289));
        EXPECT_FALSE(isInk(page.image, 429, 186));
        EXPECT_FALSE(isInk(page.image, 429, 392));
        EXPECT_FALSE(isInk(page.image, 1200, 1200));
    }
}

TEST_F(FaxMakingConverter, PagesAreTurnedAndReducedToTheFaxLineAtEitherResolution)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool fine;
        int pageHeight;
    };
    // A4 at standard resolution; A4 landscape turned to portrait; A3 reduced to the 1728-dot line.
    const Case cases[] = {{"a4-standard.pdf", 595, 842, false, 1146},
                          {"a4-landscape.pdf", 842, 595, true, 2292},
                          {"a3.pdf", 842, 1191, true, int(1191.0 * 1728 / 842 * 196 / 204)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FaxMaker::Result result = make({pdf(c.name, TesselaTest::boxPages(1, c.width, c.height))}, c.fine);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        FaxTiffReader reader(result.path);
        FaxPage page;
        ASSERT_TRUE(reader.readPage(0, page));
        EXPECT_EQ(page.image.width(), 1728);
        EXPECT_NEAR(page.image.height(), c.pageHeight, 3);
        EXPECT_DOUBLE_EQ(page.yDpi, c.fine ? 196 : 98);
        ASSERT_TRUE(folder.removeFile(QFileInfo(result.path).fileName(), nullptr));
    }
}

TEST_F(FaxMakingConverter, PhotosAreDitheredAndTextIsCutSharp)
{
    QImage grey(400, 400, QImage::Format_Grayscale8);
    grey.fill(128);
    grey.setDotsPerMeterX(int(100 / 0.0254));
    grey.setDotsPerMeterY(int(100 / 0.0254));
    const QString path = dir.filePath(QStringLiteral("grey.png"));
    ASSERT_TRUE(grey.save(path));
    for (const bool photo : {true, false}) {
        SCOPED_TRACE(photo ? "写真" : "文字");
        const FaxMaker::Result result = make({path}, true, photo);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        FaxTiffReader reader(result.path);
        FaxPage page;
        ASSERT_TRUE(reader.readPage(0, page));
        // 4 inches of a 100-dpi image: 816 dots across, 784 lines down, centred.
        EXPECT_EQ(page.image.width(), 1728);
        EXPECT_NEAR(page.image.height(), 784, 1);
        int ink = 0;
        for (int y = 100; y < 700; ++y)
            for (int x = 556; x < 1156; ++x)
                ink += isInk(page.image, x, y);
        const double share = ink / 360000.0;
        if (photo)
            EXPECT_NEAR(share, 0.5, 0.05);
        else
            EXPECT_EQ(share, 1.0);
        EXPECT_FALSE(isInk(page.image, 100, 400));
        ASSERT_TRUE(folder.removeFile(QFileInfo(result.path).fileName(), nullptr));
    }
}

TEST_F(FaxMakingConverter, ImagesKeepTheirPhysicalSizeAndStandUpAsTheCameraSaysOrTurnWhenLandscape)
{
    // 4 x 2 inches at 100 dpi, the left half black.
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    image.setDotsPerMeterX(int(std::lround(100 / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(100 / 0.0254)));
    struct Case
    {
        const char* name;
        // What the camera says: the picture stands up when turned a quarter clockwise.
        bool exifTurn;
    };
    for (const Case& c : {Case{"landscape.jpg", false}, Case{"camera.jpg", true}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        QImageWriter writer(path);
        if (c.exifTurn)
            writer.setTransformation(QImageIOHandler::TransformationRotate90);
        ASSERT_TRUE(writer.write(image));
        const FaxMaker::Result result = make({path});
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        FaxTiffReader reader(result.path);
        FaxPage page;
        ASSERT_TRUE(reader.readPage(0, page));
        // Either way a portrait of 2 x 4 inches: 408 dots across (centred at 660-1068), 784 lines down.
        EXPECT_EQ(page.image.width(), 1728);
        EXPECT_NEAR(page.image.height(), 784, 2);
        if (c.exifTurn) {
            // Turned clockwise as the camera asks: the black half on top.
            EXPECT_TRUE(isInk(page.image, 864, 150));
            EXPECT_FALSE(isInk(page.image, 864, 650));
        } else {
            // Turned to portrait with its top to the left: the black half at the bottom.
            EXPECT_FALSE(isInk(page.image, 864, 150));
            EXPECT_TRUE(isInk(page.image, 864, 650));
        }
        EXPECT_FALSE(isInk(page.image, 600, 400));
        EXPECT_FALSE(isInk(page.image, 1120, 400));
        ASSERT_TRUE(folder.removeFile(QFileInfo(result.path).fileName(), nullptr));
    }
}

TEST_F(FaxMakingConverter, BadDocumentsFailNamingTheFileAndLeaveNothing)
{
    const QString good = pdf("good.pdf", TesselaTest::boxPages(1));
    const QString locked = pdf("locked.pdf", TesselaTest::boxPages(1),
                               {QStringLiteral("-sOwnerPassword=owner"), QStringLiteral("-sUserPassword=user")});
    const QString many = pdf("many.pdf", TesselaTest::boxPages(501));
    const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
    ASSERT_TRUE(TesselaTest::writeFile(empty, {}));
    const QString cut = dir.filePath(QStringLiteral("cut.pdf"));
    ASSERT_TRUE(TesselaTest::writeFile(cut, TesselaTest::readFile(good).left(200)));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(TesselaTest::writeFile(text, "not a document\n"));
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    {
        QImage image(8000, 8000, QImage::Format_Mono);
        image.fill(1);
        ASSERT_TRUE(image.save(huge));
    }
    const QString missing = dir.filePath(QStringLiteral("missing.pdf"));

    const QStringList bad{locked, many, empty, cut, text, huge, missing};
    for (const QString& path : bad) {
        const QString name = QFileInfo(path).fileName();
        SCOPED_TRACE(name.toStdString());
        // The bad one after a good one: the good one's pages are not sent alone.
        const FaxMaker::Result result = make({good, path});
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(name)) << result.error.toStdString();
        EXPECT_TRUE(waitingEntries().isEmpty()) << waitingEntries().join(u' ').toStdString();
        QString error;
        Request request;
        request.documents = {{good, false}, {path, false}};
        EXPECT_EQ(FaxMaker::countPages(request, error), -1);
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
    }
}

TEST_F(FaxMakingConverter, StoppedOrTakenNameLeavesTheWaitingFolderAsItWas)
{
    const QString three = pdf("three.pdf", TesselaTest::boxPages(3));
    stop = true;
    FaxMaker::Result result = make({three});
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(waitingEntries().isEmpty());

    // Stopped after the first page, as when the window is closed while the fax is made.
    stop = false;
    Request request;
    request.documents.append({three, false});
    result = FaxMaker::make(request, folder, Stamp, QStringLiteral("0312345678"), false, stop, [this](int done, int) {
        if (done == 1)
            stop = true;
    });
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(waitingEntries().isEmpty()) << waitingEntries().join(u' ').toStdString();

    stop = false;
    ASSERT_TRUE(make({three}).ok);
    const QByteArray first =
        TesselaTest::readFile(folder.filePath(QStringLiteral("MLSF20270103093000_0312345678.tif")));
    result = make({pdf("one.pdf", TesselaTest::boxPages(1))});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(TesselaTest::readFile(folder.filePath(QStringLiteral("MLSF20270103093000_0312345678.tif"))), first);
    // With the next free second allowed, the second fax takes it.
    result = FaxMaker::make(request, folder, Stamp, QStringLiteral("0312345678"), true, stop);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.path.endsWith(QStringLiteral("MLSF20270103093001_0312345678.tif")));
}

// Another fax queued under the same name while this one is made (the fax printer, a script): it is never replaced,
// whatever was free when this one began; this one takes the next second's name when it may, or says why.
TEST_F(FaxMakingConverter, AFaxQueuedUnderTheNameMeanwhileIsKept)
{
    const QString name = QStringLiteral("MLSF20270103093000_0312345678.tif");
    const QByteArray other("queued meanwhile");
    Request request;
    request.documents.append({pdf("two.pdf", TesselaTest::boxPages(2)), false});
    const auto queueOther = [&](int done, int total) {
        if (done == total) {
            ASSERT_TRUE(TesselaTest::writeFile(folder.filePath(name), other));
        }
    };
    for (const bool nextFree : {false, true}) {
        SCOPED_TRACE(nextFree ? "next second allowed" : "the name only");
        QFile::remove(folder.filePath(name));
        const FaxMaker::Result result =
            FaxMaker::make(request, folder, Stamp, QStringLiteral("0312345678"), nextFree, stop, queueOther);
        EXPECT_EQ(TesselaTest::readFile(folder.filePath(name)), other);
        if (nextFree) {
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_TRUE(result.path.endsWith(QStringLiteral("MLSF20270103093001_0312345678.tif")));
            EXPECT_EQ(result.pages, 2);
            EXPECT_EQ(waitingEntries(), QStringList({name, QStringLiteral("MLSF20270103093001_0312345678.tif")}));
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.error.contains(name)) << result.error.toStdString();
            EXPECT_EQ(waitingEntries(), QStringList{name});
        }
    }
}

// A PDF of a few hundred bytes that would keep the PDF library drawing for minutes: the page drawing program is ended
// when the page is not ready in time, the fax fails naming the page, and nothing is queued; when the fax is given up
// meanwhile (the window closed), the making ends at once.
TEST_F(FaxMakingConverter, AHostilePdfPageIsGivenUpInTimeOrAtOnceWhenStopped)
{
    const QString hostile = dir.filePath(QStringLiteral("strokes.pdf"));
    ASSERT_TRUE(TesselaTest::writeFile(hostile, TesselaTest::millionStrokesPdf()));
    QElapsedTimer clock;
    clock.start();
    FaxMaker::Result result = make({hostile});
    EXPECT_FALSE(result.ok);
    EXPECT_LT(clock.elapsed(), KestrelApp::Platform::PdfPagesProgram::PageTimeLimitMs + 5000);
    EXPECT_TRUE(result.error.contains(QStringLiteral("strokes.pdf の1ページ目"))) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QStringLiteral("秒以内に描けませんでした"))) << result.error.toStdString();
    EXPECT_TRUE(waitingEntries().isEmpty()) << waitingEntries().join(u' ').toStdString();

    // Given up (the window closed) once the page before it is made.
    Request request;
    request.documents = {{pdf("one.pdf", TesselaTest::boxPages(1)), false}, {hostile, false}};
    clock.restart();
    result = FaxMaker::make(request, folder, Stamp, QStringLiteral("0312345678"), false, stop,
                            [this](int done, int) { stop = done == 1; });
    EXPECT_TRUE(result.stopped);
    EXPECT_LT(clock.elapsed(), KestrelApp::Platform::PdfPagesProgram::PageTimeLimitMs / 2);
    EXPECT_TRUE(waitingEntries().isEmpty()) << waitingEntries().join(u' ').toStdString();
}

// The drawing program ended (killed by its limits, or by a page it could not survive) before the next page is asked
// for: the request fails, and the asking process lives on, instead of being ended by the broken pipe.
TEST_F(FaxMakingConverter, ADrawingProgramThatEndedIsAskedInVain)
{
    QFile file(pdf("one.pdf", TesselaTest::boxPages(1)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    KestrelApp::Platform::PdfPagesProgram program;
    QString error;
    ASSERT_TRUE(program.start(file.handle(), error, {QStringLiteral("--fax"), QStringLiteral("text")}))
        << error.toStdString();
    program.interrupt();
    // Its answers end once it has: what it said before it was killed, then nothing.
    const auto deadline = KestrelApp::Platform::PdfPagesProgram::Clock::now() + std::chrono::seconds(10);
    QByteArray line;
    KestrelApp::Platform::PdfPagesProgram::Read read;
    while ((read = program.readLine(line, deadline)) == KestrelApp::Platform::PdfPagesProgram::Read::Ok) {
    }
    ASSERT_EQ(read, KestrelApp::Platform::PdfPagesProgram::Read::Ended);
    // As a process starts: a broken pipe's signal ends it unless caught (the test runner's libraries ignore it). The
    // program's last files are let go a moment after its answers end: the requests fail from then on.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    bool taken = true;
    while (taken && KestrelApp::Platform::PdfPagesProgram::Clock::now() < deadline)
        taken = program.send("page 0 196\n");
    const bool again = program.send("page 0 196\n");
    std::signal(SIGPIPE, previous);
    EXPECT_FALSE(taken);
    EXPECT_FALSE(again);
}

TEST(FaxMakingNumber, NumbersTheNamesCanCarry)
{
    struct Case
    {
        const char* typed;
        const char* number;
    };
    const Case cases[] = {{"03-1234-5678", "0312345678"},
                          {" 0312345678 ", "0312345678"},
                          {"117", "117"},
                          {"", ""},
                          {"03_1234", ""},
                          {"03.1234.5678", ""},
                          {"+81312345678", ""},
                          {"03--1234", ""},
                          {"12", ""},
                          {"0000000000", ""},
                          {"０３１２３４", ""},
                          {"03-1234-", ""},
                          {"../0312", ""},
                          {"123456789012345678901", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString error;
        const QString number = KestrelApp::FaxMaking::faxNumber(QString::fromUtf8(c.typed), error);
        EXPECT_EQ(number, QString::fromUtf8(c.number));
        EXPECT_EQ(error.isEmpty(), number.size() > 0);
    }
}

} // namespace
