/*
 * Passes each print call on to a component loaded on first use, or to FaxPrintCom::none() when
 * there is none to load.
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
    // Asks loaded() and not get(), so reading the error does not itself load the library.
    const FaxPrintCom* loaded = m_component.loaded();
    return loaded ? loaded->lastError() : FaxPrintCom::none().lastError();
}

} // namespace KestrelApp::Platform
