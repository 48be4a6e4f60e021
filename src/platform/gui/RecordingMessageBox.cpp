#include "platform/gui/RecordingMessageBox.h"

#include <QFile>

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

} // namespace

QString RecordingMessageBox::formatLine(const MsgRequest& request)
{
    QString text = request.text;
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return request.caption + QLatin1Char('\t') + QLatin1String(iconName(request.icon)) + QLatin1Char('\t') +
           QLatin1String(buttonsName(request.buttons)) + QLatin1Char('\t') + text + QLatin1Char('\n');
}

MsgResult RecordingMessageBox::show(const MsgRequest& request)
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(formatLine(request).toUtf8());
    return request.defaultButton == MsgResult::None ? firstButton(request.buttons) : request.defaultButton;
}

} // namespace KestrelApp::Platform
