#pragma once

#include "platform/FaxMakingCom.h"
#include "platform/ProgramModule.h"

namespace KestrelApp::Platform {

// The send window, loaded from its library (the window, the converter, the PDF library) the first time the user
// makes a fax, so a run that never makes one never loads it. Without the library no window is shown, and the
// reason is logged once.
class OnDemandFaxMaking final : public FaxMakingCom
{
public:
    bool showSendWindow(const FaxMakingHost& host, const QStringList& files, bool kept) override;
    bool showPhoneBook(const FaxMakingHost& host, const FaxContact& add) override;
    void offerSubject(const QString& subject) override;
    void queueFax(const FaxMakingHost& host, const FaxOrder& order,
                  const std::function<void(const FaxOrderResult&)>& done) override;
    void closeAll() override;

    // Loaded already; null before.
    FaxMakingCom* loaded() const { return m_making.loaded(); }

    static OnDemandFaxMaking& instance();

    static constexpr const char* Library = "tessela_fax_making";
    static constexpr const char* Factory = "tessela_new_fax_making";

private:
    ProgramModule::OnDemand<FaxMakingCom> m_making{Library, Factory, "the fax making window"};
};

} // namespace KestrelApp::Platform
