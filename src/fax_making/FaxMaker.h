#pragma once

#include "fax_making/FaxMakingRequest.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

namespace KestrelApp::Platform {
class OpenedFolder;
} // namespace KestrelApp::Platform

namespace KestrelApp::FaxMaking {

// Makes one outgoing fax: every document checked first (a file that cannot be read, a locked or damaged PDF, too
// many pages, an image beyond the budget fail the whole fax before anything is written), then each page drawn,
// made black and white and coded as it comes, into a new file of the folder under a hidden name that no listing
// of waiting faxes matches, which is given its name only once complete. Nothing is left behind on failure or when
// stopped. Runs on any thread but the window's.
class FaxMaker
{
public:
    struct Result
    {
        bool ok = false;
        bool stopped = false;
        // The file made (its full path) and its pages.
        QString path;
        int pages = 0;
        // For the user: what failed, naming the file.
        QString error;
    };

    // Pages made so far of the whole, for a progress bar.
    using Progress = std::function<void(int done, int total)>;

    // The waiting-fax name: "MLSF", the 14 digits of the time, "_", the number, ".tif".
    static QString waitingName(const QDateTime& time, const QString& number);

    // Counts and checks the documents; the first problem goes to `error`.
    static int countPages(const Request& request, QString& error);

    // Into `folder` as `name`; an existing file of that name is never replaced (the time moves on a second,
    // up to a minute, when `nextFree` is set, else it fails).
    static Result make(const Request& request, const Platform::OpenedFolder& folder, const QDateTime& time,
                       const QString& number, bool nextFree, const std::atomic_bool& stop,
                       const Progress& progress = {});
};

// A destination number as the waiting-fax name and the local name parser carry it: the digits alone, hyphens
// (and blanks) between them dropped. Empty with the reason in `error` when it is no telephone number.
QString faxNumber(const QString& typed, QString& error);

} // namespace KestrelApp::FaxMaking
