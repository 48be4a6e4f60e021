/*
 * Turns error numbers, adapter codes and ready texts into message boxes. Adapter codes go through
 * one switch and the warn helper, which hands back the pressed button as a number; system errors
 * are first translated by SystemErrorText and then shown like any other text. No state is kept
 * between calls.
 */
#include "foundation/SysMsgCls.h"

#include "platform/MessageBox.h"

#include <cerrno>
#include <cstring>

namespace KestrelApp {

using Platform::MessageBox;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

namespace {

const QString kProgramCaption = QStringLiteral("Tessela");
const QString kErrorCaption = QStringLiteral("Error");

const QString kModemConnection = QStringLiteral("モデム接続エラーが発生しました。");

int warn(const QString& text, MsgButtons buttons = MsgButtons::Ok)
{
    return static_cast<int>(MessageBox::ask(text, kProgramCaption, MsgIcon::Warning, buttons));
}

} // namespace

void SysMsgCls::LocalMsaage(const QString& text) const
{
    MessageBox::ask(text, kErrorCaption, MsgIcon::Information, MsgButtons::Ok);
}

QString SysMsgCls::SystemErrorText(int errorNumber)
{
    if (errorNumber == 0)
        return {};
    // strerror speaks the language of LC_MESSAGES, which the application object takes from the user's locale.
    char buffer[256] = {};
    // This is the GNU form of strerror_r: it returns the text and may leave the buffer unused, so
    // the returned pointer is read and not the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return text ? QString::fromLocal8Bit(text).trimmed() : QString();
}

void SysMsgCls::ShowMsaage() const
{
    // errno is read first, before another call can overwrite it; callers need to get here straight
    // after the failing call for the same reason.
    const QString text = SystemErrorText(errno);
    if (!text.isEmpty())
        LocalMsaage(text);
}

bool SysMsgCls::YesNoMsaage(const QString& text) const
{
    return MessageBox::ask(text, QStringLiteral("確認"), MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
}

int SysMsgCls::ShowErrorMessage(int code, int questionFlag) const
{
    switch (code) {
    case 10001:
        return warn(kModemConnection + QLatin1Char('\n') + QStringLiteral("COMポートが見つかりません。"));
    case 10002:
        // For 10002 the flag picks the box: 0 gives a plain warning, 1 a Yes/No question, and
        // other values show nothing and answer 0.
        if (questionFlag == 0)
            return warn(kModemConnection + QLatin1Char('\n') + QStringLiteral("モデムの接続状態を確認してください。"));
        if (questionFlag == 1)
            return warn(kModemConnection + QStringLiteral("モデムの接続状態を確認してください。") + QLatin1Char('\n') +
                            QStringLiteral("自動でポートのチェックを行いますか？"),
                        MsgButtons::YesNo);
        return 0;
    case 10003:
        return warn(QStringLiteral("モデム操作エラーが発生しました。"));
    case 10010:
        return 0;
    case 10011:
        return warn(QStringLiteral("送信中にFAX通信が中断しました。"));
    default:
        return warn(QStringLiteral("Ferroxでエラーが発生しました。ErrNo:[") + QString::number(code) + QLatin1Char(']'));
    }
}

} // namespace KestrelApp
