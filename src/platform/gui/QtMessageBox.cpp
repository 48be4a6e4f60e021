/*
 * Shows a message request as a QMessageBox and blocks until it is answered. show() turns the
 * request's icon, buttons and default into Qt's values through the static mappings, and turns the
 * clicked button back into a MsgResult. The mappings keep no state, so they can be called without
 * a box.
 */
#include "platform/gui/QtMessageBox.h"

#include <QApplication>
#include <QPushButton>

namespace KestrelApp::Platform {

QMessageBox::Icon QtMessageBox::iconFor(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons QtMessageBox::buttonsFor(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// The reverse of resultFor(). None becomes NoButton, which stands for no button of a box.
QMessageBox::StandardButton QtMessageBox::buttonFor(MsgResult result)
{
    switch (result) {
    case MsgResult::Ok:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Abort:
        return QMessageBox::Abort;
    case MsgResult::Retry:
        return QMessageBox::Retry;
    case MsgResult::Ignore:
        return QMessageBox::Ignore;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    case MsgResult::None:
        break;
    }
    return QMessageBox::NoButton;
}

// A button without a counterpart here, NoButton included, comes back as None.
MsgResult QtMessageBox::resultFor(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    case QMessageBox::Abort:
        return MsgResult::Abort;
    case QMessageBox::Retry:
        return MsgResult::Retry;
    case QMessageBox::Ignore:
        return MsgResult::Ignore;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    default:
        return MsgResult::None;
    }
}

QWidget* QtMessageBox::ownerWindow(const MsgRequest& request)
{
    // The cast gives null for a null owner as well as for an object that is not a widget; window()
    // then climbs from a nested control to its top-level window.
    auto* widget = qobject_cast<QWidget*>(request.owner);
    return widget ? widget->window() : nullptr;
}

MsgResult QtMessageBox::show(const MsgRequest& request)
{
    // A box with an owner is its window's child: centred over it, kept above it and modal to it.
    QWidget* owner = ownerWindow(request);
    QMessageBox box(iconFor(request.icon), request.caption, request.text, buttonsFor(request.buttons), owner);
    // Wider than the owner: input to the program's other windows is blocked too while the box is
    // open.
    box.setWindowModality(Qt::ApplicationModal);
    // Texts come from the service and from files too: never read as markup, never a link to follow.
    box.setTextFormat(Qt::PlainText);
    const MsgResult wanted =
        request.defaultButton == MsgResult::None ? firstButton(request.buttons) : request.defaultButton;
    // button() gives null when the box does not offer the wanted button, for example Yes on an
    // OkCancel box; the choice of default is then left to Qt.
    if (QAbstractButton* button = box.button(buttonFor(wanted)))
        box.setDefaultButton(qobject_cast<QPushButton*>(button));
    // A Yes/No question has no Cancel: closing it answers No.
    if (request.buttons == MsgButtons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    // Runs a nested event loop, so timers and socket notifiers still fire, and their handlers can
    // run, before this call returns.
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    return resultFor(clicked);
}

} // namespace KestrelApp::Platform
