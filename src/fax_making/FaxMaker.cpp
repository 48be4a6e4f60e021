/*
 * Turns a request's cover sheet and documents into one TIFF in the waiting folder, and checks the
 * number that goes into its name. make opens the documents, looks for a free name, passes each
 * page to a FaxG4Writer on a new file, and publishes that file only after the writer has finished.
 * A stop or an error leaves early with ok still false. countPages applies the same page limit
 * without drawing anything.
 */
#include "fax_making/FaxMaker.h"

#include "fax_making/CoverPage.h"
#include "fax_making/DocumentPages.h"
#include "fax_making/FaxBilevel.h"
#include "fax_making/FaxG4Writer.h"
#include "fax_making/PagesAhead.h"
#include "platform/OpenedFolder.h"

#include <QRegularExpression>

#include <memory>
#include <vector>

namespace KestrelApp::FaxMaking {

namespace {

// How far the time of a fax's name moves on past faxes already queued under it: a minute.
constexpr int MaxLaterSeconds = 60;

} // namespace

QString FaxMaker::waitingName(const QDateTime& time, const QString& number)
{
    return QStringLiteral("MLSF%1_%2.tif").arg(time.toString(QStringLiteral("yyyyMMddHHmmss")), number);
}

// Opens each document just long enough to ask its page count; the cover counts as one page.
// Returns -1 on failure, and an empty request is a failure too, so a returned count is at least 1
// and comes with a cleared error.
int FaxMaker::countPages(const Request& request, QString& error)
{
    int total = request.cover.enabled ? 1 : 0;
    for (const Document& document : request.documents) {
        const std::unique_ptr<DocumentPages> pages = DocumentPages::open(document.path, document.photo, error);
        if (!pages)
            return -1;
        total += pages->pageCount();
        // Checked inside the loop, so documents after the one that passes the limit are not
        // opened.
        if (total > PageFit::MaxPages) {
            error = QStringLiteral("ページ数が多すぎます（合わせて%1ページまで）").arg(PageFit::MaxPages);
            return -1;
        }
    }
    if (total == 0) {
        error = QStringLiteral("送信する文書がありません");
        return -1;
    }
    error.clear();
    return total;
}

FaxMaker::Result FaxMaker::make(const Request& request, const Platform::OpenedFolder& folder, const QDateTime& time,
                                const QString& number, bool nextFree, const std::atomic_bool& stop,
                                const Progress& progress)
{
    Result result;
    std::vector<std::unique_ptr<DocumentPages>> documents;
    int total = request.cover.enabled ? 1 : 0;
    // All documents stay open until the end: the total has to be known before the first page,
    // because the cover, the page number tags and the progress reports all use it.
    for (const Document& document : request.documents) {
        documents.push_back(DocumentPages::open(document.path, document.photo, result.error));
        if (!documents.back())
            return result;
        total += documents.back()->pageCount();
    }
    if (total == 0) {
        result.error = QStringLiteral("送信する文書がありません");
        return result;
    }
    if (total > PageFit::MaxPages) {
        result.error = QStringLiteral("ページ数が多すぎます（合わせて%1ページまで）").arg(PageFit::MaxPages);
        return result;
    }

    QDateTime stamp = time;
    QString name = waitingName(stamp, number);
    // An early check that spares drawing a whole fax for a name already in use; publishNew below
    // has the final say. With nextFree the time may move 60 times, and a 61st taken name fails.
    for (int tries = 0; folder.holds(name); ++tries) {
        if (!nextFree || tries >= MaxLaterSeconds) {
            result.error = QStringLiteral("同じ名前の送信待ちFAXがあります：%1").arg(name);
            return result;
        }
        stamp = stamp.addSecs(1);
        name = waitingName(stamp, number);
    }
    Platform::NewFile file(folder, name);
    if (!file.isOpen()) {
        result.error = QStringLiteral("送信待ちフォルダにFAXを作成できません（%1）").arg(file.error());
        return result;
    }
    const double yDpi = FaxMaking::yDpi(request.fine);
    // Declared after the file, so on an early return the writer closes libtiff while the
    // descriptor is still open.
    FaxG4Writer writer(file.fd(), total);
    int done = 0;
    const auto add = [&](const QImage& page, const QString& source) {
        if (page.isNull()) {
            result.error = QStringLiteral("ページを作成できません：%1").arg(source);
            return false;
        }
        if (!writer.addPage(page, XDpi, yDpi)) {
            result.error = QStringLiteral("送信待ちフォルダにFAXを書けません（%1）").arg(writer.errorString());
            return false;
        }
        ++done;
        if (progress)
            progress(done, total);
        return true;
    };
    if (request.cover.enabled &&
        !add(FaxBilevel::toFaxPage(CoverPage::draw(request.cover, total, yDpi), false), QStringLiteral("送付状")))
        return result;
    for (size_t d = 0; d < documents.size(); ++d) {
        const Document& document = request.documents[qsizetype(d)];
        DocumentPages& pages = *documents[d];
        // Tied to one document and gone before the next one starts; next is called once for each
        // page, in page order.
        PagesAhead ahead(pages, yDpi, document.photo, stop);
        for (int i = 0; i < pages.pageCount(); ++i) {
            QString why;
            const QImage page = ahead.next(why);
            // Looked at before the null check, so that a page missing because of the stop is
            // reported as stopped and not as an unreadable document.
            if (stop.load()) {
                result.stopped = true;
                return result;
            }
            const QString source =
                QStringLiteral("%1 の%2ページ目").arg(document.path.section(QLatin1Char('/'), -1)).arg(i + 1);
            if (page.isNull()) {
                result.error = why.isEmpty() ? QStringLiteral("ページを作成できません：%1").arg(source)
                                             : QStringLiteral("%1を読めません（%2）").arg(source, why);
                return result;
            }
            if (!add(page, source))
                return result;
        }
    }
    // The last point at which a stop is heeded; from here on the fax is finished and published.
    if (stop.load()) {
        result.stopped = true;
        return result;
    }
    // The writer has to finish before the file gets its name, since closing libtiff can still
    // write and fail.
    if (!writer.finish()) {
        result.error = QStringLiteral("送信待ちフォルダにFAXを書けません（%1）").arg(writer.errorString());
        return result;
    }
    // The name is taken in one step that never replaces an entry: a fax queued under it meanwhile stays as it is,
    // and this one takes the next second's name when it may.
    int moved = int(time.secsTo(stamp));
    // moved starts with the seconds the early check already used, so both loops share one limit of
    // 60: after 58 there, two more names are tried here. A failure other than a taken name ends at
    // once.
    while (!file.publishNew(Platform::NewFile::defaultMode(), true)) {
        if (!file.nameTaken()) {
            result.error = QStringLiteral("送信待ちフォルダにFAXを書けません（%1）").arg(file.error());
            return result;
        }
        if (!nextFree || ++moved > MaxLaterSeconds) {
            result.error = QStringLiteral("同じ名前の送信待ちFAXがあります：%1").arg(name);
            return result;
        }
        stamp = stamp.addSecs(1);
        name = waitingName(stamp, number);
        file.rename(name);
    }
    result.ok = true;
    result.path = folder.filePath(name);
    result.pages = total;
    return result;
}

// One hyphen or blank may stand between groups of digits, so "12-34 56" gives "123456" while
// "12--34" and "-1234" are refused. The limit of 3 to 20 counts digits only, and a number of zeros
// alone is refused.
QString faxNumber(const QString& typed, QString& error)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]+([- ][0-9]+)*$"));
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) {
        error = QStringLiteral("送信先のFAX番号を入力して下さい。");
        return {};
    }
    if (!form.match(trimmed).hasMatch()) {
        error = QStringLiteral("FAX番号は数字とハイフン（-）で入力して下さい。");
        return {};
    }
    QString digits = trimmed;
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char(' '));
    if (digits.size() < 3 || digits.size() > 20) {
        error = QStringLiteral("FAX番号は3桁から20桁の数字で入力して下さい。");
        return {};
    }
    if (digits.count(QLatin1Char('0')) == digits.size()) {
        error = QStringLiteral("この番号には送信できません。");
        return {};
    }
    error.clear();
    return digits;
}

} // namespace KestrelApp::FaxMaking
