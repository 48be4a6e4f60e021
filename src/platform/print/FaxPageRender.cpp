#include "platform/print/FaxPageRender.h"

#include "platform/print/FaxPageLayout.h"
#include "platform/print/FaxTiffReader.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

namespace KestrelApp::Platform {

namespace {

QString pageError(const QString& file, int page, const QString& reason)
{
    return QStringLiteral("%1 の %2 ページ目を読み取れませんでした。（%3）")
        .arg(QFileInfo(file).fileName())
        .arg(page)
        .arg(reason);
}

} // namespace

bool RenderFaxPages(QPrinter& printer, const QStringList& files, const QString& paperSize, RenderedFax& result)
{
    result = RenderedFax();
    int& pages = result.pages;
    QString& error = result.error;
    printer.setFullPage(true);
    QPainter painter;
    const auto fail = [&](const QString& why) {
        error = why;
        if (painter.isActive()) {
            printer.abort();
            painter.end();
        }
        return false;
    };
    for (const QString& file : files) {
        FaxTiffReader reader(file);
        if (!reader.isOpen())
            return fail(pageError(file, 1, reader.errorString()));
        const int count = reader.pageCount();
        if (count <= 0)
            return fail(pageError(file, 1, QStringLiteral("ページがありません")));
        for (int i = 0; i < count; ++i) {
            FaxPage page;
            if (!reader.readPage(i, page))
                return fail(pageError(file, i + 1, reader.errorString()));
            const QPageLayout layout = FaxPageLayout(paperSize, page);
            const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
            if (!result.largestPaper.isValid() ||
                mm.width() * mm.height() > result.largestPaper.size(QPageSize::Millimeter).width() *
                                               result.largestPaper.size(QPageSize::Millimeter).height())
                result.largestPaper = layout.pageSize();
            // A page's paper is set before the page begins: the first with the job, the others with newPage.
            if (!painter.isActive()) {
                printer.setPageLayout(layout);
                if (!painter.begin(&printer))
                    return fail(QStringLiteral("プリンタに描画を始められませんでした。"));
            } else {
                printer.setPageLayout(layout);
                if (!printer.newPage())
                    return fail(QStringLiteral("プリンタに次のページを始められませんでした。"));
            }
            const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(FaxPageTarget(QRectF(QPointF(0, 0), paper.size()), page), page.image);
            ++pages;
        }
    }
    if (!painter.isActive())
        return fail(QStringLiteral("印刷できるFAX（TIFファイル）がありません。"));
    if (!painter.end())
        return fail(QStringLiteral("印刷データを書き終えられませんでした。"));
    return true;
}

} // namespace KestrelApp::Platform
