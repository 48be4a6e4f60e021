/*
 * Passes each print call on to a component fetched through m_component, with FaxPrintCom::none()
 * or empty results standing in when there is none.
 */
#include "platform/OnDemandFaxPrinter.h"

namespace KestrelApp::Platform {

OnDemandFaxPrinter::OnDemandFaxPrinter() = default;

OnDemandFaxPrinter::~OnDemandFaxPrinter() = default;

FaxPrintCom& OnDemandFaxPrinter::component()
{
    FaxPrintCom* loaded = m_component.get();
    return loaded ? *loaded : FaxPrintCom::none();
}

QString OnDemandFaxPrinter::defaultPrinterName()
{
    return component().defaultPrinterName();
}

bool OnDemandFaxPrinter::FaxPrintRun(const QString& folder, const QString& paperSize)
{
    return component().FaxPrintRun(folder, paperSize);
}

QString OnDemandFaxPrinter::lastError() const
{
    // The const getters ask loaded() rather than get(), so reading the last error or the
    // unreadable pages does not itself ask for the library to be loaded.
    const FaxPrintCom* loaded = m_component.loaded();
    return loaded ? loaded->lastError() : FaxPrintCom::none().lastError();
}

QString OnDemandFaxPrinter::unreadablePages() const
{
    const FaxPrintCom* loaded = m_component.loaded();
    return loaded ? loaded->unreadablePages() : QString();
}

QStringList OnDemandFaxPrinter::unreadableFiles() const
{
    const FaxPrintCom* loaded = m_component.loaded();
    return loaded ? loaded->unreadableFiles() : QStringList();
}

} // namespace KestrelApp::Platform
