/*
 * Hands out the installed fax print component, or else a built-in one that names no printer, fails
 * every run and gives a fixed reason.
 */
#include "platform/FaxPrintCom.h"

namespace KestrelApp::Platform {

namespace {
class NoPrinter final : public FaxPrintCom
{
public:
    QString defaultPrinterName() override { return {}; }
    bool FaxPrintRun(const QString&, const QString&) override { return false; }
    QString lastError() const override { return QStringLiteral("通常使うプリンタを設定して下さい。"); }
};
NoPrinter& noPrinter()
{
    static NoPrinter component;
    return component;
}
FaxPrintCom* g_installed = nullptr;
} // namespace

FaxPrintCom& FaxPrintCom::current()
{
    return g_installed ? *g_installed : noPrinter();
}

FaxPrintCom& FaxPrintCom::none()
{
    // Bypasses g_installed, so the result is the same whatever has been installed.
    return noPrinter();
}

void FaxPrintCom::install(FaxPrintCom* component)
{
    g_installed = component;
}

} // namespace KestrelApp::Platform
