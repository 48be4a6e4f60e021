#pragma once

#include "platform/FaxPrintCom.h"

#include "platform/ProgramModule.h"

namespace KestrelApp::Platform {

// The program's print component, loaded from its library (Qt's printing and the CUPS client) the first time a
// printer is asked for. Without the library there is no printer, and the reason is logged once.
class OnDemandFaxPrinter final : public FaxPrintCom
{
public:
    OnDemandFaxPrinter();
    ~OnDemandFaxPrinter() override;

    QString defaultPrinterName() override;
    bool FaxPrintRun(const QString& folder, const QString& paperSize) override;
    QString lastError() const override;
    QString unreadablePages() const override;
    QStringList unreadableFiles() const override;

    // The library's name and its factory.
    static constexpr const char* Library = "tessela_print";
    static constexpr const char* Factory = "tessela_new_fax_printer";

private:
    // The loaded component, or the one without a printer when it cannot be loaded.
    FaxPrintCom& component();

    ProgramModule::OnDemand<FaxPrintCom> m_component{Library, Factory, "the print component"};
};

} // namespace KestrelApp::Platform
