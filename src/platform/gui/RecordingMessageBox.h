#pragma once

#include "platform/MessageBox.h"

#include <QString>

namespace KestrelApp::Platform {

// For tests that run the real program: with TESSELA_MESSAGEBOX_LOG naming a file, every box is appended to
// that file as one line "caption<TAB>icon<TAB>buttons<TAB>text" (line breaks in the text written as "\n") and
// answered with its default button instead of being shown. TESSELA_MESSAGEBOX_PREFER ("yes", "no", "ok", "cancel"
// or "retry") names a button taken instead wherever a box offers it, for runs whose user answers one way
// throughout (a long run keeping its waiting faxes answers "no").
class RecordingMessageBox final : public MessageBox
{
public:
    explicit RecordingMessageBox(const QString& path, MsgResult preferred = MsgResult::None)
        : m_path(path), m_preferred(preferred)
    {
    }
    MsgResult show(const MsgRequest& request) override;

    static constexpr const char* EnvironmentVariable = "TESSELA_MESSAGEBOX_LOG";
    static constexpr const char* PreferVariable = "TESSELA_MESSAGEBOX_PREFER";
    static QString formatLine(const MsgRequest& request);
    // The button a name stands for; None for any other text.
    static MsgResult answerNamed(const QString& name);

private:
    QString m_path;
    MsgResult m_preferred;
};

} // namespace KestrelApp::Platform
