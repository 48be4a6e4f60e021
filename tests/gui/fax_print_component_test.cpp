// The fax print component: reading fax TIFFs, the paper of each page, and whole jobs on a real CUPS queue.
#include "PrintTestSupport.h"

#include "foundation/CommonFuncCls.h"
#include "platform/print/FaxPageLayout.h"
#include "platform/print/FaxPageLimits.h"
#include "platform/print/FaxPageRender.h"
#include "platform/print/FaxTiffReader.h"
#include "support/FaxTiffFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

using namespace KestrelApp::Platform;
using TesselaTest::FaxTiffParams;
using TesselaTest::writeFaxTiff;

namespace {

// A TIFF written by hand, for files no library would write: one strip of a bilevel (or bitsPerSample) image,
// dataBytes of it present in the file whatever the strip's byte count says.
QByteArray craftedTiff(quint32 width, quint32 height, quint16 bitsPerSample, quint32 stripByteCount, int dataBytes)
{
    QByteArray bytes("II*\0", 4);
    const auto u16 = [&bytes](quint16 v) { bytes.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    };
    u32(8);
    const quint16 entries = 9;
    const quint32 dataOffset = 8 + 2 + entries * 12 + 4;
    u16(entries);
    const auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        if (type == 3) {
            u16(quint16(value));
            u16(0);
        } else {
            u32(value);
        }
    };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, bitsPerSample);
    entry(259, 3, 1);
    entry(262, 3, 0);
    entry(273, 4, dataOffset);
    entry(277, 3, 1);
    entry(278, 4, height);
    entry(279, 4, stripByteCount);
    u32(0);
    bytes.append(QByteArray(dataBytes, '\0'));
    return bytes;
}

class PrintComponent : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QString tiff(const QString& name, const FaxTiffParams& params) const
    {
        const QString file = path(name);
        EXPECT_TRUE(writeFaxTiff(file, params));
        return file;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PrintComponent, ReadsEveryCompressionFaxesUseAsOneBitPagesWhateverTheirPhotometric)
{
    for (const bool minIsBlack : {false, true}) {
        for (const int compression : {1, 3, 4, 5}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(compression).arg(minIsBlack).toStdString());
            const QString file = tiff(QStringLiteral("c%1%2.tif").arg(compression).arg(minIsBlack),
                                      {1728, 1100, 204, 98, compression, 2, minIsBlack});
            FaxTiffReader reader(file);
            ASSERT_TRUE(reader.isOpen()) << reader.errorString().toStdString();
            ASSERT_EQ(reader.pageCount(), 2);
            for (int p = 0; p < 2; ++p) {
                FaxPage page;
                ASSERT_TRUE(reader.readPage(p, page)) << reader.errorString().toStdString();
                EXPECT_EQ(page.image.size(), QSize(1728, 1100));
                EXPECT_EQ(page.image.format(), QImage::Format_Mono);
                EXPECT_FLOAT_EQ(page.xDpi, 204);
                EXPECT_FLOAT_EQ(page.yDpi, 98);
                // Ink is black whatever the file's convention: the frame, the page's bar, paper between.
                EXPECT_EQ(page.image.pixelColor(100, 1), Qt::black);
                EXPECT_EQ(page.image.pixelColor(1, 500), Qt::black);
                EXPECT_EQ(page.image.pixelColor(100, 30), Qt::white);
                EXPECT_EQ(page.image.pixelColor(100, 50), Qt::black);
                EXPECT_EQ(page.image.pixelColor(100, 70), p == 1 ? Qt::black : Qt::white);
            }
        }
    }
}

TEST_F(PrintComponent, AMalformedTiffIsAFailedPageWithAReason)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // A G4 fax whose coded lines are cut off half way and whose other half is noise.
    QByteArray garbled = TesselaTest::readFile(tiff(QStringLiteral("g4.tif"), {1728, 2292, 204, 196, 4, 1}));
    for (qsizetype i = 8 + 200; i < 8 + 400 && i < garbled.size(); ++i)
        garbled[i] = char(i * 37);
    const Case cases[] = {
        {"garbled G4", garbled},
        {"strip cut short", craftedTiff(1728, 100, 1, 216 * 100, 1000)},
        {"no height", craftedTiff(1728, 0, 1, 16, 16)},
        {"unreadable sample size", craftedTiff(64, 64, 7, 64 * 64, 64 * 64)},
        {"header only", QByteArray("II*\0\x08\0\0\0", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".tif"));
        ASSERT_TRUE(TesselaTest::writeFile(file, c.bytes));
        EXPECT_TRUE(FaxTiffReader::looksLikeTiff(file));
        FaxTiffReader reader(file);
        FaxPage page;
        const bool read = reader.isOpen() && reader.pageCount() > 0 && reader.readPage(0, page);
        EXPECT_FALSE(read);
        EXPECT_FALSE(reader.errorString().isEmpty());
        EXPECT_FALSE(reader.pageRefused());
        EXPECT_TRUE(page.image.isNull());

        // In a job: the good file prints, and the bad one is named among the unreadable.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path(QStringLiteral("out.pdf")));
        RenderedFax rendered;
        EXPECT_TRUE(RenderFaxPages(printer, {tiff(QStringLiteral("good.tif"), {}), file}, QString(), rendered));
        EXPECT_EQ(rendered.pages, 1);
        ASSERT_EQ(rendered.unreadable.size(), 1);
        EXPECT_TRUE(rendered.unreadable[0].contains(QString::fromLatin1(c.name)))
            << rendered.unreadable[0].toStdString();
    }
    EXPECT_FALSE(FaxTiffReader::looksLikeTiff(QStringLiteral("/nonexistent")));
    ASSERT_TRUE(TesselaTest::writeFile(path(QStringLiteral("fax.pdf")), "%PDF-1.4\n"));
    EXPECT_FALSE(FaxTiffReader::looksLikeTiff(path(QStringLiteral("fax.pdf"))));
}

TEST_F(PrintComponent, EachPagesOwnPaperFollowsItsWidthUprightAndANamedSizeHoldsForAll)
{
    struct Case
    {
        int width;
        int height;
        QString paper;
        QPageSize::PageSizeId expected;
    };
    const Case cases[] = {
        {1728, 3300, {}, QPageSize::A4},
        {2048, 3300, {}, QPageSize::JisB4},
        {2432, 3300, {}, QPageSize::A3},
        {1728, 3300, QStringLiteral("A3"), QPageSize::A3},
        {2432, 3300, QStringLiteral("A4"), QPageSize::A4},
        {1728, 3300, QStringLiteral("B4"), QPageSize::JisB4},
        {1728, 3300, QStringLiteral("B5"), QPageSize::JisB5},
        // Pages shorter than they are wide (a half page, a slip) stay upright on their width's own paper.
        {1728, 600, {}, QPageSize::A4},
        {2432, 900, {}, QPageSize::A3},
        {1728, 600, QStringLiteral("B4"), QPageSize::JisB4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(c.width).arg(c.height).arg(c.paper).toStdString());
        FaxPage page;
        page.image = QImage(c.width, c.height, QImage::Format_Mono);
        page.xDpi = 204;
        page.yDpi = 196;
        const QPageLayout layout = FaxPageLayout(c.paper, page);
        EXPECT_EQ(layout.pageSize().id(), c.expected);
        EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    }
}

TEST_F(PrintComponent, APageKeepsItsTrueSizeFromTheTopAndIsReducedOnlyToThePapersWidth)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        float yDpi;
        QString paper;
        // The page as drawn, in millimetres, and the sheets it takes.
        double widthMm;
        double heightMm;
        int sheets;
    };
    // A fax's A4 line (1728 dots at 204 dpi, 215.2 mm) is wider than A4 paper: reduced by 210 / 215.2.
    constexpr double a4 = 210.0 / (1728 / 204.0 * 25.4);
    const Case cases[] = {
        {"half page, standard", 1728, 550, 98, {}, 210, 550 / 98.0 * 25.4 * a4, 1},
        {"half page, fine", 1728, 1100, 196, {}, 210, 550 / 98.0 * 25.4 * a4, 1},
        {"half page on A3", 1728, 1100, 196, QStringLiteral("A3"), 1728 / 204.0 * 25.4, 1100 / 196.0 * 25.4, 1},
        {"receipt on B4", 1728, 300, 196, QStringLiteral("B4"), 1728 / 204.0 * 25.4, 300 / 196.0 * 25.4, 1},
        {"B4 page", 2048, 2800, 196, {}, 2048 / 204.0 * 25.4, 2800 / 196.0 * 25.4, 1},
        {"A3 page on A4", 2432, 1600, 196, QStringLiteral("A4"), 210, 1600 / 196.0 * 25.4 * 210 / (2432 / 204.0 * 25.4),
         1},
        {"a line or two past A4", 1728, 2380, 196, {}, 297 / (2380 / 196.0 * 25.4 * a4) * 210, 297, 1},
        {"twice as long as A4", 1728, 4600, 196, {}, 210, 4600 / 196.0 * 25.4 * a4, 2},
    };
    constexpr double dpi = 1200;
    const auto mm = [](double pixels) { return pixels / dpi * 25.4; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaxPage page;
        page.image = QImage(c.width, c.height, QImage::Format_Mono);
        page.xDpi = 204;
        page.yDpi = c.yDpi;
        const QRectF paper(QPointF(0, 0), FaxPageLayout(c.paper, page).fullRectPixels(int(dpi)).size());
        const QRectF target = FaxPageTarget(paper, dpi, page);
        // Within the rounding of the paper's size to whole points and pixels.
        EXPECT_NEAR(mm(target.width()), c.widthMm, c.widthMm / 1000);
        EXPECT_NEAR(mm(target.height()), c.heightMm, c.heightMm / 1000);
        EXPECT_NEAR(target.top(), 0, 1e-6);
        EXPECT_NEAR(target.left(), (paper.width() - target.width()) / 2, 1e-6);
        EXPECT_EQ(FaxPageSheets(paper, target), c.sheets);
    }
}

namespace {

class PageBudget : public PrintComponent
{
protected:
    void SetUp() override
    {
        const QString crafted = path(QStringLiteral("absurd.tif"));
        ASSERT_TRUE(TesselaTest::writeFile(crafted, craftedTiff(1000000, 1000000, 1, 0xFFFFFFF0u, 16)));
        cases = {
            // A few kilobytes of G4 that ask for 60 MB of pixels, and far more once drawn.
            {"22000 square", tiff(QStringLiteral("square.tif"), {22000, 22000, 204, 196, 4, 1})},
            {"65535 lines", tiff(QStringLiteral("lines.tif"), {1728, 65535, 204, 196, 4, 1})},
            // Wider than A3 on its side, longer than 5 m, and 11 inches square at 2000 dpi: 60 MB of dots.
            {"a dot too wide", tiff(QStringLiteral("wide.tif"), {6801, 100, 400, 400, 4, 1})},
            {"a line too long", tiff(QStringLiteral("long.tif"), {1728, 19292, 204, 98, 4, 1})},
            {"too many dots", tiff(QStringLiteral("dots.tif"), {22000, 22000, 2000, 2000, 4, 1})},
            {"absurd", crafted},
        };
    }
    struct Case
    {
        const char* name;
        QString file;
    };
    std::vector<Case> cases;
};

// The peak of the process's resident memory so far, in MiB.
double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

TEST_F(PageBudget, RealPagesReadAndAPageBeyondThePaperOrTheMemoryBudgetIsRefusedBeforeItIsDecoded)
{
    // A3 at 400 dpi, a fine page of 1 m and a 600-dpi A4 scan are real pages; the metre prints on four A4 sheets
    // like its standard twin.
    struct Real
    {
        const char* name;
        FaxTiffParams params;
        int sheets;
    };
    const Real real[] = {
        {"A3 at 400 dpi", {4678, 6617, 400, 400, 4, 1}, 1},
        {"1 m fine", {1728, 7718, 204, 196, 4, 1}, 4},
        {"1 m standard", {1728, 3859, 204, 98, 4, 1}, 4},
        {"A4 at 600 dpi", {4961, 7016, 600, 600, 4, 1}, 1},
    };
    for (const Real& r : real) {
        SCOPED_TRACE(r.name);
        const QString file = tiff(QString::fromLatin1(r.name) + QStringLiteral(".tif"), r.params);
        FaxTiffReader reader(file);
        FaxPage page;
        ASSERT_TRUE(reader.readPage(0, page)) << reader.errorString().toStdString();
        EXPECT_EQ(page.image.size(), QSize(r.params.width, r.params.height));
        RenderedFax rendered;
        ASSERT_TRUE(RenderFaxDocument(path(QStringLiteral("out.pdf")), {file}, QString(), rendered))
            << rendered.error.toStdString();
        EXPECT_EQ(rendered.pages, r.sheets);
    }
    const double before = peakMemoryMiB();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaxTiffReader reader(c.file);
        FaxPage page;
        ASSERT_TRUE(reader.isOpen());
        EXPECT_FALSE(reader.readPage(0, page));
        EXPECT_TRUE(page.image.isNull());
        EXPECT_TRUE(reader.errorString().contains(QStringLiteral("大きすぎます")))
            << reader.errorString().toStdString();
        EXPECT_TRUE(reader.pageRefused());
    }
    // No pixels of them were ever made.
    EXPECT_LT(peakMemoryMiB() - before, 16.0);
}

TEST_F(PageBudget, ARefusedPageIsLeftOutWithItsReasonAndTheRestOfTheJobPrints)
{
    const QString good = tiff(QStringLiteral("good.tif"), {});
    const double before = peakMemoryMiB();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaxTiffReader reader(c.file);
        FaxPage page;
        EXPECT_FALSE(reader.readPage(0, page));
        EXPECT_TRUE(reader.pageRefused());

        RenderedFax rendered;
        ASSERT_TRUE(RenderFaxDocument(path(QStringLiteral("out.pdf")), {good, c.file, good}, QString(), rendered))
            << rendered.error.toStdString();
        EXPECT_EQ(rendered.pages, 2);
        ASSERT_EQ(rendered.leftOut.size(), 1);
        EXPECT_TRUE(rendered.leftOut[0].contains(QFileInfo(c.file).fileName())) << rendered.leftOut[0].toStdString();
    }
    // The jobs cost what their two normal pages cost.
    EXPECT_LT(peakMemoryMiB() - before, 48.0);

    // A job of refused pages alone prints nothing, and says why.
    RenderedFax rendered;
    EXPECT_FALSE(RenderFaxDocument(path(QStringLiteral("out.pdf")), {cases[0].file}, QString(), rendered));
    EXPECT_TRUE(rendered.error.contains(QStringLiteral("square.tif"))) << rendered.error.toStdString();
}

TEST_F(PrintComponent, OneBitPagesGoIntoThePrintDocumentAsOneBitImages)
{
    for (const bool minIsBlack : {false, true}) {
        SCOPED_TRACE(minIsBlack);
        const QString file = tiff(QStringLiteral("p%1.tif").arg(minIsBlack), {1728, 2292, 204, 196, 4, 1, minIsBlack});
        const QString pdf = path(QStringLiteral("p%1.pdf").arg(minIsBlack));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            RenderedFax rendered;
            ASSERT_TRUE(RenderFaxPages(printer, {file}, QString(), rendered)) << rendered.error.toStdString();
        }
        const QByteArray document = TesselaTest::readFile(pdf);
        EXPECT_TRUE(document.contains("/BitsPerComponent 1")) << document.left(2000).toStdString();
        EXPECT_FALSE(document.contains("/BitsPerComponent 8"));
    }
}

TEST_F(PrintComponent, AJobIsCutAtItsSheetCapAndSaysSo)
{
    // Pages of three sheets each (76 cm at 20 lines an inch): the cap falls inside a page, which is left out whole
    // with those after it.
    const int perFile = 50;
    const QString file = tiff(QStringLiteral("long.tif"), {1728, 600, 204, 20, 4, perFile});
    QStringList files;
    const int needed = FaxPageLimits::MaxJobPages / (3 * perFile) + 1;
    for (int i = 0; i < needed; ++i)
        files << file;
    RenderedFax rendered;
    ASSERT_TRUE(RenderFaxDocument(path(QStringLiteral("out.pdf")), files, QString(), rendered))
        << rendered.error.toStdString();
    EXPECT_EQ(rendered.pages, FaxPageLimits::MaxJobPages / 3 * 3);
    ASSERT_EQ(rendered.leftOut.size(), 1);
    EXPECT_TRUE(rendered.leftOut[0].contains(QString::number(FaxPageLimits::MaxJobPages)))
        << rendered.leftOut[0].toStdString();
}

namespace {

class PrintJob : public PrintComponent
{
protected:
    void SetUp() override
    {
        const QString why = TesselaTest::cupsUnavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        queue = std::make_unique<TesselaTest::TestQueue>();
        ASSERT_TRUE(queue->made());
        defaultPrinter = std::make_unique<TesselaTest::ScopedDefaultPrinter>(queue->name());
        job = path(QStringLiteral("job"));
        ASSERT_TRUE(QDir().mkpath(job));
        tiff(QStringLiteral("job/b.tif"), {1728, 2292, 204, 196, 4, 2});
        tiff(QStringLiteral("job/a.tif"), {1728, 1100, 204, 98, 3, 1});
        ASSERT_TRUE(TesselaTest::writeFile(path(QStringLiteral("job/c.pdf")), "%PDF-1.4\n%%EOF\n"));
    }
    void TearDown() override
    {
        defaultPrinter.reset();
        queue.reset();
    }
    // The queue's jobs of one kind ("completed" or "not-completed"), as lpstat lists them.
    QString jobs(const char* which) const
    {
        return TesselaTest::cupsTool(QStringLiteral("lpstat"), {QStringLiteral("-W"), QString::fromLatin1(which),
                                                                QStringLiteral("-o"), queue->name()})
            .value_or(QString());
    }
    QString jobName() const { return queue->name() + QLatin1Char('-') + QString::number(printer.lastJobId()); }

    // A home of its own: no printer choice of the user's (lpoptions) reaches the test.
    TesselaTest::ScopedTestEnv env;
    std::unique_ptr<TesselaTest::TestQueue> queue;
    std::unique_ptr<TesselaTest::ScopedDefaultPrinter> defaultPrinter;
    CupsFaxPrinter printer;
    QString job;
};

} // namespace

TEST_F(PrintJob, EveryPageOfEveryTiffGoesOutAsOneCompletedJob)
{
    EXPECT_EQ(printer.defaultPrinterName(), queue->name());
    ASSERT_TRUE(printer.FaxPrintRun(job, QString())) << printer.lastError().toStdString();
    EXPECT_TRUE(printer.lastError().isEmpty());
    EXPECT_EQ(queue->pages(), 3);
    EXPECT_EQ(queue->paper(), QStringLiteral("A4"));
    EXPECT_TRUE(jobs("completed").contains(jobName())) << jobs("completed").toStdString();

    queue->clearOutput();
    ASSERT_TRUE(printer.FaxPrintRun(job, QStringLiteral("A3"))) << printer.lastError().toStdString();
    EXPECT_EQ(queue->paper(), QStringLiteral("A3"));
    EXPECT_EQ(queue->pages(), 3);
    queue->clearOutput();
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("job/a.tif"))));
    ASSERT_TRUE(printer.FaxPrintRun(job, QString())) << printer.lastError().toStdString();
    EXPECT_EQ(queue->pages(), 2);
    EXPECT_EQ(queue->paper(), QStringLiteral("A4"));
}

TEST_F(PrintJob, EachPageGoesOnThePaperOfItsOwnSizeAndATurnedPageOnItsPaperTurned)
{
    // b.tif's two A4 pages, then a B4 page, then an A4 page turned on its side.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("job/a.tif"))));
    tiff(QStringLiteral("job/c.tif"), {2048, 1400, 204, 98, 3, 1});
    tiff(QStringLiteral("job/d.tif"), {2292, 1728, 196, 204, 4, 1});
    const auto completed = [this] { return jobs("completed").count(QLatin1Char('\n')); };
    const int before = completed();
    ASSERT_TRUE(printer.FaxPrintRun(job, QString())) << printer.lastError().toStdString();
    // A job for each paper in turn; the last one is the turned page, alone on A4.
    EXPECT_EQ(completed() - before, 3) << jobs("completed").toStdString();
    EXPECT_EQ(queue->pages(), 1);
    EXPECT_EQ(queue->paper(), QStringLiteral("A4"));
    // Drawn across the sheet's length: turned a quarter, the page's 297 mm down the A4 sheet.
    const TesselaTest::TestQueue::PrintedPage turned = queue->firstPage();
    EXPECT_FALSE(turned.upright);
    EXPECT_NEAR(turned.image.height(), 297 / 25.4 * 72 * 210 / 215.2, 4);

    // The B4 page's own job, when it is the last.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("job/d.tif"))));
    queue->clearOutput();
    ASSERT_TRUE(printer.FaxPrintRun(job, QString())) << printer.lastError().toStdString();
    EXPECT_EQ(queue->pages(), 1);
    EXPECT_EQ(queue->paper(), QStringLiteral("JISB4"));
}

TEST_F(PrintJob, AStoppedOrRefusingQueueFailsAndLeavesNoJobBehind)
{
    ASSERT_TRUE(queue->disable());
    EXPECT_FALSE(printer.FaxPrintRun(job, QString()));
    EXPECT_TRUE(printer.lastError().contains(queue->name())) << printer.lastError().toStdString();
    EXPECT_GT(printer.lastJobId(), 0);
    EXPECT_FALSE(jobs("not-completed").contains(jobName()));
    ASSERT_TRUE(queue->enable());

    ASSERT_TRUE(queue->reject());
    EXPECT_FALSE(printer.FaxPrintRun(job, QString()));
    EXPECT_TRUE(printer.lastError().contains(queue->name())) << printer.lastError().toStdString();
    EXPECT_EQ(printer.lastJobId(), 0);
    EXPECT_FALSE(queue->printed());
}

TEST_F(PrintJob, NoDefaultPrinterOrNoFaxPrintsNothing)
{
    {
        const TesselaTest::ScopedDefaultPrinter none{QString()};
        EXPECT_TRUE(printer.defaultPrinterName().isEmpty());
        EXPECT_FALSE(printer.FaxPrintRun(job, QString()));
        EXPECT_EQ(printer.lastError(), QStringLiteral("通常使うプリンタを設定して下さい。"));
    }
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("job/a.tif"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("job/b.tif"))));
    EXPECT_FALSE(printer.FaxPrintRun(job, QString()));
    EXPECT_FALSE(printer.lastError().isEmpty());
    EXPECT_FALSE(queue->printed());
}

TEST_F(PrintJob, TheWindowsEventsGoOnWhileThePagesAreDrawn)
{
    // A job drawn at length, with a garbled file at its end that is left out.
    for (int i = 0; i < 3; ++i)
        tiff(QStringLiteral("job/d%1.tif").arg(i), {2432, 3240, 204, 196, 4, 2});
    QByteArray garbled = TesselaTest::readFile(tiff(QStringLiteral("job/z.tif"), {}));
    for (qsizetype i = 8 + 200; i < 8 + 400 && i < garbled.size(); ++i)
        garbled[i] = char(i * 37);
    ASSERT_TRUE(TesselaTest::writeFile(path(QStringLiteral("job/z.tif")), garbled));
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();

    EXPECT_TRUE(printer.FaxPrintRun(job, QString())) << printer.lastError().toStdString();

    EXPECT_GT(ticks, 0);
    // The last job: the six A3 sheets after the A4 ones.
    EXPECT_EQ(queue->pages(), 6);
    EXPECT_TRUE(printer.unreadablePages().contains(QStringLiteral("z.tif"))) << printer.unreadablePages().toStdString();
    EXPECT_EQ(printer.unreadableFiles(), QStringList{QStringLiteral("z.tif")});
}

TEST_F(PrintComponent, EveryReadablePageOfEveryFilePrintsAndTheUnreadableOnesAreNamed)
{
    const QString damaged = tiff(QStringLiteral("damaged.tif"), {1728, 2292, 204, 196, 4, 3});
    ASSERT_TRUE(TesselaTest::damageFaxPage(damaged, 1));
    const QString good = tiff(QStringLiteral("good.tif"), {});
    const QString broken = path(QStringLiteral("broken.tif"));
    ASSERT_TRUE(TesselaTest::writeFile(broken, QByteArray("II*\0\x08\0\0\0", 8)));
    const QString allDamaged = tiff(QStringLiteral("all.tif"), {1728, 2292, 204, 196, 4, 2});
    ASSERT_TRUE(TesselaTest::damageFaxPage(allDamaged, 0));
    ASSERT_TRUE(TesselaTest::damageFaxPage(allDamaged, 1));

    RenderedFax rendered;
    ASSERT_TRUE(
        RenderFaxDocument(path(QStringLiteral("out.pdf")), {damaged, broken, allDamaged, good}, QString(), rendered))
        << rendered.error.toStdString();
    EXPECT_EQ(rendered.pages, 3);
    ASSERT_EQ(rendered.unreadable.size(), 4) << rendered.unreadable.join('\n').toStdString();
    EXPECT_TRUE(rendered.unreadable[0].startsWith(QStringLiteral("damaged.tif の 2 ページ目を読み取れませんでした")))
        << rendered.unreadable[0].toStdString();
    EXPECT_TRUE(rendered.unreadable[1].startsWith(QStringLiteral("broken.tif を読み取れませんでした")))
        << rendered.unreadable[1].toStdString();
    EXPECT_EQ(rendered.unreadableFiles, (QStringList{broken, allDamaged}));

    // Nothing readable at all: no document, and the reason names every file, in a few lines however many.
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << allDamaged;
    EXPECT_FALSE(RenderFaxDocument(path(QStringLiteral("out.pdf")), many, QString(), rendered));
    EXPECT_EQ(rendered.pages, 0);
    EXPECT_EQ(rendered.unreadable.size(), 60);
    EXPECT_EQ(rendered.error.count(QLatin1Char('\n')), 10) << rendered.error.toStdString();
    EXPECT_TRUE(rendered.error.contains(QStringLiteral("ほかに 50 件"))) << rendered.error.toStdString();
}

namespace {

// The same, on a scheduler that forgets each job once it has ended.
class PrintJobWithoutHistory : public TesselaTest::WithoutJobHistory<PrintJob>
{
protected:
    // What the log says of jobs counted printed without a word of their end.
    bool loggedAsForgotten() const
    {
        const QDir logs(KestrelApp::CommonFuncCls::LogFolder());
        for (const QString& name : logs.entryList(QDir::Files)) {
            if (QString::fromUtf8(TesselaTest::readFile(logs.filePath(name)))
                    .contains(QStringLiteral("一覧から消えました")))
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(PrintJobWithoutHistory, AForgottenJobCountsByTheEndItsEventsTell)
{
    ASSERT_TRUE(printer.FaxPrintRun(job, QString())) << printer.lastError().toStdString();
    EXPECT_EQ(queue->pages(), 3);
    EXPECT_FALSE(jobs("completed").contains(jobName()));
    EXPECT_FALSE(loggedAsForgotten());

    // A queue whose device fails aborts the job; forgotten at once, it still is a failure.
    const TesselaTest::TestQueue broken(QStringLiteral("file:///nonexistent/folder/out.prn"),
                                        {QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")});
    ASSERT_TRUE(broken.made());
    const TesselaTest::ScopedDefaultPrinter brokenDefault(broken.name());
    EXPECT_FALSE(printer.FaxPrintRun(job, QString()));
    EXPECT_TRUE(printer.lastError().contains(QString::number(printer.lastJobId())))
        << printer.lastError().toStdString();
    EXPECT_FALSE(loggedAsForgotten());
}

TEST_F(PrintJob, AHalfPageFaxPrintsUprightAtItsTrueSizeFromTheTop)
{
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("job/a.tif"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("job/b.tif"))));
    // 215.2 x 142.5 mm: an A4 fax line, half as long as the paper.
    tiff(QStringLiteral("job/half.tif"), {1728, 1100, 204, 196, 4, 1});
    constexpr double pointsPerMm = 72 / 25.4;
    const double width = 1728 / 204.0 * 72;
    const double height = 1100 / 196.0 * 72;
    struct Case
    {
        QString paper;
        QString fed;
        QSizeF paperMm;
        // The image's size; on A4, whose paper is narrower than the fax line, reduced to the paper's width.
        QSizeF image;
    };
    const Case cases[] = {
        {{}, QStringLiteral("A4"), {210, 297}, {210 * pointsPerMm, height * 210 * pointsPerMm / width}},
        {QStringLiteral("B4"), QStringLiteral("JISB4"), {257, 364}, {width, height}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fed.toStdString());
        queue->clearOutput();
        ASSERT_TRUE(printer.FaxPrintRun(job, c.paper)) << printer.lastError().toStdString();
        EXPECT_EQ(queue->paper(), c.fed);
        EXPECT_EQ(queue->pages(), 1);
        const TesselaTest::TestQueue::PrintedPage page = queue->firstPage();
        // Upright paper, and the page at its own size, across the middle, from the top (PostScript counts from
        // the foot); within a millimetre, the queue's papers being whole points and its B4 a little shorter.
        constexpr double mm = pointsPerMm;
        EXPECT_TRUE(page.upright);
        EXPECT_NEAR(page.paper.width(), c.paperMm.width() * pointsPerMm, mm);
        EXPECT_NEAR(page.paper.height(), c.paperMm.height() * pointsPerMm, mm);
        EXPECT_NEAR(page.image.width(), c.image.width(), mm);
        EXPECT_NEAR(page.image.height(), c.image.height(), mm);
        EXPECT_NEAR(page.image.left(), (page.paper.width() - page.image.width()) / 2, mm);
        EXPECT_NEAR(page.image.top() + page.image.height(), page.paper.height(), mm);
    }
}

TEST_F(PrintComponent, AGreyPageWhoseSecondStripLiesPastTheFilesEndIsAFailedPage)
{
    // 8 x 8 grey dots in two strips of four rows; the second strip's data would start far past the end.
    QByteArray bytes("II*\0", 4);
    const auto u16 = [&bytes](quint16 v) { bytes.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    };
    const quint16 entries = 9;
    const quint32 arrays = 8 + 2 + entries * 12 + 4;
    const quint32 data = arrays + 16;
    u32(8);
    u16(entries);
    const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag);
        u16(type);
        u32(count);
        if (type == 3 && count == 1) {
            u16(quint16(value));
            u16(0);
        } else {
            u32(value);
        }
    };
    entry(256, 3, 1, 8);
    entry(257, 3, 1, 8);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    entry(273, 4, 2, arrays);
    entry(277, 3, 1, 1);
    entry(278, 3, 1, 4);
    entry(279, 4, 2, arrays + 8);
    u32(0);
    u32(data);
    u32(data + 100000);
    u32(32);
    u32(32);
    bytes.append(QByteArray(32, char(0x80)));
    const QString file = path(QStringLiteral("grey.tif"));
    ASSERT_TRUE(TesselaTest::writeFile(file, bytes));

    FaxTiffReader reader(file);
    ASSERT_TRUE(reader.isOpen());
    FaxPage page;
    EXPECT_FALSE(reader.readPage(0, page));
    EXPECT_FALSE(reader.errorString().isEmpty());
    EXPECT_FALSE(reader.pageRefused());
}

TEST_F(PrintJob, AnInstanceOfAQueueAsTheDefaultPrintsOnItsQueueWithItsOptions)
{
    // The user's instance prints the first page only; the queue itself, all three.
    const QString instance = queue->name() + QStringLiteral("/firstpage");
    ASSERT_TRUE(
        TesselaTest::cupsTool(QStringLiteral("lpoptions"),
                              {QStringLiteral("-p"), instance, QStringLiteral("-o"), QStringLiteral("page-ranges=1")}));
    const TesselaTest::ScopedDefaultPrinter instanceDefault(instance);
    EXPECT_EQ(printer.defaultPrinterName(), instance);
    ASSERT_TRUE(printer.FaxPrintRun(job, QString())) << printer.lastError().toStdString();
    EXPECT_EQ(queue->pages(), 1);
    EXPECT_TRUE(jobs("completed").contains(jobName())) << jobs("completed").toStdString();
}

TEST_F(PrintComponent, APageNotReadWithinItsTimeLimitOrAbandonedIsAFailedPageWithAReason)
{
    const QString file = tiff(QStringLiteral("a3.tif"), {4678, 6617, 400, 400, 4, 2});
    FaxTiffReader reader(file);
    FaxPage page;
    reader.setTimeLimit(0);
    EXPECT_FALSE(reader.readPage(0, page));
    EXPECT_TRUE(reader.errorString().contains(QStringLiteral("以内に読み取れませんでした")))
        << reader.errorString().toStdString();
    EXPECT_FALSE(reader.pageRefused());
    reader.setTimeLimit(FaxTiffReader::TimeLimitMs);
    ASSERT_TRUE(reader.readPage(1, page)) << reader.errorString().toStdString();
    reader.abandon();
    EXPECT_FALSE(reader.readPage(0, page));
    EXPECT_EQ(reader.errorString(), QStringLiteral("読み取りを取りやめました"));
}
