/*
 * Asks for a folder name and hands it back in pstrFolderName. ShowMakeFolderFrm does not set
 * pstrRootFolder, so the caller sets it beforehand; OkProc then checks the entry against it and
 * the opening name.
 */
#include "local_folders/MakeFolderFrm.h"

#include "local_folders/NameRules.h"

#include <QLineEdit>
#include <QPushButton>

namespace KestrelApp {

MakeFolderFrm::MakeFolderFrm(QWidget* parent)
    : NameDialogBase(QStringLiteral("フォルダ設定"), QStringLiteral("フォルダ名を入力して下さい"), parent)
{
    setObjectName(QStringLiteral("MakeFolderFrm"));
    connect(btnOK, &QPushButton::clicked, this, &MakeFolderFrm::OkProc);
    connect(btnCancel, &QPushButton::clicked, this, &MakeFolderFrm::reject);
}

bool MakeFolderFrm::ShowMakeFolderFrm(const QString& initialName)
{
    pstrOrgFolderName = initialName;
    pstrFolderName.clear();
    txtName->setText(initialName);
    return Run();
}

void MakeFolderFrm::OkProc()
{
    const NameRules::Check check = NameRules::CheckFolderName(txtName->text(), pstrOrgFolderName, pstrRootFolder);
    if (!Settle(check))
        return;
    pstrFolderName = check.name;
    QDialog::accept();
}

void MakeFolderFrm::reject()
{
    // Settle also comes here for an unchanged name, so that case ends like a cancel, with no name.
    pstrFolderName.clear();
    QDialog::reject();
}

} // namespace KestrelApp
