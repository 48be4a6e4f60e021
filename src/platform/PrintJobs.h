#pragma once

#include "platform/OpenedFolder.h"

#include <QList>
#include <QString>

namespace KestrelApp::Platform {

// The jobs of the fax printer ("Tessela FAX") kept for their user: PDF files in a folder of the user's alone,
// <home>/.local/share/tessela/print-jobs, each named by the time it was printed and its job number so that a listing
// in name order is the order of printing, beside a small file with the job's title. The printer's backend, running
// as the user who printed, leaves them there; the user's Tessela takes them into its send window.
namespace PrintJobs {

// The longest title kept: a print dialog's document name, not a document.
inline constexpr qint64 MaxTitleBytes = 1024;

// The folder, made (mode 0700) when missing; every folder on the way belongs to this user and none is a link.
OpenedFolder openFolder(const QString& home, QString* error);

// "<yyyyMMddHHmmss>-<job, 8 digits>": the name of a job's files without the ending.
QString jobName(qint64 printedMsecs, int job);

// The title as a part of a file name the send window shows: no folder separators or control characters, not
// hidden, at most 60 characters; empty when nothing of it is left.
QString titleForName(const QString& title);

struct Job
{
    // The PDF file, moved where the send window can have it.
    QString path;
    QString title;
};

// Moves the jobs waiting in the folder, oldest first, with their titles into the folder "offered" inside it, where
// they stay while the send window has them, and gives their paths and titles. Jobs that cannot be moved stay for
// the next time.
QList<Job> take(const OpenedFolder& folder);

// A job leaves only when the user has sent or discarded it: these offered jobs (paths take gave) go.
void letGo(const OpenedFolder& folder, const QStringList& paths);

// What an earlier run offered and the user neither sent nor discarded waits again, in its place in the order.
void restoreOffered(const OpenedFolder& folder);

} // namespace PrintJobs

} // namespace KestrelApp::Platform
