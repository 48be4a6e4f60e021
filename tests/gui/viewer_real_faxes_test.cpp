// Real fax files, made at run time by independent tools (libtiff's tools, Ghostscript's fax devices, ImageMagick):
// every page is read with its count, its physical size and its dots as the tool that made the file decodes them, and
// saved as PDF with the same dots as the PDF library takes out of the saved file.
#include "support/FaxTiffFiles.h"
#include "viewer/FaxDocument.h"
#include "viewer/FaxPdfWriter.h"

#include "platform/print/FaxTiffReader.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <optional>

using KestrelApp::Platform::FaxPage;
using KestrelApp::Platform::FaxTiffReader;
using KestrelApp::Viewer::FaxDocument;
using KestrelApp::Viewer::FaxPdfWriter;

namespace {

const QStringList Tools{QStringLiteral("tiffcp"),  QStringLiteral("tiffset"), QStringLiteral("tiff2pdf"),
                        QStringLiteral("convert"), QStringLiteral("gs"),      QStringLiteral("pdfimages")};

// The program's standard output, or nullopt (with the failure added) when it did not end well.
std::optional<QByteArray> run(const QStringList& command)
{
    QProcess process;
    process.start(command.front(), command.mid(1));
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << command.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// What the independent decoder says of one page: its dots (grey, or RGB for a colour page) turned upright, its size
// and its resolution as stored.
struct Decoded
{
    QSize size;
    double xDpi = 0;
    double yDpi = 0;
    QByteArray dots;
};

// Every page of the file, by two runs of the decoder: the resolutions, then the pages turned upright as one stream
// of PGM (grey) or PPM (colour) images.
std::optional<QList<Decoded>> decodeWithImageMagick(const QString& file, bool colour)
{
    const auto info = run({QStringLiteral("convert"), file, QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                           QStringLiteral("-format"), QStringLiteral("%x %y\n"), QStringLiteral("info:")});
    const auto images = run({QStringLiteral("convert"), file, QStringLiteral("-auto-orient"), QStringLiteral("-depth"),
                             QStringLiteral("8"), colour ? QStringLiteral("ppm:-") : QStringLiteral("pgm:-")});
    if (!info || !images)
        return std::nullopt;
    QList<Decoded> pages;
    for (const QByteArray& line : info->trimmed().split('\n')) {
        const QList<QByteArray> resolution = line.simplified().split(' ');
        if (resolution.size() != 2)
            return std::nullopt;
        pages.append({QSize(), resolution[0].toDouble(), resolution[1].toDouble(), {}});
    }
    // "P5 <width> <height> 255" and one whitespace, then the dots.
    qsizetype at = 0;
    for (Decoded& page : pages) {
        QList<QByteArray> fields;
        while (fields.size() < 4 && at < images->size()) {
            while (at < images->size() && std::isspace(uchar(images->at(at))))
                ++at;
            const qsizetype start = at;
            while (at < images->size() && !std::isspace(uchar(images->at(at))))
                ++at;
            fields.append(images->mid(start, at - start));
        }
        ++at;
        if (fields.size() != 4)
            return std::nullopt;
        page.size = QSize(fields[1].toInt(), fields[2].toInt());
        const qsizetype bytes = qsizetype(page.size.width()) * page.size.height() * (colour ? 3 : 1);
        page.dots = images->mid(at, bytes);
        at += bytes;
    }
    return pages;
}

// The page's dots in the decoder's form: one grey byte a dot, or three for colour.
QByteArray dotsOf(const QImage& image, bool colour)
{
    const QImage converted = image.convertToFormat(colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const qsizetype rowBytes = qsizetype(converted.width()) * (colour ? 3 : 1);
    QByteArray dots;
    dots.reserve(rowBytes * converted.height());
    for (int y = 0; y < converted.height(); ++y)
        dots.append(reinterpret_cast<const char*>(converted.constScanLine(y)), rowBytes);
    return dots;
}

// The file saved as the viewer's "PDF保存" saves it, and the images of the PDF as the PDF library decodes them,
// page by page (one-bit images as black and white, colour ones in colour).
std::optional<QList<QImage>> savedAsPdf(const QString& file)
{
    FaxDocument document(file);
    FaxPdfWriter writer;
    const QString pdf = file + QStringLiteral(".pdf");
    if (!writer.write(pdf, document.pageCount(), [&](int i) { return document.pageForPdf(i); })) {
        ADD_FAILURE() << writer.errorString().toStdString();
        return std::nullopt;
    }
    const QString images = file + QStringLiteral(".images");
    if (!QDir().mkpath(images) || !run({QStringLiteral("pdfimages"), pdf, images + QStringLiteral("/page")}))
        return std::nullopt;
    QList<QImage> pages;
    const QDir folder(images);
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        pages.append(QImage(folder.filePath(name)));
    return pages;
}

class RealFaxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString& tool : Tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/install-deps installs it)";
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Three A4 fine pages, each with marks no turn or mirror leaves in place, and the page's number in bars.
    QString threePages()
    {
        QStringList command{QStringLiteral("convert")};
        for (int page = 0; page < 3; ++page) {
            command << QStringLiteral("(") << QStringLiteral("-size") << QStringLiteral("1728x2292")
                    << QStringLiteral("xc:white") << QStringLiteral("-fill") << QStringLiteral("black")
                    << QStringLiteral("-draw") << QStringLiteral("rectangle 100,100 900,300") << QStringLiteral("-draw")
                    << QStringLiteral("rectangle 100,100 160,2000") << QStringLiteral("-draw")
                    << QStringLiteral("line 0,0 1727,2291") << QStringLiteral("-draw")
                    << QStringLiteral("rectangle 1200,400 %1,440").arg(1200 + 100 * (page + 1)) << QStringLiteral(")");
        }
        const QString file = path(QStringLiteral("base.tif"));
        command << QStringLiteral("-density") << QStringLiteral("204x196") << QStringLiteral("-units")
                << QStringLiteral("PixelsPerInch") << QStringLiteral("-type") << QStringLiteral("bilevel")
                << QStringLiteral("-depth") << QStringLiteral("1") << QStringLiteral("-compress")
                << QStringLiteral("None") << file;
        EXPECT_TRUE(run(command));
        return file;
    }

    // Reads every page with the program's reader and compares it with the independent decode.
    void expectPagesAsDecoded(const QString& file, int pages, bool colour = false, QList<int> unreadable = {})
    {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        FaxTiffReader reader(file);
        ASSERT_TRUE(reader.isOpen()) << reader.errorString().toStdString();
        ASSERT_EQ(reader.pageCount(), pages);
        // The cut page is taken out of the copy the decoder reads, which would stop at it.
        QString readable = file;
        if (!unreadable.isEmpty()) {
            readable = file + QStringLiteral(".readable.tif");
            QStringList command{QStringLiteral("tiffcp"), QStringLiteral("-c"), QStringLiteral("g4")};
            for (int i = 0; i < pages; ++i) {
                if (!unreadable.contains(i))
                    command << file + QStringLiteral(",%1").arg(i);
            }
            ASSERT_TRUE(run(command << readable));
        }
        const std::optional<QList<Decoded>> all = decodeWithImageMagick(readable, colour);
        ASSERT_TRUE(all);
        ASSERT_EQ(all->size(), pages - unreadable.size());
        // A page that cannot be read is left out of the PDF as well, whatever way its data goes into it.
        const std::optional<QList<QImage>> saved = savedAsPdf(file);
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->size(), all->size());
        int next = 0;
        for (int i = 0; i < pages; ++i) {
            SCOPED_TRACE(i + 1);
            FaxPage page;
            const bool read = reader.readPage(i, page);
            if (unreadable.contains(i)) {
                EXPECT_FALSE(read);
                EXPECT_FALSE(reader.errorString().isEmpty());
                continue;
            }
            ASSERT_TRUE(read) << reader.errorString().toStdString();
            const Decoded* decoded = &(*all)[next++];
            ASSERT_EQ(page.image.size(), decoded->size);
            // The stored resolution runs along the stored rows: a page turned a quarter shows it the other way.
            const bool turned = decoded->size.width() != 0 && page.image.width() == decoded->size.width() &&
                                std::abs(page.xDpi - decoded->xDpi) > 0.5;
            const double xDpi = turned ? decoded->yDpi : decoded->xDpi;
            const double yDpi = turned ? decoded->xDpi : decoded->yDpi;
            EXPECT_NEAR(page.widthInches(), decoded->size.width() / xDpi, 0.01);
            EXPECT_NEAR(page.heightInches(), decoded->size.height() / yDpi, 0.01);
            EXPECT_EQ(page.image.depth() == 1, !colour && page.image.format() == QImage::Format_Mono);
            const QByteArray ours = dotsOf(page.image, colour);
            qsizetype first = 0;
            while (first < ours.size() && first < decoded->dots.size() && ours[first] == decoded->dots[first])
                ++first;
            EXPECT_TRUE(ours == decoded->dots)
                << "the dots differ from the tool's decode from byte " << first << " of " << ours.size() << " ("
                << (first < ours.size() ? int(uchar(ours[first])) : -1) << " against "
                << (first < decoded->dots.size() ? int(uchar(decoded->dots[first])) : -1) << ")";
            const QImage& inPdf = (*saved)[next - 1];
            EXPECT_EQ(inPdf.size(), decoded->size);
            EXPECT_TRUE(dotsOf(inPdf, colour) == decoded->dots) << "the saved PDF's image differs from the page";
        }
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(RealFaxes, BilevelFaxesOfLibtiffsToolsAndImageMagickReadAsTheyDecode)
{
    const QString base = threePages();
    struct Case
    {
        const char* name;
        QStringList command;
    };
    const auto out = [this](const char* name) { return path(QString::fromLatin1(name)); };
    const Case cases[] = {
        {"g31d.tif", {QStringLiteral("tiffcp"), QStringLiteral("-c"), QStringLiteral("g3:1d"), base, out("g31d.tif")}},
        {"g32d-fill2.tif",
         {QStringLiteral("tiffcp"), QStringLiteral("-c"), QStringLiteral("g3:2d"), QStringLiteral("-f"),
          QStringLiteral("lsb2msb"), base, out("g32d-fill2.tif")}},
        {"g4-minisblack.tif",
         {QStringLiteral("tiffcp"), QStringLiteral("-c"), QStringLiteral("g4"), base, out("g4-minisblack.tif")}},
        {"g4-miniswhite.tif",
         {QStringLiteral("convert"), base, QStringLiteral("-define"), QStringLiteral("quantum:polarity=min-is-white"),
          QStringLiteral("-compress"), QStringLiteral("Group4"), out("g4-miniswhite.tif")}},
        {"jbig.tif", {QStringLiteral("tiffcp"), QStringLiteral("-c"), QStringLiteral("jbig"), base, out("jbig.tif")}},
        {"tiled.tif",
         {QStringLiteral("tiffcp"), QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("256"),
          QStringLiteral("-l"), QStringLiteral("256"), QStringLiteral("-c"), QStringLiteral("lzw"), base,
          out("tiled.tif")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(c.command));
        expectPagesAsDecoded(out(c.name), 3);
    }
}

TEST_F(RealFaxes, EveryOrientationIsHonoured)
{
    const QString base = threePages();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString file = path(QStringLiteral("o%1.tif").arg(orientation));
        ASSERT_TRUE(run(
            {QStringLiteral("tiffcp"), QStringLiteral("-c"), QStringLiteral("g4"), base + QStringLiteral(",0"), file}));
        ASSERT_TRUE(run({QStringLiteral("tiffset"), QStringLiteral("-s"), QStringLiteral("274"),
                         QString::number(orientation), file}));
        expectPagesAsDecoded(file, 1);
    }
}

TEST_F(RealFaxes, LargePagesGhostscriptsFaxDevicesGreyColourAndACutPage)
{
    const auto convert = [this](const QString& size, const QString& density, const QString& compression,
                                const QString& name, const QStringList& more = {}) {
        return run(QStringList{QStringLiteral("convert"), QStringLiteral("-size"), size, QStringLiteral("xc:white"),
                               QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-draw"),
                               QStringLiteral("rectangle 50,50 700,90"), QStringLiteral("-draw"),
                               QStringLiteral("line 0,0 1000,3000")} +
                   more +
                   QStringList{QStringLiteral("-density"), density, QStringLiteral("-units"),
                               QStringLiteral("PixelsPerInch"), QStringLiteral("-compress"), compression, path(name)})
            .has_value();
    };
    // A3 at 400 dpi and a fine page of a metre, drawn by Ghostscript's G4 device at their size in dots.
    const auto ghostscript = [this](const char* device, const QString& resolution, const QString& dots,
                                    const QString& name, const QString& program) {
        return run({QStringLiteral("gs"), QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                    QStringLiteral("-sDEVICE=") + QLatin1String(device), QStringLiteral("-r") + resolution,
                    QStringLiteral("-g") + dots, QStringLiteral("-o"), path(name), QStringLiteral("-c"), program})
            .has_value();
    };
    const QString stroke = QStringLiteral("newpath 100 100 moveto 500 1100 lineto 20 setlinewidth stroke showpage");
    ASSERT_TRUE(ghostscript("tiffg4", QStringLiteral("400"), QStringLiteral("4678x6617"), QStringLiteral("a3-400.tif"),
                            stroke));
    expectPagesAsDecoded(path(QStringLiteral("a3-400.tif")), 1);
    ASSERT_TRUE(ghostscript("tiffg4", QStringLiteral("204x196"), QStringLiteral("1728x7718"),
                            QStringLiteral("metre.tif"), stroke));
    expectPagesAsDecoded(path(QStringLiteral("metre.tif")), 1);

    // Ghostscript's own fax devices, two pages of strokes.
    const QString program = QStringLiteral("2 { newpath 100 100 moveto 400 700 "
                                           "lineto 20 setlinewidth stroke 300 300 50 0 360 arc fill showpage } repeat");
    for (const char* device : {"tiffg3", "tiffg32d", "tiffg4"}) {
        SCOPED_TRACE(device);
        const QString name = QString::fromLatin1(device) + QStringLiteral(".tif");
        ASSERT_TRUE(ghostscript(device, QStringLiteral("204x196"), QStringLiteral("1728x2292"), name, program));
        expectPagesAsDecoded(path(name), 2);
    }

    // Grey and colour pages stay grey and colour.
    ASSERT_TRUE(run({QStringLiteral("convert"), QStringLiteral("-size"), QStringLiteral("800x1100"),
                     QStringLiteral("gradient:white-black"), QStringLiteral("-depth"), QStringLiteral("8"),
                     QStringLiteral("-density"), QStringLiteral("100"), QStringLiteral("-units"),
                     QStringLiteral("PixelsPerInch"), QStringLiteral("-compress"), QStringLiteral("LZW"),
                     path(QStringLiteral("grey.tif"))}));
    expectPagesAsDecoded(path(QStringLiteral("grey.tif")), 1);
    ASSERT_TRUE(convert(QStringLiteral("800x1100"), QStringLiteral("100"), QStringLiteral("LZW"),
                        QStringLiteral("colour.tif"),
                        {QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
                         QStringLiteral("rectangle 100,400 500,700"), QStringLiteral("-type"),
                         QStringLiteral("TrueColor"), QStringLiteral("-depth"), QStringLiteral("8")}));
    expectPagesAsDecoded(path(QStringLiteral("colour.tif")), 1, true);

    // Page 2 of three cut short: the others read as they decode, page 2 fails with a reason. Once in the fax's own
    // form (min-is-white G4, whose data the PDF keeps as it is), once the other way round.
    const QString base = threePages();
    const QString cut = path(QStringLiteral("cut.tif"));
    const QString cutFax = path(QStringLiteral("cut-miniswhite.tif"));
    ASSERT_TRUE(run({QStringLiteral("tiffcp"), QStringLiteral("-c"), QStringLiteral("g4"), QStringLiteral("-r"),
                     QStringLiteral("10000"), base, cut}));
    ASSERT_TRUE(run({QStringLiteral("convert"), base, QStringLiteral("-define"),
                     QStringLiteral("quantum:polarity=min-is-white"), QStringLiteral("-compress"),
                     QStringLiteral("Group4"), cutFax}));
    for (const QString& file : {cut, cutFax}) {
        // Its coded data ends after 100 bytes, long before its last line.
        ASSERT_TRUE(TesselaTest::cutFaxPage(file, 1, 100));
        expectPagesAsDecoded(file, 3, false, {1});
    }
}

TEST_F(RealFaxes, APdfFaxShowsItsPagesAtTheirSizeAsGhostscriptDrawsThem)
{
    const QString base = threePages();
    const QString g4 = path(QStringLiteral("fax.tif"));
    const QString pdf = path(QStringLiteral("fax.pdf"));
    ASSERT_TRUE(run({QStringLiteral("tiffcp"), QStringLiteral("-c"), QStringLiteral("g4"), base, g4}));
    ASSERT_TRUE(run({QStringLiteral("tiff2pdf"), QStringLiteral("-o"), pdf, g4}));
    FaxDocument document(pdf);
    ASSERT_TRUE(document.isFax()) << document.problem().toStdString();
    ASSERT_EQ(document.pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const auto page = document.page(i);
        ASSERT_NE(page, nullptr) << document.problem().toStdString();
        EXPECT_NEAR(page->widthInches(), 1728 / 204.0, 0.02);
        EXPECT_NEAR(page->heightInches(), 2292 / 196.0, 0.02);
        // Ghostscript draws the same page at the same resolution: the dots differ at most along the edges.
        const auto drawn = run({QStringLiteral("gs"), QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                                QStringLiteral("-sDEVICE=pgmraw"), QStringLiteral("-r204x196"),
                                QStringLiteral("-dFirstPage=%1").arg(i + 1), QStringLiteral("-dLastPage=%1").arg(i + 1),
                                QStringLiteral("-o"), QStringLiteral("-"), pdf});
        ASSERT_TRUE(drawn);
        const QImage reference = QImage::fromData(*drawn, "PGM");
        ASSERT_EQ(reference.size(), page->image.size());
        const QImage ours = page->image.convertToFormat(QImage::Format_Grayscale8);
        const QImage theirs = reference.convertToFormat(QImage::Format_Grayscale8);
        qint64 differing = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x)
                differing += (ours.constScanLine(y)[x] < 128) != (theirs.constScanLine(y)[x] < 128) ? 1 : 0;
        }
        EXPECT_LT(double(differing) / (qint64(ours.width()) * ours.height()), 0.002) << differing << " dots differ";
    }
}
