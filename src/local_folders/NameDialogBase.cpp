/*
 * Provides the common window and flow of the name dialogs. Run shows the dialog, a derived class
 * has the entry checked when OK is pressed, and Settle turns the verdict into a message, a close
 * or permission to go on. The derived class connects the buttons and does the accepting itself.
 */
#include "local_folders/NameDialogBase.h"

#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace KestrelApp {

NameDialogBase::NameDialogBase(const QString& title, const QString& prompt, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(title);
    setModal(true);

    lblPrompt = new QLabel(prompt, this);
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("monospace")});
    font.setPointSize(9);
    lblPrompt->setFont(font);

    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    lblPrompt->setBuddy(txtName);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Keeps Cancel from becoming the default button when it has the focus, so Enter in the name
    // field stays with OK.
    btnCancel->setAutoDefault(false);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(txtName);
    layout->addWidget(buttons);
    setMinimumWidth(320);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void NameDialogBase::Refuse(const QString& message)
{
    Platform::MessageBox::ask(message, QStringLiteral("Tessela"), Platform::MsgIcon::Error, Platform::MsgButtons::Ok);
    txtName->setFocus();
    txtName->selectAll();
}

bool NameDialogBase::Settle(const NameRules::Check& check)
{
    switch (check.verdict) {
    case NameRules::Verdict::Refuse:
        Refuse(check.message);
        return false;
    case NameRules::Verdict::Unchanged:
        // The call is virtual, so a derived class's own clean-up runs before the dialog closes.
        reject();
        return false;
    case NameRules::Verdict::Accept:
        return true;
    }
    return false;
}

bool NameDialogBase::Run()
{
    // Selects the text present at this moment, so the name must be filled in before Run; typing
    // then replaces it.
    txtName->setFocus();
    txtName->selectAll();
    return exec() == QDialog::Accepted;
}

} // namespace KestrelApp
