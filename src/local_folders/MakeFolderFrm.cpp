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
    switch (check.verdict) {
    case NameRules::Verdict::Refuse:
        Refuse(check.message);
        return;
    case NameRules::Verdict::Unchanged:
        reject();
        return;
    case NameRules::Verdict::Accept:
        pstrFolderName = check.name;
        QDialog::accept();
        return;
    }
}

void MakeFolderFrm::reject()
{
    pstrFolderName.clear();
    QDialog::reject();
}

} // namespace KestrelApp
