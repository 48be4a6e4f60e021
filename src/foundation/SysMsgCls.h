#pragma once

#include <QString>

namespace KestrelApp {

// The program's fixed message boxes. None has an owner window; every box goes through the message-box seam.
class SysMsgCls
{
public:
    // The given text (usually an error's message), caption "Error".
    void LocalMsaage(const QString& text) const;
    // The description of the last operating-system error in the user's language; nothing when there is none.
    void ShowMsaage() const;
    // A Yes/No question captioned "確認"; true on Yes.
    bool YesNoMsaage(const QString& text) const;
    // The message for an error code of the companion adapter. questionFlag 1 turns the modem connection
    // error into the question about the automatic port check. Gives the pressed button as a dialog result
    // (OK 1, Yes 6, No 7), or 0 when no box is shown.
    int ShowErrorMessage(int code, int questionFlag) const;

    // The text ShowMsaage shows for an error number; empty when there is none.
    static QString SystemErrorText(int errorNumber);
};

} // namespace KestrelApp
