#pragma once

#include "platform/FaxViewerCom.h"

#include "platform/ProgramModule.h"

namespace KestrelApp::Platform {

// The fax viewer, loaded from its library (its windows, the PDF writer) the first time a fax is opened, so a start
// that never opens one never loads it. Without the library nothing is shown by it, and the reason is logged once.
class OnDemandFaxViewer final : public FaxViewerCom
{
public:
    OnDemandFaxViewer();
    ~OnDemandFaxViewer() override;

    bool canShow(const QString& path) override;
    bool show(const QString& path, const FaxViewerHost& host) override;

    // The viewer once loaded; null before.
    FaxViewerCom* loaded() const { return m_viewer.loaded(); }

    // The one of the process.
    static OnDemandFaxViewer& instance();

    // The library's name and its factory.
    static constexpr const char* Library = "tessela_viewer";
    static constexpr const char* Factory = "tessela_new_fax_viewer";

private:
    ProgramModule::OnDemand<FaxViewerCom> m_viewer{Library, Factory, "the fax viewer"};
};

} // namespace KestrelApp::Platform
