// The send window's converter on one document of any kind, as the user may pick any file: its pages counted and
// checked, then made into a waiting fax (each page read and drawn, at most the converter's page budget, turned and
// fitted to the fax line, made black and white and coded in G4). The document is named without a suffix, so what it
// is read as comes from its contents alone. Whether it is sent as text or as a photo and at which resolution comes
// from the input's length, so that each of the four ways is reached from every seed.
//
// Properties: a document that counts fails with nothing made or makes exactly its pages; a failure says why and
// leaves nothing in the waiting folder; a fax made is a TIFF of that many pages, each on the fax line.

#include "FuzzSupport.h"

#include "fax_making/FaxMaker.h"
#include "fax_making/FaxMakingRequest.h"
#include "platform/OpenedFolder.h"
#include "platform/print/FaxPageLimits.h"
#include "platform/print/FaxTiffReader.h"

#include <QDateTime>
#include <QDir>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace KestrelApp;
using TesselaFuzz::check;

namespace {

// The converter's budget as the user is told it: a print job's pages, and no page longer than A3 paper.
constexpr int MaxPages = Platform::FaxPageLimits::MaxJobPages;
constexpr double MaxLengthInches = 420.0 / 25.4;

const Platform::OpenedFolder& waitingFolder()
{
    static const Platform::OpenedFolder folder = [] {
        const QString path = TesselaFuzz::scratchDir() + QStringLiteral("/waiting");
        QString error;
        Platform::OpenedFolder opened = Platform::OpenedFolder::makePath(path, &error);
        if (!opened.isOpen()) {
            std::fprintf(stderr, "fuzz: no waiting folder: %s\n", qPrintable(error));
            std::abort();
        }
        return opened;
    }();
    return folder;
}

// Every entry of the waiting folder, hidden ones too.
QStringList entries()
{
    return QDir(waitingFolder().path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FaxMaking::Request request;
    request.documents.append({TesselaFuzz::writeInput(QStringLiteral("document"), data, size), (size & 1) != 0});
    request.fine = (size & 2) == 0;

    QString countError;
    const int counted = FaxMaking::FaxMaker::countPages(request, countError);
    check(counted > 0 ? countError.isEmpty() : !countError.isEmpty(), "a document that does not count says why");
    check(counted <= MaxPages, "no more pages than a fax may have");

    const Platform::OpenedFolder& folder = waitingFolder();
    const std::atomic_bool stop{false};
    int lastDone = 0;
    bool steady = true;
    const FaxMaking::FaxMaker::Result result =
        FaxMaking::FaxMaker::make(request, folder, QDateTime(QDate(2027, 1, 3), QTime(12, 0)),
                                  QStringLiteral("0312345678"), false, stop, [&](int done, int total) {
                                      steady = steady && done == lastDone + 1 && total == counted;
                                      lastDone = done;
                                  });
    check(steady, "progress counts the pages one by one up to the count");
    check(!result.stopped, "not stopped");
    if (!result.ok) {
        check(!result.error.isEmpty(), "a fax not made says why");
        check(entries().isEmpty(), "nothing is left behind by a fax not made");
        return 0;
    }
    check(counted > 0 && result.pages == counted && lastDone == counted, "a fax made has the pages counted");
    const QString name =
        FaxMaking::FaxMaker::waitingName(QDateTime(QDate(2027, 1, 3), QTime(12, 0)), QStringLiteral("0312345678"));
    check(entries() == QStringList{name}, "a fax made is the one file of the waiting folder");

    Platform::FaxTiffReader reader(result.path);
    check(reader.isOpen() && reader.pageCount() == counted, "the fax made reads with its pages");
    for (const int index : {0, counted - 1}) {
        Platform::FaxPage page;
        check(reader.readPage(index, page), "a page made reads");
        check(page.image.width() == FaxMaking::PageWidth && page.image.height() > 0 &&
                  page.heightInches() <= MaxLengthInches + 0.05 &&
                  std::abs(page.yDpi - FaxMaking::yDpi(request.fine)) < 0.5,
              "a page made is on the fax line, no longer than the longest paper, at the resolution asked for");
    }
    QString error;
    check(folder.removeFile(name, &error), "the fax made is removed");
    return 0;
}
