#pragma once

#include <QString>

class QObject;

namespace KestrelApp::Platform {

enum class MsgIcon { None, Information, Warning, Question, Error };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
// The numbers are the Windows dialog results the callers compare with.
enum class MsgResult : int { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MsgRequest
{
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    // None means the first button.
    MsgResult defaultButton = MsgResult::None;
    // The window the box belongs to: centred over it, kept above it and modal to it. Null: no owner.
    QObject* owner = nullptr;
};

// Every modal message box of the program goes through the current service: the GUI installs one built on
// QMessageBox, tests install one that answers from a script and records what was shown.
class MessageBox
{
public:
    virtual ~MessageBox() = default;
    virtual MsgResult show(const MsgRequest& request) = 0;

    static MessageBox& current();
    // Not owned; nullptr goes back to the fallback, which shows nothing and answers the default button.
    static void install(MessageBox* box);

    // Convenience for callers.
    static MsgResult ask(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons,
                         MsgResult defaultButton = MsgResult::None);
    // The same for a box that belongs to a window.
    static MsgResult ask(QObject* owner, const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons,
                         MsgResult defaultButton = MsgResult::None);
};

// The button a box answers when nobody can press one.
MsgResult firstButton(MsgButtons buttons);

} // namespace KestrelApp::Platform
