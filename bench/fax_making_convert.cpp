// The conversion the fax making benchmark measures: makes the fax of a document into a folder as the send window
// does (fine resolution, text, the number of the benchmark), checks it has the pages expected, then removes it for
// the next run. It prints its own peak resident memory and that of the page drawing program it ran, in KiB, as
// "peak <own> <drawing>". Usage: bench_fax_making_convert <document> <folder> <pages>

#include "fax_making/FaxMaker.h"
#include "platform/OpenedFolder.h"

#include <QDateTime>
#include <QFileInfo>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <document> <folder> <pages>\n", argv[0]);
        return 2;
    }
    // PDF pages need no application object (a cover page would, for its fonts).
    QString error;
    const KestrelApp::Platform::OpenedFolder target =
        KestrelApp::Platform::OpenedFolder::open(QString::fromLocal8Bit(argv[2]), &error);
    KestrelApp::FaxMaking::Request request;
    request.documents.append({QString::fromLocal8Bit(argv[1]), false});
    const std::atomic_bool stop{false};
    const auto result = KestrelApp::FaxMaking::FaxMaker::make(request, target, QDateTime::currentDateTime(),
                                                              QStringLiteral("0312345678"), true, stop);
    if (!result.ok || result.pages != std::atoi(argv[3])) {
        std::fprintf(stderr, "%s\n", qPrintable(result.ok ? QStringLiteral("wrong page count") : result.error));
        return 1;
    }
    if (!target.removeFile(QFileInfo(result.path).fileName(), nullptr))
        return 1;
    rusage own{};
    rusage drawing{};
    getrusage(RUSAGE_SELF, &own);
    getrusage(RUSAGE_CHILDREN, &drawing);
    std::printf("peak %ld %ld\n", own.ru_maxrss, drawing.ru_maxrss);
    return 0;
}
