#pragma once

#include "local_folders/NameDialogBase.h"

namespace KestrelApp {

// The file rename dialog "名前の変更".
class FileReNameFrm : public NameDialogBase
{
    Q_OBJECT
public:
    explicit FileReNameFrm(QWidget* parent = nullptr);

    // What the dialog was opened with.
    QString pstrOrgFilePath;
    QString pstrOrgFileName;
    // The results; empty unless the dialog was confirmed.
    QString pstrNewFileName;
    QString pstrNewFilePath;

    // Opens with the file's full path and name; true when the user confirmed a new name.
    bool ShowFileReNameFrm(const QString& path, const QString& name);

    void OkProc();
    void reject() override;
};

} // namespace KestrelApp
