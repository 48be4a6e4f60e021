#pragma once

// Print queues of their own on the private CUPS scheduler the test command starts, and reading back what a
// queue wrote: each job lands as PostScript in the queue's output file.
#include "platform/FaxPrintCom.h"
#include "platform/print/CupsFaxPrinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QTransform>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace TesselaTest {

// The reason print tests cannot run, or empty when the scheduler answers.
inline QString cupsUnavailable()
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || qEnvironmentVariableIsEmpty("TESSELA_TEST_CUPS_OUT"))
        return QStringLiteral("no private CUPS scheduler: run the print tests through scripts/with-test-services "
                              "on a machine with cups installed");
    return {};
}

// Points the process's CUPS clients (and the tools it runs) at the second scheduler of the test command, which
// keeps no job history: it forgets each job once it has ended. The CUPS client library reads the server once per
// thread, so this must come before the process's first call to the scheduler (each test runs as a process of its
// own). unavailable() says why it cannot, or is empty.
class ScopedSchedulerWithoutHistory
{
public:
    static QString unavailable()
    {
        if (qEnvironmentVariableIsEmpty("TESSELA_TEST_CUPS_NO_HISTORY_SERVER") ||
            qEnvironmentVariableIsEmpty("TESSELA_TEST_CUPS_NO_HISTORY_OUT"))
            return QStringLiteral("no CUPS scheduler without job history: run the print tests through "
                                  "scripts/with-test-services on a machine with cups installed");
        return {};
    }
    ScopedSchedulerWithoutHistory()
    {
        swap("CUPS_SERVER", "TESSELA_TEST_CUPS_NO_HISTORY_SERVER");
        swap("TESSELA_TEST_CUPS_OUT", "TESSELA_TEST_CUPS_NO_HISTORY_OUT");
    }
    ~ScopedSchedulerWithoutHistory()
    {
        for (const auto& [var, value] : m_saved) {
            if (value)
                qputenv(var, *value);
            else
                qunsetenv(var);
        }
    }
    ScopedSchedulerWithoutHistory(const ScopedSchedulerWithoutHistory&) = delete;
    ScopedSchedulerWithoutHistory& operator=(const ScopedSchedulerWithoutHistory&) = delete;

private:
    void swap(const char* var, const char* from)
    {
        m_saved.emplace_back(var, qEnvironmentVariableIsSet(var) ? std::optional(qgetenv(var)) : std::nullopt);
        qputenv(var, qgetenv(from));
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// A print fixture run on the scheduler without job history instead of the usual one; skipped where there is none.
template <class Base> class WithoutJobHistory : public Base
{
protected:
    void SetUp() override
    {
        const QString why = ScopedSchedulerWithoutHistory::unavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_scheduler = std::make_unique<ScopedSchedulerWithoutHistory>();
        Base::SetUp();
    }
    void TearDown() override
    {
        Base::TearDown();
        m_scheduler.reset();
    }

private:
    std::unique_ptr<ScopedSchedulerWithoutHistory> m_scheduler;
};

// Runs a CUPS command line tool against the private scheduler; its output, or nullopt when it failed.
inline std::optional<QString> cupsTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ' ' << args.join(' ').toStdString() << ": "
                      << process.readAll().toStdString();
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAll());
}

// One queue of the test's own, made default for this process through LPDEST (the scheduler itself has no
// default), removed with its jobs afterwards.
class TestQueue
{
public:
    // A queue writing to its output file, or to the device given, with further lpadmin options.
    explicit TestQueue(const QString& device = {}, const QStringList& options = {})
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("tessela_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        m_output = QDir(qEnvironmentVariable("TESSELA_TEST_CUPS_OUT")).filePath(m_name + QStringLiteral(".prn"));
        m_made =
            cupsTool(QStringLiteral("lpadmin"),
                     QStringList{QStringLiteral("-p"), m_name, QStringLiteral("-v"),
                                 device.isEmpty() ? QStringLiteral("file://") + m_output : device, QStringLiteral("-E"),
                                 QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")} +
                         options)
                .has_value();
    }
    ~TestQueue()
    {
        if (m_made) {
            QProcess::execute(QStringLiteral("cancel"), {QStringLiteral("-a"), m_name});
            QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_name});
        }
        QFile::remove(m_output);
    }
    TestQueue(const TestQueue&) = delete;
    TestQueue& operator=(const TestQueue&) = delete;

    bool made() const { return m_made; }
    QString name() const { return m_name; }
    // Stops the queue: jobs wait in it and do not print.
    bool disable() const { return cupsTool(QStringLiteral("cupsdisable"), {m_name}).has_value(); }
    bool enable() const { return cupsTool(QStringLiteral("cupsenable"), {m_name}).has_value(); }
    // The queue refuses new jobs.
    bool reject() const { return cupsTool(QStringLiteral("cupsreject"), {m_name}).has_value(); }
    bool accept() const { return cupsTool(QStringLiteral("cupsaccept"), {m_name}).has_value(); }

    // What the last job wrote, and parts of it.
    QByteArray output() const
    {
        QFile file(m_output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool printed() const { return QFile::exists(m_output) && !output().isEmpty(); }
    void clearOutput() const { QFile::remove(m_output); }
    // The "%%Pages:" count of the PostScript written; -1 without one.
    int pages() const
    {
        const QRegularExpression pagesLine(QStringLiteral("^%%Pages: (\\d+)"), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = pagesLine.match(QString::fromLatin1(output()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // The paper the job was printed on, by the queue's name for it ("A4", "JISB4", "A3", ...); empty without.
    QString paper() const
    {
        const QRegularExpression feature(QStringLiteral("^%%BeginFeature: \\*PageSize (\\S+)"),
                                         QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = feature.match(QString::fromLatin1(output()));
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // The first page the last job wrote, in points: its paper (the MediaBox), and where the first image on it
    // lies (its bounding box) and whether it stands upright, by the matrices ("a b c d e f cm") in force where it
    // is drawn (BI or Do). Empty sizes when there is none.
    struct PrintedPage
    {
        QSizeF paper;
        QRectF image;
        bool upright = false;
    };
    PrintedPage firstPage() const
    {
        PrintedPage page;
        const QString text = QString::fromLatin1(output());
        const QRegularExpressionMatch box =
            QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]")).match(text);
        if (!box.hasMatch())
            return page;
        page.paper = QSizeF(box.captured(1).toDouble(), box.captured(2).toDouble());
        const QString number = QStringLiteral("([-\\d.]+) ");
        const QRegularExpression step(QStringLiteral("(?:^|\\s)(?:") + number.repeated(6) +
                                      QStringLiteral("cm|(BI|/\\w+ Do)(?=\\s))"));
        QTransform ctm;
        const qsizetype contents = text.indexOf(QStringLiteral("stream"), box.capturedEnd());
        for (QRegularExpressionMatchIterator it = step.globalMatch(text, contents); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!m.captured(7).isEmpty()) {
                page.image = ctm.mapRect(QRectF(0, 0, 1, 1));
                page.upright = ctm.m12() == 0 && ctm.m21() == 0 && ctm.m11() > 0 && ctm.m22() > 0;
                break;
            }
            ctm = QTransform(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                             m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble()) *
                  ctm;
        }
        return page;
    }

private:
    QString m_name;
    QString m_output;
    bool m_made = false;
};

// Makes a queue the process's default printer for the life of the object; without a queue, no default.
class ScopedDefaultPrinter
{
public:
    explicit ScopedDefaultPrinter(const QString& name)
    {
        for (const char* var : {"LPDEST", "PRINTER"}) {
            m_saved.emplace_back(var, qEnvironmentVariableIsSet(var) ? std::optional(qgetenv(var)) : std::nullopt);
            qunsetenv(var);
        }
        if (!name.isEmpty())
            qputenv("LPDEST", name.toLocal8Bit());
    }
    ~ScopedDefaultPrinter()
    {
        for (const auto& [var, value] : m_saved) {
            if (value)
                qputenv(var, *value);
            else
                qunsetenv(var);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace TesselaTest
