#include "platform/OnDemandFaxViewer.h"

namespace KestrelApp::Platform {

OnDemandFaxViewer::OnDemandFaxViewer() = default;

OnDemandFaxViewer::~OnDemandFaxViewer() = default;

bool OnDemandFaxViewer::canShow(const QString& path)
{
    FaxViewerCom* viewer = m_viewer.get();
    return viewer && viewer->canShow(path);
}

bool OnDemandFaxViewer::show(const QString& path, const FaxViewerHost& host)
{
    FaxViewerCom* viewer = m_viewer.get();
    return viewer && viewer->show(path, host);
}

OnDemandFaxViewer& OnDemandFaxViewer::instance()
{
    // Never destroyed: the viewer's windows may outlive the program's other objects at the end of the run.
    static OnDemandFaxViewer* const viewer = new OnDemandFaxViewer;
    return *viewer;
}

} // namespace KestrelApp::Platform
