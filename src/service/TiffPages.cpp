/*
 * Opens a TIFF through libtiff and counts its pages. The constructor routes this document's errors
 * into its own text. The pointer it obtains, null on failure, then decides page count and closing.
 */
#include "service/TiffPages.h"

#include <QFile>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>

namespace KestrelApp {

struct TiffDocument::Handle
{
    TIFF* tiff = nullptr;
};

namespace {

// The library's messages go to the document's error text, not to standard error, and never to a global handler
// other parts of the program may rely on.
int collectError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    auto* error = static_cast<QString*>(userData);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    // Only the first message is kept; later ones are dropped.
    if (error->isEmpty())
        *error =
            (module ? QString::fromLocal8Bit(module) + QStringLiteral(": ") : QString()) + QString::fromLocal8Bit(text);
    // Non-zero tells libtiff the message is handled, so its global handlers stay uncalled.
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

TiffDocument::TiffDocument(const QString& path) : m_handle(std::make_unique<Handle>())
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, &m_error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    m_handle->tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options);
    // The opened document keeps its own copy of these settings.
    TIFFOpenOptionsFree(options);
    // When libtiff itself could not be loaded, no handler runs and the text is still empty.
    if (!m_handle->tiff && m_error.isEmpty())
        m_error = QStringLiteral("cannot open %1 as a TIFF image").arg(path);
}

TiffDocument::~TiffDocument()
{
    if (m_handle->tiff)
        TIFFClose(m_handle->tiff);
}

bool TiffDocument::isOpen() const
{
    return m_handle->tiff != nullptr;
}

int TiffDocument::pageCount() const
{
    return m_handle->tiff ? static_cast<int>(TIFFNumberOfDirectories(m_handle->tiff)) : 0;
}

} // namespace KestrelApp
