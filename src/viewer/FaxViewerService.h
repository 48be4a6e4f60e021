#pragma once

#include "platform/FaxViewerCom.h"

namespace KestrelApp::Viewer {

// The viewer as the program loads it: every show() is a new window of its own, with its own entry in the task bar.
class FaxViewerService final : public Platform::FaxViewerCom
{
public:
    bool canShow(const QString& path) override;
    bool show(const QString& path, const Platform::FaxViewerHost& host) override;
};

} // namespace KestrelApp::Viewer
