#include "platform/OnDemandFaxPrinter.h"

#include "platform/ProgramModule.h"

#include <QtGlobal>

namespace KestrelApp::Platform {

OnDemandFaxPrinter::OnDemandFaxPrinter() = default;

OnDemandFaxPrinter::~OnDemandFaxPrinter() = default;

FaxPrintCom& OnDemandFaxPrinter::component()
{
    if (!m_tried) {
        m_tried = true;
        QString error;
        m_component = ProgramModule::create<FaxPrintCom>(QLatin1String(Library), Factory, error);
        if (!m_component)
            qWarning("the print component could not be loaded: %s", qPrintable(error));
    }
    return m_component ? *m_component : FaxPrintCom::none();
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
    return m_component ? m_component->lastError() : FaxPrintCom::none().lastError();
}

} // namespace KestrelApp::Platform
