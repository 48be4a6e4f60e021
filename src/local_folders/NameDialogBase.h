#pragma once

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
    // Opens modally; true when the dialog was confirmed.
    bool Run();
};

} // namespace KestrelApp
