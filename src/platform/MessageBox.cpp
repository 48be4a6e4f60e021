/*
 * Routes message boxes to the installed service, or to a fallback that logs the text and answers
 * at once. Both ask overloads pack their arguments into a MsgRequest for the current service and
 * differ only in whether an owner is set.
 */
#include "platform/MessageBox.h"

#include <QDebug>

namespace KestrelApp::Platform {

namespace {
// Without a desktop nobody can answer: the box is reported on standard error and its default taken.
class UnattendedMessageBox final : public MessageBox
{
public:
    MsgResult show(const MsgRequest& request) override
    {
        qWarning().noquote() << "[" + request.caption + "]" << request.text;
        // A YesNo request without a default is answered Yes, its first button; an explicit default
        // is returned as given.
        return request.defaultButton == MsgResult::None ? firstButton(request.buttons) : request.defaultButton;
    }
};

UnattendedMessageBox& fallback()
{
    static UnattendedMessageBox box;
    return box;
}
MessageBox* g_installed = nullptr;
} // namespace

MsgResult firstButton(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return MsgResult::Yes;
    case MsgButtons::RetryCancel:
        return MsgResult::Retry;
    }
    // Reached only by a value outside the enumeration, since each named button set returns above.
    // A new set needs its own case, or unattended boxes will answer None.
    return MsgResult::None;
}

MessageBox& MessageBox::current()
{
    return g_installed ? *g_installed : fallback();
}

void MessageBox::install(MessageBox* box)
{
    g_installed = box;
}

MsgResult MessageBox::ask(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons,
                          MsgResult defaultButton)
{
    return current().show(MsgRequest{text, caption, icon, buttons, defaultButton, nullptr});
}

MsgResult MessageBox::ask(QObject* owner, const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons,
                          MsgResult defaultButton)
{
    return current().show(MsgRequest{text, caption, icon, buttons, defaultButton, owner});
}

} // namespace KestrelApp::Platform
