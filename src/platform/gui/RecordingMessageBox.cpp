/*
 * Answers message requests without showing anything, and logs each one to a file. show() appends
 * the line built by formatLine(), then picks the answer: the preferred button if the box has it,
 * otherwise the request's default, otherwise the first button. answerNamed() turns a text into
 * such a preference.
 */
#include "platform/gui/RecordingMessageBox.h"

#include <QFile>

#include <utility>

namespace KestrelApp::Platform {

namespace {

const char* iconName(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return "none";
    case MsgIcon::Information:
        return "information";
    case MsgIcon::Warning:
        return "warning";
    case MsgIcon::Question:
        return "question";
    case MsgIcon::Error:
        return "error";
    }
    return "none";
}

const char* buttonsName(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return "ok";
    case MsgButtons::OkCancel:
        return "okcancel";
    case MsgButtons::YesNo:
        return "yesno";
    case MsgButtons::YesNoCancel:
        return "yesnocancel";
    case MsgButtons::RetryCancel:
        return "retrycancel";
    }
    return "ok";
}

// Keeps show() from returning an answer the box has no button for: with No preferred, a YesNo box
// answers No, but an OkCancel box falls back to its default.
bool offers(MsgButtons buttons, MsgResult answer)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return answer == MsgResult::Ok;
    case MsgButtons::OkCancel:
        return answer == MsgResult::Ok || answer == MsgResult::Cancel;
    case MsgButtons::YesNo:
        return answer == MsgResult::Yes || answer == MsgResult::No;
    case MsgButtons::YesNoCancel:
        return answer == MsgResult::Yes || answer == MsgResult::No || answer == MsgResult::Cancel;
    case MsgButtons::RetryCancel:
        return answer == MsgResult::Retry || answer == MsgResult::Cancel;
    }
    return false;
}

} // namespace

// A warning with YesNo buttons, caption A and the text x, line break, y becomes A, warning, yesno
// and x\ny, separated by tabs.
QString RecordingMessageBox::formatLine(const MsgRequest& request)
{
    QString text = request.text;
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return request.caption + QLatin1Char('\t') + QLatin1String(iconName(request.icon)) + QLatin1Char('\t') +
           QLatin1String(buttonsName(request.buttons)) + QLatin1Char('\t') + text + QLatin1Char('\n');
}

MsgResult RecordingMessageBox::show(const MsgRequest& request)
{
    // Opened anew for each box and closed when show() returns, so the line is out of the program's
    // buffers by then. If the file cannot be opened, the line is dropped and the box is still
    // answered.
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(formatLine(request).toUtf8());
    if (m_preferred != MsgResult::None && offers(request.buttons, m_preferred))
        return m_preferred;
    return request.defaultButton == MsgResult::None ? firstButton(request.buttons) : request.defaultButton;
}

MsgResult RecordingMessageBox::answerNamed(const QString& name)
{
    static const std::pair<const char*, MsgResult> names[] = {{"yes", MsgResult::Yes},
                                                              {"no", MsgResult::No},
                                                              {"ok", MsgResult::Ok},
                                                              {"cancel", MsgResult::Cancel},
                                                              {"retry", MsgResult::Retry}};
    for (const auto& [text, answer] : names) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return answer;
    }
    // Only the whole word matches, in any case: YES is Yes, but a trailing space gives None, which
    // show() takes as no preference.
    return MsgResult::None;
}

} // namespace KestrelApp::Platform
