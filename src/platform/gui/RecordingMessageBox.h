#pragma once

#include "platform/MessageBox.h"

#include <QString>

namespace KestrelApp::Platform {

// For tests that run the real program: with TESSELA_MESSAGEBOX_LOG naming a file, every box is appended to
// that file as one line "caption<TAB>icon<TAB>buttons<TAB>text" (line breaks in the text written as "\n") and
// answered with its default button instead of being shown.
class RecordingMessageBox final : public MessageBox
{
public:
    explicit RecordingMessageBox(const QString& path) : m_path(path) {}
    MsgResult show(const MsgRequest& request) override;

    static constexpr const char* EnvironmentVariable = "TESSELA_MESSAGEBOX_LOG";
    static QString formatLine(const MsgRequest& request);

private:
    QString m_path;
};

} // namespace KestrelApp::Platform
