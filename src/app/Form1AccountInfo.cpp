#include "app/Form1.h"

#include <QFrame>
#include <QLabel>

namespace KestrelApp {

void Form1::setUserInfomationClear()
{
    lblTimeLimit->setText(QStringLiteral("----/--/--"));
    lblPoint->setText(QStringLiteral("0"));
    // The normal background is the control colour the labels inherit.
    lblTimeLimit->setPalette(QPalette());
    lblPoint->setPalette(QPalette());
}

void Form1::SetInfoVisible(bool bFlg)
{
    if (bFlg)
        return;
    FolderNameLbl->setVisible(true);
    lklFolderInfo->setVisible(false);
    lklFolderInfo->clear();
}

} // namespace KestrelApp
