/*
 * Forwards fax making calls to the implementation held by m_making. Calls that must show a window
 * or make a fax use get(), which may load the library, while offerSubject and closeAll use
 * loaded() and so never cause a load.
 */
#include "platform/OnDemandFaxMaking.h"

namespace KestrelApp::Platform {

bool OnDemandFaxMaking::showSendWindow(const FaxMakingHost& host, const QStringList& files, bool kept)
{
    FaxMakingCom* making = m_making.get();
    return making && making->showSendWindow(host, files, kept);
}

bool OnDemandFaxMaking::showPhoneBook(const FaxMakingHost& host, const FaxContact& add)
{
    FaxMakingCom* making = m_making.get();
    return making && making->showPhoneBook(host, add);
}

void OnDemandFaxMaking::queueFax(const FaxMakingHost& host, const FaxOrder& order,
                                 const std::function<void(const FaxOrderResult&)>& done)
{
    if (FaxMakingCom* making = m_making.get()) {
        making->queueFax(host, order, done);
        return;
    }
    // The caller still gets its answer through done, here before queueFax returns.
    FaxOrderResult failed;
    failed.error = QStringLiteral("FAX作成の部品を読み込めないため、FAXを作成できません。");
    done(failed);
}

// A subject offered before the library is loaded is dropped, not kept for a later window.
void OnDemandFaxMaking::offerSubject(const QString& subject)
{
    if (FaxMakingCom* making = m_making.loaded())
        making->offerSubject(subject);
}

void OnDemandFaxMaking::closeAll()
{
    // Nothing to close when nothing was ever loaded.
    if (FaxMakingCom* making = m_making.loaded())
        making->closeAll();
}

OnDemandFaxMaking& OnDemandFaxMaking::instance()
{
    // Never destroyed: the windows may outlive the program's other objects at the end of the run.
    static OnDemandFaxMaking* const making = new OnDemandFaxMaking;
    return *making;
}

} // namespace KestrelApp::Platform
