#pragma once

#include "local_folders/NameRules.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace KestrelApp {

// The look both name dialogs share: a prompt, one text box, OK (Enter) and Cancel (Escape), no minimize or
// maximize, centred on the window that opens it.
class NameDialogBase : public QDialog
{
    Q_OBJECT
public:
    QLabel* lblPrompt = nullptr;
    QLineEdit* txtName = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    NameDialogBase(const QString& title, const QString& prompt, QWidget* parent);
    // Shows a refusal titled "Tessela" and puts the focus back into the text box.
    void Refuse(const QString& message);
    // Acts on a check of the typed name: a refusal is shown and the dialog stays, an unchanged name cancels it.
    // True only when the name is accepted; the dialog then keeps the name and accepts.
    bool Settle(const NameRules::Check& check);
    // Opens modally; true when the dialog was confirmed.
    bool Run();
};

} // namespace KestrelApp
