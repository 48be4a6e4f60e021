#include "platform/print/CupsFaxPrinter.h"

#include "foundation/CommonFuncCls.h"
#include "platform/Clock.h"
#include "platform/print/CupsJobWatch.h"
#include "platform/print/FaxPageRender.h"
#include "platform/print/FaxTiffReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

namespace KestrelApp::Platform {

namespace {

// The fax files of a print folder, in name order; other files (a PDF copied from a local folder) are not faxes.
QStringList faxFiles(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (FaxTiffReader::looksLikeTiff(path))
            files.append(path);
    }
    return files;
}

// The media keyword the scheduler knows each fax paper by.
const char* mediaName(const QPageSize& paper)
{
    switch (paper.id()) {
    case QPageSize::A3:
        return "iso_a3_297x420mm";
    case QPageSize::JisB4:
        return "jis_b4_257x364mm";
    case QPageSize::JisB5:
        return "jis_b5_182x257mm";
    default:
        return "iso_a4_210x297mm";
    }
}

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// Whether the queue stands stopped (disabled), so a job waiting in it will not print.
bool printerStopped(const QString& printer)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), nullptr);
    if (!dest)
        return true;
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const bool stopped = state && QByteArray(state).toInt() == IPP_PSTATE_STOPPED;
    cupsFreeDests(1, dest);
    return stopped;
}

// The queue and the instance of a destination named "queue/instance" (an instance of lpoptions), or the queue alone.
struct Destination
{
    QByteArray queue;
    QByteArray instance;
};

Destination destination(const QString& name)
{
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {name.toUtf8(), {}};
    return {name.left(slash).toUtf8(), name.mid(slash + 1).toUtf8()};
}

// The options the user gave the destination (with lpoptions, for the queue or its instance), as job options: the
// attributes the scheduler reports of the queue itself are not the user's choices.
int destinationOptions(const Destination& where, cups_option_t** options)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, where.queue.constData(),
                                         where.instance.isEmpty() ? nullptr : where.instance.constData());
    int count = 0;
    if (!dest)
        return count;
    static const char* const notChoices[] = {"printer-", "marker-", "device-", "member-", "auth-info-required"};
    for (int i = 0; i < dest->num_options; ++i) {
        const QByteArray name(dest->options[i].name);
        bool choice = true;
        for (const char* prefix : notChoices)
            choice = choice && !name.startsWith(prefix);
        if (choice)
            count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, options);
    }
    cupsFreeDests(1, dest);
    return count;
}

void log(const char* method, const QString& message)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::CupsFaxPrinter::") + QLatin1String(method),
                              message, false);
}

} // namespace

QString CupsFaxPrinter::defaultPrinterName()
{
    // As the CUPS tools find it (LPDEST, PRINTER, the user's lpoptions, the scheduler's), instances included.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest)
        return {};
    QString name = QString::fromUtf8(dest->name);
    if (dest->instance && *dest->instance)
        name += QLatin1Char('/') + QString::fromUtf8(dest->instance);
    cupsFreeDests(1, dest);
    return name;
}

bool CupsFaxPrinter::fail(const QString& error)
{
    m_error = error;
    return false;
}

bool CupsFaxPrinter::FaxPrintRun(const QString& folder, const QString& paperSize)
{
    m_error.clear();
    m_unreadable.clear();
    m_unreadableFiles.clear();
    m_jobId = 0;
    const QString name = defaultPrinterName();
    const Destination where = destination(name);
    // The scheduler knows the queue; an instance is the queue with the user's own options.
    const QString printer = QString::fromUtf8(where.queue);
    if (printer.isEmpty())
        return fail(QStringLiteral("通常使うプリンタを設定して下さい。"));
    const QStringList files = faxFiles(folder);
    if (files.isEmpty())
        return fail(QStringLiteral("印刷できるFAX（TIFファイル）がありません。"));

    // The document lives beside the faxes, in the job's own folder, and goes with it.
    QTemporaryFile document(QDir(folder).filePath(QStringLiteral(".print-XXXXXX.pdf")));
    if (!document.open())
        return fail(QStringLiteral("印刷データを作成できませんでした。（%1）").arg(document.errorString()));
    document.close();
    RenderedFax rendered;
    const bool drawn = RenderFaxDocument(document.fileName(), files, paperSize, rendered);
    for (const QString& page : rendered.leftOut)
        log("FaxPrintRun", page);
    m_unreadable = UnreadableSummary(rendered.unreadable);
    for (const QString& file : std::as_const(rendered.unreadableFiles))
        m_unreadableFiles.append(QFileInfo(file).fileName());
    if (!drawn)
        return fail(rendered.error);

    // The scheduler feeds one paper per job: each run of sheets on one paper is a job of its own on that paper (the
    // pages of the one document it names), so that every page prints on the paper of its own size.
    struct Run
    {
        int first;
        int last;
        QPageSize paper;
    };
    QList<Run> runs;
    for (int sheet = 0; sheet < rendered.sheetPapers.size(); ++sheet) {
        const QPageSize& paper = rendered.sheetPapers[sheet];
        if (runs.isEmpty() || runs.last().paper.id() != paper.id())
            runs.append({sheet + 1, sheet + 1, paper});
        else
            runs.last().last = sheet + 1;
    }
    for (const Run& run : std::as_const(runs)) {
        // The watch starts before the job, so that even a job that ends at once cannot end unseen.
        CupsJobWatch watch(printer);
        cups_option_t* options = nullptr;
        int count = destinationOptions(where, &options);
        count = cupsAddOption("media", mediaName(run.paper), count, &options);
        if (runs.size() > 1)
            count = cupsAddOption("page-ranges", QByteArray::number(run.first) + '-' + QByteArray::number(run.last),
                                  count, &options);
        m_jobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(),
                                 QFile::encodeName(document.fileName()).constData(), "FAX", count, options);
        cupsFreeOptions(count, options);
        if (m_jobId <= 0) {
            m_jobId = 0;
            return fail(QStringLiteral("プリンタ %1 が印刷を受け付けませんでした。（%2）").arg(name, lastCupsError()));
        }
        if (!waitForJob(printer, watch))
            return false;
    }
    return true;
}

bool CupsFaxPrinter::waitForJob(const QString& printer, CupsJobWatch& watch)
{
    Clock& clock = Clock::current();
    const QDateTime deadline = clock.now().addMSecs(JobTimeLimitMs);
    const auto cancel = [&](const QString& why) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), m_jobId, 0);
        return fail(why);
    };
    for (;;) {
        int state = watch.listedState(m_jobId);
        if (state == CupsJobWatch::Gone) {
            // A scheduler without job history forgets a job once it has ended; the queue's events tell how.
            state = watch.endedState(m_jobId);
            if (state == CupsJobWatch::Unknown) {
                log("waitForJob", QStringLiteral("印刷ジョブ %1 はプリンタ %2 に受け付けられた後、一覧から消えました。"
                                                 "終わり方が分からないため、印刷されたものとします。")
                                      .arg(m_jobId)
                                      .arg(printer));
                return true;
            }
        }
        switch (state) {
        case IPP_JSTATE_COMPLETED:
            return true;
        case IPP_JSTATE_CANCELED:
            return fail(QStringLiteral("印刷ジョブ %1 が取り消されました。").arg(m_jobId));
        case IPP_JSTATE_ABORTED:
            return fail(QStringLiteral("印刷ジョブ %1 が中断されました。").arg(m_jobId));
        case IPP_JSTATE_STOPPED:
            return cancel(QStringLiteral("印刷ジョブ %1 がプリンタ %2 で停止しました。").arg(m_jobId).arg(printer));
        case IPP_JSTATE_HELD:
            return cancel(QStringLiteral("印刷ジョブ %1 が保留されました。").arg(m_jobId));
        case IPP_JSTATE_PENDING:
            if (printerStopped(printer))
                return cancel(QStringLiteral("プリンタ %1 が停止しています。").arg(printer));
            break;
        case IPP_JSTATE_PROCESSING:
            break;
        default:
            return cancel(QStringLiteral("印刷ジョブ %1 の状態を確かめられませんでした。（%2）")
                              .arg(m_jobId)
                              .arg(lastCupsError()));
        }
        if (clock.now() >= deadline)
            return cancel(QStringLiteral("印刷ジョブ %1 が時間内に終わりませんでした。").arg(m_jobId));
        clock.processEvents();
        clock.sleep(PollIntervalMs);
    }
}

} // namespace KestrelApp::Platform
