// The fax viewer's window: pages at their true shape in a column with their pictures, fits and zoom, paging by
// keys, turning, the line on what could not be read, and printing and saving the pages as shown.
#include "DesktopOpenerStandIn.h"
#include "PrintTestSupport.h"
#include "WaitFor.h"

#include "platform/FaxPrintCom.h"
#include "platform/print/CupsFaxPrinter.h"
#include "platform/print/FaxTiffReader.h"
#include "support/FaxTiffFiles.h"
#include "support/HostilePdf.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"
#include "viewer/FaxDocument.h"
#include "viewer/FaxPageColumn.h"
#include "viewer/FaxThumbnails.h"
#include "viewer/FaxTiffWriter.h"
#include "viewer/FaxViewerWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

using KestrelApp::Platform::FaxViewerHost;
using KestrelApp::Viewer::FaxPageColumn;
using KestrelApp::Viewer::FaxViewerWindow;
using TesselaTest::FaxTiffParams;

namespace {

// Both describe the same sheet: 1728 dots at 204 dpi are 8.47 inches across, and 1146 lines at 98
// dpi or 2292 at 196 are 11.69 inches down. The last value is the number of pages, which the tests
// below count on.
const FaxTiffParams Standard{1728, 1146, 204, 98, 4, 3};
const FaxTiffParams Fine{1728, 2292, 204, 196, 4, 3};

// The window's timer ticks every 20 ms from its making; the longest time between two ticks is how long the window was
// held.
class WindowPing
{
public:
    // The ticks are delivered by the event loop of the thread that makes this object, so it must
    // be made on the window's thread. Whatever keeps that loop from turning delays the next tick
    // and shows as a gap.
    WindowPing()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // With ticks at 20, 40 and 190 ms the gaps are 20, 20 and 150, and 150 is kept.
            m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
            m_last = m_clock.elapsed();
        });
        m_clock.start();
        m_timer.start();
    }
    // The stretch since the last tick counts too: a hold that ends just before this call has had
    // no tick yet to record it.
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed() - m_last);
    }

private:
    QElapsedTimer m_clock;
    // Starts at 0, the moment the clock starts, so a delay before the very first tick is measured
    // as well.
    qint64 m_last = 0;
    qint64 m_longest = 0;
    QTimer m_timer;
};

class ViewerWindow : public ::testing::Test
{
protected:
    // Writes the fax below the test's own root and gives back its path. A failed write is only
    // EXPECTed, because gtest's ASSERT macros cannot be used in a function that returns a value.
    QString fax(const QString& name, const FaxTiffParams& params)
    {
        const QString path = env.root() + QLatin1Char('/') + name;
        EXPECT_TRUE(TesselaTest::writeFaxTiff(path, params));
        return path;
    }

    // A shown viewer, laid out and active, deleted with the test.
    FaxViewerWindow* open(const QString& path, const FaxViewerHost& host = {})
    {
        auto* window = new FaxViewerWindow(path, host);
        // Held as a QPointer because a window can be gone before the test ends, as in the test
        // that closes it during a print.
        windows.append(window);
        window->resize(700, 800);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        return window;
    }

    // Runs before the fixture's members are destroyed, so the windows go while the test
    // environment and the scripted message boxes still exist. A window already deleted has a null
    // pointer here, and deleting null does nothing.
    void TearDown() override
    {
        for (const QPointer<FaxViewerWindow>& window : std::as_const(windows))
            delete window.data();
    }

    // Keys go to the page column, so this needs a window that shows a fax: column() is null for a
    // file that is not one. The events are then processed, so that a test sees the result of the
    // key and not the state before it.
    static void key(FaxViewerWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window->column(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }

    TesselaTest::ScopedTestEnv env;
    TesselaTest::ScriptedMessageBox boxes;
    QList<QPointer<FaxViewerWindow>> windows;
};

} // namespace

TEST_F(ViewerWindow, StandardAndFineFaxesShowAtTheSameSizeFittedToTheWidth)
{
    FaxViewerWindow* standard = open(fax(QStringLiteral("standard.tif"), Standard));
    FaxViewerWindow* fine = open(fax(QStringLiteral("fine.tif"), Fine));
    EXPECT_EQ(standard->windowTitle(), QStringLiteral("standard.tif - FAXビューア"));
    EXPECT_EQ(standard->thumbnails()->count(), 3);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        const QRect a = standard->column()->pageRect(page);
        const QRect b = fine->column()->pageRect(page);
        EXPECT_NEAR(a.width(), b.width(), 1);
        EXPECT_NEAR(a.height(), b.height(), 1);
        // A4's shape, not the squashed one of half the lines.
        EXPECT_NEAR(double(a.height()) / a.width(), 297.0 / 215.0, 0.02);
    }
    // Fit width: the page spans the view but for the margins.
    const QRect page = standard->column()->pageRect(0);
    EXPECT_NEAR(page.width(), standard->column()->viewport()->width() - 24, 2);
    EXPECT_TRUE(standard->problemLine()->isHidden());
    EXPECT_GT(standard->column()->paintedPages(), 0);
}

TEST_F(ViewerWindow, KeysAndTheWheelPageAndZoom)
{
    FaxViewerWindow* window = open(fax(QStringLiteral("standard.tif"), Standard));
    FaxPageColumn* column = window->column();
    ASSERT_EQ(column->currentPage(), 0);
    key(window, Qt::Key_PageDown);
    EXPECT_EQ(column->currentPage(), 1);
    key(window, Qt::Key_End);
    EXPECT_EQ(column->currentPage(), 2);
    // The picture list follows the column; the end of this test checks the other direction.
    EXPECT_EQ(window->thumbnails()->currentRow(), 2);
    key(window, Qt::Key_PageUp);
    EXPECT_EQ(column->currentPage(), 1);
    key(window, Qt::Key_Home);
    EXPECT_EQ(column->currentPage(), 0);

    // The zoom that fit-to-width chose, the base for the checks below. One step is a factor of
    // 1.25, and a step in followed by a step out must come back to it.
    const double fitted = column->zoom();
    key(window, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(column->zoom(), fitted * 1.25, 0.01);
    EXPECT_EQ(column->fit(), FaxPageColumn::Fit::None);
    key(window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(column->zoom(), fitted, 0.01);
    const QPointF at = column->viewport()->rect().center();
    // An angle of 120 is one notch of a common mouse wheel. The step out has just brought the zoom
    // back to the fitted one, so a single notch must end at 1.25 times that again.
    QWheelEvent wheel(at, column->viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(column->viewport(), &wheel);
    EXPECT_NEAR(column->zoom(), fitted * 1.25, 0.01);

    // The whole page in view, then the width again.
    key(window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_LE(column->pageRect(0).height(), column->viewport()->height());
    key(window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_NEAR(column->zoom(), fitted, 0.01);
    // Choosing a picture shows its page.
    window->thumbnails()->setCurrentRow(2);
    EXPECT_EQ(column->currentPage(), 2);
}

TEST_F(ViewerWindow, TurnsApplyToTheChosenPages)
{
    FaxViewerWindow* window = open(fax(QStringLiteral("standard.tif"), Standard));
    const QSize upright = window->column()->pageRect(0).size();
    // The current picture decides which page the next key turns: page 1 here, while page 0 must
    // stay as it is.
    window->thumbnails()->setCurrentRow(1);
    key(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(window->document().turns(1), 1);
    EXPECT_EQ(window->document().turns(0), 0);
    const QSize turned = window->column()->pageRect(1).size();
    EXPECT_GT(turned.width(), turned.height());
    // A quarter turn swaps the sides, so the width over the height must now equal the upright
    // page's height over its width, about 1.38.
    EXPECT_NEAR(double(turned.width()) / turned.height(), double(upright.height()) / upright.width(), 0.02);

    // Every page chosen: upside down, all at once.
    window->thumbnails()->selectAll();
    // Turns are counted in clockwise quarters and add to what each page already has: pages 0 and 2
    // go from 0 to 2, page 1 from 1 to 3. The turn to the left below then takes page 1 from 3 back
    // to 2.
    key(window, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(window->document().turns(0), 2);
    EXPECT_EQ(window->document().turns(1), 3);
    EXPECT_EQ(window->document().turns(2), 2);
    key(window, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(window->document().turns(1), 2);
}

TEST_F(ViewerWindow, BrokenFilesShowWhatCouldBeReadAndSayWhatIsWrong)
{
    // Losing the last third must not cost the whole file: the problem line appears, and the first
    // page still has its place in the column.
    const QString cut = fax(QStringLiteral("cut.tif"), Standard);
    QFile file(cut);
    ASSERT_TRUE(file.resize(file.size() * 2 / 3));
    FaxViewerWindow* window = open(cut);
    QApplication::processEvents();
    EXPECT_FALSE(window->problemLine()->isHidden());
    EXPECT_FALSE(window->problemLine()->text().isEmpty());
    EXPECT_FALSE(window->column()->pageRect(0).isEmpty());

    // A page past the size budget between two good ones: left out of the column and the pictures, and named.
    QImage good(1728, 1146, QImage::Format_Mono);
    // A new QImage holds uninitialised memory, so it is filled before it is written.
    good.fill(0);
    // Its 560,000 dots are far fewer than the 1,980,288 of a good page, so it is the width alone
    // that puts it past the limit.
    QImage huge(70000, 8, QImage::Format_Mono);
    huge.fill(0);
    const QList<KestrelApp::Platform::FaxPage> pages{{good, 204, 98}, {huge, 204, 98}, {good, 204, 98}};
    const QString mixed = env.root() + QStringLiteral("/mixed.tif");
    ASSERT_TRUE(KestrelApp::Viewer::FaxTiffWriter().write(mixed, 3, [&](int i) { return pages[i]; }));
    FaxViewerWindow* third = open(mixed);
    // Found out on the document's thread, when its picture or its place in the column is drawn.
    EXPECT_TRUE(TesselaTest::waitFor([third] { return third->thumbnails()->isRowHidden(1); }));
    // The message counts pages from 1, so index 1 is named as page 2.
    EXPECT_TRUE(third->problemLine()->text().startsWith(QStringLiteral("2ページ目を読めません")))
        << third->problemLine()->text().toStdString();
    EXPECT_FALSE(third->problemLine()->isHidden());
    // A page left out keeps its index with an empty rectangle, and the pages after it are not
    // renumbered: the third page is still found at 2.
    EXPECT_TRUE(third->column()->pageRect(1).isEmpty());
    EXPECT_FALSE(third->column()->pageRect(2).isEmpty());
    EXPECT_TRUE(third->thumbnails()->isRowHidden(1));

    // The name ends in .tif but the content is plain text, so the file has to be judged by what is
    // in it.
    const QString letter = env.root() + QStringLiteral("/letter.tif");
    ASSERT_TRUE(TesselaTest::writeFile(letter, "Dear customer,\n"));
    FaxViewerWindow* other = open(letter);
    EXPECT_EQ(other->column(), nullptr);
    const auto* why = other->findChild<QLabel*>(QStringLiteral("FaxViewerNotFax"));
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->text(), QStringLiteral("FAXの画像（TIFF）ではないため表示できません：letter.tif"));
    // With no pages to give, printing and saving must both refuse, and the refused save must leave
    // no file behind.
    EXPECT_FALSE(other->printPages());
    EXPECT_FALSE(other->savePdf(env.root() + QStringLiteral("/letter.pdf")));
    EXPECT_FALSE(QFile::exists(env.root() + QStringLiteral("/letter.pdf")));
}

TEST_F(ViewerWindow, PrintAndPdfTakeThePagesAsShown)
{
    const QString unavailable = TesselaTest::cupsUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    TesselaTest::TestQueue queue;
    ASSERT_TRUE(queue.made());
    // Makes the test queue the default printer for this test, so that the pages arrive where they
    // can be counted.
    TesselaTest::ScopedDefaultPrinter defaultPrinter(queue.name());
    KestrelApp::Platform::CupsFaxPrinter printer;
    KestrelApp::Platform::FaxPrintCom::install(&printer);

    FaxViewerWindow* window = open(fax(QStringLiteral("standard.tif"), Standard));
    window->thumbnails()->setCurrentRow(0);
    key(window, Qt::Key_R, Qt::ControlModifier);
    // The result is kept and not asserted at once: a failed ASSERT leaves the test, and the local
    // printer would then be destroyed while still installed.
    const bool printed = window->printPages();
    KestrelApp::Platform::FaxPrintCom::install(nullptr);
    ASSERT_TRUE(printed) << printer.lastError().toStdString();
    EXPECT_EQ(queue.pages(), 3);
    EXPECT_TRUE(boxes.shown().empty());

    const QString pdf = env.root() + QStringLiteral("/shown.pdf");
    ASSERT_TRUE(window->savePdf(pdf));
    EXPECT_TRUE(TesselaTest::readFile(pdf).startsWith("%PDF-"));
}

TEST_F(ViewerWindow, APrintGetsTheTurnedPagesAndAWindowClosedMeanwhileClosesAfterIt)
{
    // Declared before the print callback, which captures it by reference, and set only once the
    // window is opened with that host. The callback does not run before printPages(), when it is
    // already set.
    QPointer<FaxViewerWindow> window;
    bool stayedDuringPrint = false;
    FaxViewerHost host;
    // The print copy lies in a new folder of the user's alone below the work folder, and goes after the print.
    host.workFolder = env.root() + QStringLiteral("/work");
    QString printFolder;
    host.print = [&](const QString& folder, QString&) {
        printFolder = folder;
        EXPECT_EQ(QFileInfo(folder).path(), host.workFolder);
        // lstat looks at the entry itself and does not follow a symbolic link. The mask drops the
        // file type and keeps the permission bits with setuid, setgid and sticky, so a stray one
        // of these fails the check too; -1 for a missing entry matches no expected mode.
        const auto modeOf = [](const QString& path) {
            struct stat info;
            return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        EXPECT_EQ(modeOf(folder), 0700);
        EXPECT_EQ(modeOf(folder + QStringLiteral("/fax.tif")), 0600);
        // The pages as shown: the first one turned.
        KestrelApp::Platform::FaxTiffReader printed(folder + QStringLiteral("/fax.tif"));
        KestrelApp::Platform::FaxPage first;
        EXPECT_EQ(printed.pageCount(), 3);
        EXPECT_TRUE(printed.readPage(0, first));
        // The 1728 by 1146 dots change places with the quarter turn.
        EXPECT_EQ(first.image.size(), QSize(1146, 1728));
        // Closes the window from inside its own printPages(). Were it deleted here, that call
        // would return into a destroyed object, so it must still exist and be visible after the
        // events have run.
        window->close();
        QApplication::processEvents();
        stayedDuringPrint = window && window->isVisible();
        return true;
    };
    window = open(fax(QStringLiteral("standard.tif"), Standard), host);
    key(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(window->printPages());
    EXPECT_TRUE(stayedDuringPrint);
    EXPECT_FALSE(printFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(printFolder));
    QApplication::processEvents();
    // A deferred delete is not carried out by a plain processEvents() outside a running event
    // loop, so it is delivered explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ViewerWindow, AHostilePdfNeverHoldsTheWindowAndItsOtherPagesStayUsable)
{
    const QString unavailable = TesselaTest::cupsUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    TesselaTest::TestQueue queue;
    ASSERT_TRUE(queue.made());
    TesselaTest::ScopedDefaultPrinter defaultPrinter(queue.name());
    KestrelApp::Platform::CupsFaxPrinter printer;
    KestrelApp::Platform::FaxPrintCom::install(&printer);
    // A PDF under a .tif name, which must still open as a document with two pages.
    const QString hostile = env.root() + QStringLiteral("/fax.tif");
    ASSERT_TRUE(TesselaTest::writeFile(hostile, TesselaTest::millionStrokesPdf()));

    // Started before the window is opened, so that opening, printing and saving are all measured.
    // The last two return only when done, so they must let events through while they wait, or
    // their whole length would show as one gap.
    WindowPing ping;
    FaxViewerWindow* window = open(hostile);
    ASSERT_NE(window->column(), nullptr);
    ASSERT_EQ(window->document().pageCount(), 2);
    const bool printed = window->printPages();
    const QString pdf = env.root() + QStringLiteral("/saved.pdf");
    const bool saved = window->savePdf(pdf);
    const qint64 longest = ping.stop();
    KestrelApp::Platform::FaxPrintCom::install(nullptr);

    // 200 ms is ten missed ticks of the 20 ms timer.
    EXPECT_LT(longest, 200) << "the window was held for " << longest << " ms";
    // The page that could not be drawn in time is named; the other one prints and is saved.
    EXPECT_TRUE(printed) << printer.lastError().toStdString();
    // Of the two pages only the second can be drawn, so one page is printed and the saved PDF
    // counts one.
    EXPECT_EQ(queue.pages(), 1);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(TesselaTest::readFile(pdf).contains("/Count 1"));
    EXPECT_TRUE(window->problemLine()->text().startsWith(QStringLiteral("1ページ目を読めません")))
        << window->problemLine()->text().toStdString();
    EXPECT_TRUE(boxes.shown().empty());
}

namespace {

// A TIFF of the given number of one-dot pages, each directory chained to the next, all sharing one byte of dots: a
// few megabytes that a reader walking every directory takes many seconds over.
QByteArray chainedPages(int pages)
{
    // Low byte first, as the "II" at the start of the file announces: 0x0102 is written as 02 01.
    const auto put16 = [](QByteArray& to, quint16 value) {
        to.append(char(value & 0xFF));
        to.append(char(value >> 8));
    };
    const auto put32 = [&put16](QByteArray& to, quint32 value) {
        put16(to, quint16(value & 0xFFFF));
        put16(to, quint16(value >> 16));
    };
    // The header takes bytes 0 to 7, the shared byte of dots lies at 8 and a filler at 9, so the
    // first directory starts at 10, on an even offset as TIFF wants it.
    constexpr quint32 Dots = 8;
    constexpr quint32 First = 10;
    // A two-byte entry count, five entries of 12 bytes and the four-byte offset of the next
    // directory: 66 bytes a page, or about 6.6 MB for 100,000 pages.
    constexpr quint32 DirectorySize = 2 + 5 * 12 + 4;
    // The length is given because the text holds a zero byte, at which the constructor would
    // otherwise stop.
    QByteArray tiff("II*\0", 4);
    put32(tiff, First);
    tiff.append(char(0x80)).append('\0');
    tiff.reserve(qsizetype(First + DirectorySize * quint32(pages)));
    // Writes one 12-byte entry with a single value. A type 3 value is 16 bits wide and sits in the
    // first half of the four-byte field with the rest zero; a type 4 value fills it.
    const auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        put16(tiff, tag);
        put16(tiff, type);
        put32(tiff, 1);
        if (type == 3) {
            put16(tiff, quint16(value));
            put16(tiff, 0);
        } else {
            put32(tiff, value);
        }
    };
    for (int i = 0; i < pages; ++i) {
        // Must agree with the number of entry() calls below and with the 5 in DirectorySize, or
        // every later offset is wrong. The tags are written in ascending order, as TIFF requires.
        put16(tiff, 5);
        entry(256, 3, 1);    // width
        entry(257, 3, 1);    // length
        entry(262, 3, 0);    // min is white
        entry(273, 4, Dots); // the strip
        entry(279, 4, 1);    // of one byte
        // Page 0 at 10 points to 76, page 1 to 142 and so on; the last page writes 0, which ends
        // the chain.
        put32(tiff, i + 1 < pages ? First + DirectorySize * quint32(i + 1) : 0);
    }
    return tiff;
}

} // namespace

TEST_F(ViewerWindow, AHundredThousandChainedPagesOpenAtOnceUpToTheJobsCapWithItsMessage)
{
    const QString endless = env.root() + QStringLiteral("/endless.tif");
    ASSERT_TRUE(TesselaTest::writeFile(endless, chainedPages(100000)));

    WindowPing ping;
    FaxViewerWindow* window = open(endless);
    ASSERT_NE(window->column(), nullptr);
    // Waits for a page to be painted before the ping stops, so the measurement covers the way from
    // opening to the first picture and not only the making of the window.
    EXPECT_TRUE(TesselaTest::waitFor([window] { return window->column()->paintedPages() > 0; }));
    const qint64 longest = ping.stop();

    EXPECT_LT(longest, 200) << "the window was held for " << longest << " ms";
    EXPECT_EQ(window->document().pageCount(), KestrelApp::Viewer::FaxDocument::MaxPages);
    // The picture list is held to the same cap, not filled for all 100,000 pages.
    EXPECT_EQ(window->thumbnails()->count(), KestrelApp::Viewer::FaxDocument::MaxPages);
    EXPECT_FALSE(window->problemLine()->isHidden());
    EXPECT_TRUE(window->problemLine()->text().contains(
        QStringLiteral("500ページを超えるため、最初の500ページだけを表示します")))
        << window->problemLine()->text().toStdString();
}

TEST_F(ViewerWindow, OpeningWithTheDesktopsProgramIsJudgedByHowTheOpenerEnds)
{
    const QString path = fax(QStringLiteral("standard.tif"), Standard);
    FaxViewerWindow* window = open(path);
    {
        TesselaTest::OpenedFiles opened;
        EXPECT_TRUE(window->openWithDesktop());
        EXPECT_EQ(opened.paths(), QStringList{path});
        EXPECT_TRUE(boxes.shown().empty());
    }
    // An opener that finds no program for the file ends with an error: the user is told as the main window tells it.
    TesselaTest::OpenedFiles failing(3);
    EXPECT_FALSE(window->openWithDesktop());
    // The opener was given the file and failed afterwards, so it is the way it ended that brings
    // up the message.
    EXPECT_EQ(failing.paths(), QStringList{path});
    // Asserted, because last() needs a box to have been shown.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("tifファイルに対してこの操作を行うプログラムが関連付けられていません。"
                             "「フォルダーオプション」コントロールパネルでプログラムを関連付けてください"));
}
