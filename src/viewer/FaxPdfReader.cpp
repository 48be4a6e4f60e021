#include "viewer/FaxPdfReader.h"

#include "platform/ProgramModule.h"

#include <QFile>

#include <mutex>

namespace KestrelApp::Viewer::FaxPdfReader {

namespace {

const char* g_library = Library;

} // namespace

FaxPdfReaderCom* get()
{
    // Documents are opened off the window's thread, perhaps two at once.
    static std::mutex loading;
    const std::lock_guard<std::mutex> lock(loading);
    static Platform::ProgramModule::OnDemand<FaxPdfReaderCom> reader{g_library, Factory, "the PDF reader"};
    return reader.get();
}

bool looksLikePdf(const QString& path)
{
    QFile file(path);
    // The header may follow a few bytes of anything; readers look for it in the first kilobyte.
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-");
}

void useLibrary(const char* name)
{
    g_library = name;
}

} // namespace KestrelApp::Viewer::FaxPdfReader
