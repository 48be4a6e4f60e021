// The fax print component: reading fax TIFFs, the paper of each page, and whole jobs on a real CUPS queue.
#include "PrintTestSupport.h"

#include "foundation/CommonFuncCls.h"
#include "platform/print/FaxPageLayout.h"
#include "platform/print/FaxPageRender.h"
#include "platform/print/FaxTiffReader.h"
#include "support/FaxTiffFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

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

TEST_F(PrintComponent, ReadsEveryCompressionFaxesUse)
{
    for (const int compression : {1, 3, 4, 5}) {
        SCOPED_TRACE(compression);
        const QString file = tiff(QStringLiteral("c%1.tif").arg(compression), {1728, 1100, 204, 98, compression, 2});
        FaxTiffReader reader(file);
        ASSERT_TRUE(reader.isOpen()) << reader.errorString().toStdString();
        ASSERT_EQ(reader.pageCount(), 2);
        for (int p = 0; p < 2; ++p) {
            FaxPage page;
            ASSERT_TRUE(reader.readPage(p, page)) << reader.errorString().toStdString();
            EXPECT_EQ(page.image.size(), QSize(1728, 1100));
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

TEST_F(PrintComponent, AMalformedOrHugeTiffIsAFailedPageWithAReason)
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
        {"absurd size", craftedTiff(1000000, 1000000, 1, 0xFFFFFFF0u, 16)},
        {"huge but under the side limit", craftedTiff(60000, 60000, 8, 0xFFFFFFF0u, 16)},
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
        EXPECT_TRUE(page.image.isNull());

        // In a job: nothing is printed, and the reason names the file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path(QStringLiteral("out.pdf")));
        RenderedFax rendered;
        EXPECT_FALSE(RenderFaxPages(printer, {tiff(QStringLiteral("good.tif"), {}), file}, QString(), rendered));
        EXPECT_TRUE(rendered.error.contains(QString::fromLatin1(c.name))) << rendered.error.toStdString();
    }
    EXPECT_FALSE(FaxTiffReader::looksLikeTiff(QStringLiteral("/nonexistent")));
    ASSERT_TRUE(TesselaTest::writeFile(path(QStringLiteral("fax.pdf")), "%PDF-1.4\n"));
    EXPECT_FALSE(FaxTiffReader::looksLikeTiff(path(QStringLiteral("fax.pdf"))));
}

TEST_F(PrintComponent, EachPagesOwnPaperFollowsItsWidthAndANamedSizeHoldsForAll)
{
    struct Case
    {
        int width;
        QString paper;
        QPageSize::PageSizeId expected;
    };
    const Case cases[] = {
        {1728, {}, QPageSize::A4},
        {2048, {}, QPageSize::JisB4},
        {2432, {}, QPageSize::A3},
        {1728, QStringLiteral("A3"), QPageSize::A3},
        {2432, QStringLiteral("A4"), QPageSize::A4},
        {1728, QStringLiteral("B4"), QPageSize::JisB4},
        {1728, QStringLiteral("B5"), QPageSize::JisB5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.width).arg(c.paper).toStdString());
        FaxPage page;
        page.image = QImage(c.width, 3300, QImage::Format_Mono);
        page.xDpi = 204;
        page.yDpi = 196;
        const QPageLayout layout = FaxPageLayout(c.paper, page);
        EXPECT_EQ(layout.pageSize().id(), c.expected);
        EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    }
}

TEST_F(PrintComponent, AStandardResolutionPageIsDrawnAsLargeAsItsFineTwin)
{
    FaxTiffReader standard(tiff(QStringLiteral("standard.tif"), {1728, 1100, 204, 98, 3, 1}));
    FaxTiffReader fine(tiff(QStringLiteral("fine.tif"), {1728, 2200, 204, 196, 4, 1}));
    FaxPage a;
    FaxPage b;
    ASSERT_TRUE(standard.readPage(0, a));
    ASSERT_TRUE(fine.readPage(0, b));
    const QRectF paper = FaxPageLayout(QString(), a).fullRectPixels(1200);
    EXPECT_EQ(FaxPageLayout(QString(), a).pageSize().id(), FaxPageLayout(QString(), b).pageSize().id());
    const QRectF standardRect = FaxPageTarget(paper, a);
    const QRectF fineRect = FaxPageTarget(paper, b);
    EXPECT_NEAR(standardRect.width(), fineRect.width(), 1e-6);
    EXPECT_NEAR(standardRect.height(), fineRect.height(), 1e-6);
    // Not squashed to half height, and as wide as the paper allows.
    EXPECT_NEAR(standardRect.height() / standardRect.width(), (1100.0 / 98) / (1728.0 / 204), 1e-6);
    EXPECT_NEAR(standardRect.width(), paper.width(), 1e-6);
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
        tiff(QStringLiteral("job/a.tif"), {2048, 1400, 204, 98, 3, 1});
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
    // The B4-wide a.tif and b.tif's A4 pages: one job, on the paper the widest needs.
    EXPECT_EQ(queue->paper(), QStringLiteral("JISB4"));
    EXPECT_TRUE(jobs("completed").contains(jobName())) << jobs("completed").toStdString();

    queue->clearOutput();
    ASSERT_TRUE(printer.FaxPrintRun(job, QStringLiteral("A3"))) << printer.lastError().toStdString();
    EXPECT_EQ(queue->paper(), QStringLiteral("A3"));
    queue->clearOutput();
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("job/a.tif"))));
    ASSERT_TRUE(printer.FaxPrintRun(job, QString())) << printer.lastError().toStdString();
    EXPECT_EQ(queue->pages(), 2);
    EXPECT_EQ(queue->paper(), QStringLiteral("A4"));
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

namespace {

// The same, on a scheduler that forgets each job once it has ended.
class PrintJobWithoutHistory : public PrintJob
{
protected:
    void SetUp() override
    {
        const QString why = TesselaTest::ScopedSchedulerWithoutHistory::unavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        scheduler = std::make_unique<TesselaTest::ScopedSchedulerWithoutHistory>();
        PrintJob::SetUp();
    }
    void TearDown() override
    {
        PrintJob::TearDown();
        scheduler.reset();
    }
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

    std::unique_ptr<TesselaTest::ScopedSchedulerWithoutHistory> scheduler;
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
