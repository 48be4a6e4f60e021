#pragma once

#include "platform/MessageBox.h"

#include <QMessageBox>

namespace KestrelApp::Platform {

// The message boxes of the desktop: a modal QMessageBox per request. Installed at start-up.
class QtMessageBox final : public MessageBox
{
public:
    MsgResult show(const MsgRequest& request) override;

    // The parts of a request as QMessageBox takes them, and its answer as the callers compare it.
    static QMessageBox::Icon iconFor(MsgIcon icon);
    static QMessageBox::StandardButtons buttonsFor(MsgButtons buttons);
    static QMessageBox::StandardButton buttonFor(MsgResult result);
    static MsgResult resultFor(QMessageBox::StandardButton button);
    // The window a request's box belongs to: the owner's own window, or null without a widget as owner.
    static QWidget* ownerWindow(const MsgRequest& request);
};

} // namespace KestrelApp::Platform
