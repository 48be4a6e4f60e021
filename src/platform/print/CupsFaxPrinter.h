#pragma once

#include "platform/FaxPrintCom.h"

namespace KestrelApp::Platform {

class CupsJobWatch;

// The fax print component on this desktop: the pages are drawn with Qt's printing into one PDF document (each
// page on its own paper) and handed to the CUPS scheduler on the default printer, as one job for each run of
// sheets on one paper (the scheduler feeds one paper per job). The job counts as
// printed only when the scheduler reports it completed; a job it holds, stops, cancels or aborts, a queue that
// refuses jobs or stands stopped, or a job still unfinished after JobTimeLimitMs is a failure, and the job is
// cancelled so that it cannot print later beside the next attempt. A scheduler that keeps no job history tells
// a job's end through the queue's events (CupsJobWatch); a job it accepted and then no longer lists, with no end
// reported, counts as printed (and is logged): counted failed, it would print again at every attempt.
// The pages are drawn on a thread of their own while the window's events go on.
class CupsFaxPrinter final : public FaxPrintCom
{
public:
    QString defaultPrinterName() override;
    bool FaxPrintRun(const QString& folder, const QString& paperSize) override;
    QString lastError() const override { return m_error; }
    QString unreadablePages() const override { return m_unreadable; }
    QStringList unreadableFiles() const override { return m_unreadableFiles; }

    // The number at the scheduler of the last job of the last FaxPrintRun that reached it; 0 before.
    int lastJobId() const { return m_jobId; }

    static constexpr int JobTimeLimitMs = 10 * 60 * 1000;
    static constexpr int PollIntervalMs = 100;

private:
    bool fail(const QString& error);
    bool waitForJob(const QString& printer, CupsJobWatch& watch);

    QString m_error;
    QString m_unreadable;
    QStringList m_unreadableFiles;
    int m_jobId = 0;
};

} // namespace KestrelApp::Platform
