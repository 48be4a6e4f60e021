/*
 * Turns a list of fax files into printed sheets on a paint device. RenderFaxDocument starts a
 * worker thread that runs RenderFaxPages on a PDF writer, and pumps events until the worker is
 * done. RenderFaxPages opens the files one after another, asks the layout functions for each
 * readable page's paper, place and sheet count, and draws it slice by slice with a single painter.
 * What was drawn, skipped or failed gathers in one RenderedFax, which the calling thread sees only
 * after the worker has ended.
 */
#include "platform/print/FaxPageRender.h"

#include "platform/Clock.h"
#include "platform/print/FaxPageLayout.h"
#include "platform/print/FaxPageLimits.h"
#include "platform/print/FaxTiffReader.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>

namespace KestrelApp::Platform {

namespace {

QString pageError(const QString& file, int page, const QString& reason)
{
    return QStringLiteral("%1 の %2 ページ目を読み取れませんでした。（%3）")
        .arg(QFileInfo(file).fileName())
        .arg(page)
        .arg(reason);
}

QString fileError(const QString& file, const QString& reason)
{
    return QStringLiteral("%1 を読み取れませんでした。（%2）").arg(QFileInfo(file).fileName(), reason);
}

QString pageLeftOut(const QString& file, int page, const QString& reason)
{
    return QStringLiteral("%1 の %2 ページ目は印刷しません。（%3）")
        .arg(QFileInfo(file).fileName())
        .arg(page)
        .arg(reason);
}

// In square millimetres, so that papers compare by one number: A4 gives 210 × 297 = 62370, JIS B4
// 257 × 364 = 93548.
double area(const QPageSize& paper)
{
    const QSizeF mm = paper.size(QPageSize::Millimeter);
    return mm.width() * mm.height();
}

} // namespace

QString UnreadableSummary(const QStringList& unreadable)
{
    if (unreadable.isEmpty())
        return {};
    // Twelve entries give ten lines and an eleventh that says 2 more could not be read.
    constexpr int MaxLines = 10;
    QStringList lines = unreadable.mid(0, MaxLines);
    if (unreadable.size() > MaxLines)
        lines.append(QStringLiteral("ほかに %1 件を読み取れませんでした。").arg(unreadable.size() - MaxLines));
    return lines.join(QLatin1Char('\n'));
}

bool RenderFaxPages(QPagedPaintDevice& device, const QStringList& files, const QString& paperSize, RenderedFax& result)
{
    result = RenderedFax();
    // The target rectangles count from the paper's corner, so the printer's origin must lie there
    // too and not at its printable area.
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printer->setFullPage(true);
    QPainter painter;
    const auto fail = [&](const QString& why) {
        result.error = why;
        if (painter.isActive())
            painter.end();
        return false;
    };
    // Every sheet after the first starts with its own paper: set before the page begins, by newPage.
    const auto startSheet = [&](const QPageLayout& layout) {
        device.setPageLayout(layout);
        // The painter begins only with the first sheet to be drawn. begin() opens that sheet
        // itself, so newPage() is for the later ones; a painter still inactive after all files
        // means that nothing was drawn.
        if (!painter.isActive())
            return painter.begin(&device);
        return device.newPage();
    };
    const double dpi = device.logicalDpiY();
    bool full = false;
    for (const QString& file : files) {
        if (full)
            break;
        FaxTiffReader reader(file);
        const auto unreadableFile = [&](const QString& reason) {
            result.unreadable.append(fileError(file, reason));
            result.leftOut.append(result.unreadable.last());
            result.unreadableFiles.append(file);
        };
        if (!reader.isOpen()) {
            unreadableFile(reader.errorString());
            continue;
        }
        // No further than the job can take: a file of endless pages is not walked to its end.
        const int count = reader.pageCount(FaxPageLimits::MaxJobPages + 1);
        // The count stops at 501, one past the cap, so that a file of more than 500 single-sheet
        // pages still reaches the check below and has its cut logged.
        if (count <= 0) {
            unreadableFile(QStringLiteral("ページがありません"));
            continue;
        }
        int unreadablePages = 0;
        for (int i = 0; i < count; ++i) {
            FaxPage page;
            if (!reader.readPage(i, page)) {
                // A page refused for its size goes into leftOut only. It does not count as
                // unreadable, so it also keeps its file out of unreadableFiles.
                if (!reader.pageRefused()) {
                    ++unreadablePages;
                    result.unreadable.append(pageError(file, i + 1, reader.errorString()));
                }
                result.leftOut.append(pageLeftOut(file, i + 1, reader.errorString()));
                continue;
            }
            const QPageLayout layout = FaxPageLayout(paperSize, page);
            const QRectF paper(QPointF(0, 0), layout.fullRectPixels(int(dpi)).size());
            const QRectF target = FaxPageTarget(paper, dpi, page);
            const int sheets = FaxPageSheets(paper, target);
            // A page is drawn with all its sheets or not at all: with 498 sheets done, a page of 3
            // exceeds the 2 left and ends the whole job, even if a later page would fit.
            if (sheets > FaxPageLimits::MaxJobPages - result.pages) {
                result.leftOut.append(
                    pageLeftOut(file, i + 1,
                                QStringLiteral("1回の印刷は %1 枚までです。以降のページも印刷しません")
                                    .arg(FaxPageLimits::MaxJobPages)));
                full = true;
                break;
            }
            if (!result.largestPaper.isValid() || area(layout.pageSize()) > area(result.largestPaper))
                result.largestPaper = layout.pageSize();
            for (int sheet = 0; sheet < sheets; ++sheet) {
                if (!startSheet(layout))
                    return fail(painter.isActive() ? QStringLiteral("プリンタに次のページを始められませんでした。")
                                                   : QStringLiteral("プリンタに描画を始められませんでした。"));
                painter.save();
                painter.setClipRect(paper);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                // Only the rows that fall on this sheet go into it: a long page would otherwise be written out
                // whole on each of its sheets.
                const QRectF placed = target.translated(0, -sheet * paper.height());
                // Image rows per device unit. With paper 100 high and a target 250 high holding
                // 500 rows this is 2; the second sheet has placed.top() at -100 and takes rows 200
                // to 400, the third rows 400 to 500.
                const double rowsPerUnit = page.image.height() / target.height();
                const int firstRow =
                    std::clamp(int(std::floor((paper.top() - placed.top()) * rowsPerUnit)), 0, page.image.height() - 1);
                // Rounding down at the start and up at the end puts a row that straddles the cut
                // on both sheets; the clip trims what sticks out. The clamps keep at least one row
                // and stay inside the image.
                const int endRow = std::clamp(int(std::ceil((paper.bottom() - placed.top()) * rowsPerUnit)),
                                              firstRow + 1, page.image.height());
                const QRectF rows(0, firstRow, page.image.width(), endRow - firstRow);
                const QRectF onSheet(placed.left(), placed.top() + firstRow / rowsPerUnit, placed.width(),
                                     (endRow - firstRow) / rowsPerUnit);
                painter.drawImage(onSheet, page.image, rows);
                painter.restore();
                // Counts sheets, not fax pages, and stays equal to the length of sheetPapers.
                ++result.pages;
                result.sheetPapers.append(layout.pageSize());
            }
        }
        // Cannot hold after the job's cap ended the loop early, because the page that hit the cap
        // had been read.
        if (unreadablePages == count)
            result.unreadableFiles.append(file);
    }
    if (!painter.isActive()) {
        if (!result.unreadable.isEmpty())
            return fail(UnreadableSummary(result.unreadable));
        return fail(result.leftOut.isEmpty() ? QStringLiteral("印刷できるFAX（TIFファイル）がありません。")
                                             : result.leftOut.first());
    }
    if (!painter.end())
        return fail(QStringLiteral("印刷データを書き終えられませんでした。"));
    return true;
}

bool RenderFaxDocument(const QString& pdfPath, const QStringList& files, const QString& paperSize, RenderedFax& result)
{
    // The worker owns everything it draws with; the result is handed over when it ends.
    std::future<RenderedFax> drawing = std::async(std::launch::async, [pdfPath, files, paperSize] {
        RenderedFax rendered;
        QPdfWriter pdf(pdfPath);
        // Must be set before drawing, since RenderFaxPages reads the device's resolution to place
        // the pages; at 1200 an A4 sheet is about 9921 units wide.
        pdf.setResolution(1200);
        pdf.setTitle(QStringLiteral("FAX"));
        pdf.setCreator(QStringLiteral("Tessela"));
        // The returned bool can be dropped: a failure leaves its text in rendered.error, which the
        // caller's side tests.
        RenderFaxPages(pdf, files, paperSize, rendered);
        return rendered;
    });
    Clock& clock = Clock::current();
    do {
        // Event handlers run inside this call, at least once and then about every 20 ms, so they
        // may change the caller's state before it returns.
        clock.processEvents();
    } while (drawing.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
    // get() also rethrows here whatever exception the worker threw.
    result = drawing.get();
    return result.error.isEmpty();
}

} // namespace KestrelApp::Platform
