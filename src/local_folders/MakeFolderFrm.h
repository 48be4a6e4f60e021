#pragma once

#include "local_folders/NameDialogBase.h"

namespace KestrelApp {

// The folder-name dialog "フォルダ設定" of the folder commands.
class MakeFolderFrm : public NameDialogBase
{
    Q_OBJECT
public:
    explicit MakeFolderFrm(QWidget* parent = nullptr);

    // The folder a new folder goes into; empty for a rename.
    QString pstrRootFolder;
    // The name the dialog opened with.
    QString pstrOrgFolderName;
    // The confirmed name; empty unless the dialog was confirmed.
    QString pstrFolderName;

    // Opens with the initial name; true when the user confirmed a new name (then in pstrFolderName).
    bool ShowMakeFolderFrm(const QString& initialName);

    void OkProc();
    void reject() override;
};

} // namespace KestrelApp
