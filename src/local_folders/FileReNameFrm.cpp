/*
 * Asks for a new file name and hands back the checked name and path, which stay empty until OkProc
 * accepts them.
 */
#include "local_folders/FileReNameFrm.h"

#include "local_folders/NameRules.h"

#include <QLineEdit>
#include <QPushButton>

namespace KestrelApp {

FileReNameFrm::FileReNameFrm(QWidget* parent)
    : NameDialogBase(QStringLiteral("名前の変更"), QStringLiteral("新しいファイル名を入力して下さい"), parent)
{
    setObjectName(QStringLiteral("FileReNameFrm"));
    connect(btnOK, &QPushButton::clicked, this, &FileReNameFrm::OkProc);
    connect(btnCancel, &QPushButton::clicked, this, &FileReNameFrm::reject);
}

bool FileReNameFrm::ShowFileReNameFrm(const QString& path, const QString& name)
{
    pstrOrgFilePath = path;
    pstrOrgFileName = name;
    // Clears the results of an earlier run.
    pstrNewFileName.clear();
    pstrNewFilePath.clear();
    txtName->setText(name);
    return Run();
}

void FileReNameFrm::OkProc()
{
    QString newPath;
    const NameRules::Check check = NameRules::CheckFileName(txtName->text(), pstrOrgFilePath, newPath);
    // Returning here leaves the dialog open and the results empty.
    if (!Settle(check))
        return;
    pstrNewFileName = check.name;
    pstrNewFilePath = newPath;
    QDialog::accept();
}

void FileReNameFrm::reject()
{
    // Cleared before closing, so a cancelled dialog carries no name.
    pstrNewFileName.clear();
    pstrNewFilePath.clear();
    QDialog::reject();
}

} // namespace KestrelApp
