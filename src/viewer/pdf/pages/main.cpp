// tessela-viewer-pdf-pages: draws the pages of one PDF fax for the viewer, which runs it beside its libraries. The PDF
// library cannot be interrupted while it draws a page, and a small hostile file can keep it drawing for minutes or
// ask it for gigabytes; in a process of its own, the viewer ends it when a page is not ready in time, and its limits
// bound what it may take.
//
// The PDF is the open file on descriptor 3 (the viewer's own, never reopened by name). The program answers on its
// standard output, first "count <pages>\n" or "error <reason>\n"; then, for each line "page <index>\n" on its
// standard input, "page <width> <height> <xdpi> <ydpi> <form>\n" followed by the page's rows, or "error <reason>\n":
// the form is "mono" (one bit a dot, each row padded to whole bytes, bit 0 for ink, the leftmost dot in the high
// bit), "grey" (a byte a dot) or "rgb" (three). It ends at the end of its input.
//
// Started with "--fax text" or "--fax photo", it draws the pages of a document to be faxed instead: each line
// "page <index> <ydpi>" is answered with the fax page made black and white at 204 x <ydpi> dots an inch (text cut
// sharp, photos dithered), always in the "mono" form, 1728 dots wide.

#include "fax_making/FaxMakingRequest.h"
#include "viewer/pdf/pages/FaxPdfDrawer.h"
#include "viewer/pdf/pages/PdfFaxReader.h"

#include <QCoreApplication>
#include <QFile>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Far beyond what any page within the page budget needs (a 5 m page in colour while it is drawn), and far below
// what would hurt the desktop.
constexpr rlim_t MemoryLimit = 1536ull * 1024 * 1024;

bool put(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

bool answerError(const QString& reason)
{
    QByteArray line = reason.toUtf8();
    line.replace('\n', ' ');
    return put("error " + line + '\n') && std::fflush(stdout) == 0;
}

// The page as the "mono", "grey" or "rgb" form says, its header line first.
bool answerPage(const QImage& image, double xDpi, double yDpi)
{
    const bool mono = image.format() == QImage::Format_Mono;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const qsizetype rowBytes = mono ? (image.width() + 7) / 8 : qsizetype(image.width()) * (grey ? 1 : 3);
    const QByteArray form = mono ? "mono" : grey ? "grey" : "rgb";
    bool ok = put("page " + QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + ' ' +
                  QByteArray::number(xDpi, 'g', 10) + ' ' + QByteArray::number(yDpi, 'g', 10) + ' ' + form + '\n');
    for (int y = 0; y < image.height() && ok; ++y)
        ok = put(QByteArray::fromRawData(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes));
    return ok && std::fflush(stdout) == 0;
}

// Says the page count, then answers each request line until the input ends: 0 then, 1 when an answer could not be
// written.
int serve(int pageCount, const std::function<bool(const char* request)>& answer)
{
    if (!put("count " + QByteArray::number(pageCount) + '\n') || std::fflush(stdout) != 0)
        return 1;
    std::string request;
    while (std::getline(std::cin, request)) {
        if (!answer(request.c_str()))
            return 1;
    }
    return 0;
}

// The pages of a document to be faxed.
int drawFaxPages(QFile& file, bool photo)
{
    QString reason;
    const std::unique_ptr<KestrelApp::FaxMaking::FaxPdfDrawer> pages =
        KestrelApp::FaxMaking::FaxPdfDrawer::open(&file, photo, reason);
    if (!pages) {
        answerError(reason);
        return 0;
    }
    return serve(pages->pageCount(), [&](const char* request) {
        int index = -1;
        double yDpi = 0;
        if (std::sscanf(request, "page %d %lf", &index, &yDpi) != 2) {
            answerError(QStringLiteral("分からない依頼です"));
            return true;
        }
        const QImage page = pages->faxPage(index, yDpi);
        if (page.isNull()) {
            answerError(pages->errorString());
            return true;
        }
        return answerPage(page, KestrelApp::FaxMaking::XDpi, yDpi);
    });
}

// The pages of a PDF fax, for the viewer.
int drawFax(QFile& file)
{
    KestrelApp::Viewer::PdfFaxReader reader;
    QString error;
    const std::unique_ptr<KestrelApp::Viewer::FaxPageSource> pages = reader.open(&file, error);
    if (!pages) {
        answerError(error);
        return 0;
    }
    return serve(pages->pageCount(), [&](const char* request) {
        int index = -1;
        if (std::sscanf(request, "page %d", &index) != 1) {
            answerError(QStringLiteral("分からない依頼です"));
            return true;
        }
        KestrelApp::Platform::FaxPage page;
        if (!pages->readPage(index, page)) {
            answerError(pages->errorString());
            return true;
        }
        return answerPage(page.image, page.xDpi, page.yDpi);
    });
}

} // namespace

// AddressSanitizer reserves terabytes of address space for its shadow at start: under a limit on the address space
// a sanitizer build could not draw a page at all. Such a build is for finding faults, not for users.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LimitAddressSpace = false;
#else
constexpr bool LimitAddressSpace = true;
#endif
#else
constexpr bool LimitAddressSpace = true;
#endif

int main(int argc, char** argv)
{
    if (LimitAddressSpace) {
        const rlimit memory{MemoryLimit, MemoryLimit};
        setrlimit(RLIMIT_AS, &memory);
    }
    // A viewer that ended (or crashed) while a page is drawn closes this end of the pipe: the drawing stops with it,
    // instead of running on for minutes.
    std::thread([] {
        for (;;) {
            pollfd input{0, 0, 0};
            if (poll(&input, 1, -1) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)))
                _exit(0);
        }
    }).detach();
    QCoreApplication app(argc, argv);

    QFile file;
    if (!file.open(3, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        answerError(QStringLiteral("ファイルを読めません"));
        return 1;
    }
    const QString mode = argc == 3 && std::strcmp(argv[1], "--fax") == 0 ? QString::fromLatin1(argv[2]) : QString();
    if (mode == QLatin1String("text") || mode == QLatin1String("photo"))
        return drawFaxPages(file, mode == QLatin1String("photo"));
    return drawFax(file);
}
