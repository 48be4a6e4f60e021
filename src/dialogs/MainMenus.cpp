/*
 * Builds the menu bar and the two context menus of the main window, and ties their items to the
 * form's click handlers. The same helper creates nearly all the items, and a command offered in
 * several places has a separate action in each, all leading to one handler. InitializeComponent
 * calls BuildMainMenu first and BuildContextMenus after the lists exist. The items stay in members
 * of the form, where their state can be changed later; for the File and Edit menus this happens
 * through SetEditMenu just before they open.
 */
#include "app/Form1.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace KestrelApp {

namespace {

// Slot is a template parameter so that a pointer to a member function of Form1 reaches connect
// with its full type, which is checked when compiling.
template <typename Slot> QAction* item(QMenu* menu, const QString& text, const char* name, Form1* form, Slot slot)
{
    // The menu owns the action it creates, so the returned pointer is valid as long as the menu
    // lives and must not be deleted separately.
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    // The form is the receiver, so Qt drops the connection by itself when the form is destroyed.
    QObject::connect(action, &QAction::triggered, form, slot);
    return action;
}

} // namespace

// Must run before the starting window size is worked out: that height includes the menu bar's size
// hint, which depends on the menus being there.
void Form1::BuildMainMenu()
{
    mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("mainMenu"));

    mnuFile = mainMenu->addMenu(QStringLiteral("ファイル(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuF_Open = item(mnuFile, QStringLiteral("WebKestrelを開く(&M)"), "mnuF_Open", this, &Form1::mnuF_Open_Click);
    mnuF_FaxSend =
        item(mnuFile, QStringLiteral("ファイルFAX送信(&F)"), "mnuF_FaxSend", this, &Form1::mnuF_FaxSend_Click);
    mnuFile->addSeparator();
    mnuF_Update = item(mnuFile, QStringLiteral("最新の情報に更新(&R)"), "mnuF_Update", this, &Form1::mnuF_Update_Click);
    mnuF_AnotherLogin = item(mnuFile, QStringLiteral("別の電話番号でログイン(&L)"), "mnuF_AnotherLogin", this,
                             &Form1::mnuF_AnotherLogin_Click);
    mnuF_Logout = item(mnuFile, QStringLiteral("ログアウト(&O)"), "mnuF_Logout", this, &Form1::mnuF_Logout_Click);
    // The one separator kept in a member, so that it can be reached together with the manual send
    // item below it.
    mnuF_SendSeparator = mnuFile->addSeparator();
    mnuF_Send = item(mnuFile, QStringLiteral("手動FAX送信(&S)"), "mnuF_Send", this, &Form1::mnuF_Send_Click);
    mnuFile->addSeparator();
    mnuF_Print = item(mnuFile, QStringLiteral("FAX印刷(&P)"), "mnuF_Print", this, &Form1::mnuF_Print_Click);
    mnuFile->addSeparator();
    mnuF_Close = item(mnuFile, QStringLiteral("閉じる(&C)"), "mnuF_Close", this, &Form1::mnuF_Close_Click);

    mnuEdit = mainMenu->addMenu(QStringLiteral("編集(&E)"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuE_Copy = item(mnuEdit, QStringLiteral("コピー(&C)"), "mnuE_Copy", this, &Form1::mnuE_Copy_Click);
    mnuE_Paste = item(mnuEdit, QStringLiteral("貼り付け(&P)"), "mnuE_Paste", this, &Form1::mnuE_Paste_Click);
    mnuEdit->addSeparator();
    mnuE_Delete = item(mnuEdit, QStringLiteral("削除(&D)"), "mnuE_Delete", this, &Form1::mnuE_Delete_Click);
    mnuE_FileName = item(mnuEdit, QStringLiteral("名前の変更(&R)"), "mnuE_FileName", this, &Form1::mnuE_FileName_Click);
    // The action is created although hidden, so the member always points to a real object and code
    // that sets its state needs no null check. Its twin in the list's context menu is hidden as
    // well.
    mnuE_FileName->setVisible(false);
    mnuEdit->addSeparator();
    mnuE_Open = item(mnuEdit, QStringLiteral("開封済みにする(&K)"), "mnuE_Open", this, &Form1::mnuE_Open_Click);
    mnuE_UnOpened =
        item(mnuEdit, QStringLiteral("未開封にする(&N)"), "mnuE_UnOpened", this, &Form1::mnuE_UnOpened_Click);
    mnuEdit->addSeparator();
    mnuE_SelAll = item(mnuEdit, QStringLiteral("全てを選択(&A)"), "mnuE_SelAll", this, &Form1::mnuE_SelAll_Click);
    mnuEdit->addSeparator();
    mnuE_MakeFolder =
        item(mnuEdit, QStringLiteral("フォルダ作成(&F)"), "mnuE_MakeFolder", this, &Form1::mnuE_MakeFolder_Click);
    // The folder commands share this menu with the commands for list entries. R and D are already
    // taken there by rename and delete, so the folder versions use M and E as their access keys.
    mnuE_RenameFolder =
        item(mnuEdit, QStringLiteral("フォルダ名変更(&M)"), "mnuE_RenameFolder", this, &Form1::mnuE_RenameFolder_Click);
    mnuE_EraseFolder =
        item(mnuEdit, QStringLiteral("フォルダ削除(&E)"), "mnuE_EraseFolder", this, &Form1::mnuE_EraseFolder_Click);

    // Which commands are offered is worked out afresh whenever the File or the Edit menu opens.
    connect(mnuFile, &QMenu::aboutToShow, this, &Form1::SetEditMenu);
    // aboutToShow is emitted before the menu appears, so the states set by the slot are already
    // right in this opening. The list's context menu has no such connection; the code that pops it
    // up calls SetEditMenu itself.
    connect(mnuEdit, &QMenu::aboutToShow, this, &Form1::SetEditMenu);

    mnuSet = mainMenu->addMenu(QStringLiteral("設定(&S)"));
    mnuSet->setObjectName(QStringLiteral("mnuSet"));
    // The handler returns without opening the dialog while g_bCMenuClickEnabled is false, so
    // choosing this during a running operation changes no settings.
    mnuS_Env = item(mnuSet, QStringLiteral("環境設定(&E)"), "mnuS_Env", this, &Form1::mnuS_Env_Click);
    // Its enabled state is worked out only when the Settings menu opens. A login or a window
    // handle that arrives while the menu is showing therefore counts from the next opening.
    mnuS_Fax = item(mnuSet, QStringLiteral("Ferrox設定(&F)"), "mnuS_Fax", this, &Form1::mnuS_Fax_Click);
    // The adapter's settings open in the adapter's own window: until the adapter has made that window known, the item
    // would do nothing, so it is not offered.
    connect(mnuSet, &QMenu::aboutToShow, this, [this] { mnuS_Fax->setEnabled(blnIsLogIn && hAdapterWnd != 0); });

    mnuHelp = mainMenu->addMenu(QStringLiteral("ヘルプ(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuH_Help = item(mnuHelp, QStringLiteral("ヘルプ(&H)"), "mnuH_Help", this, &Form1::mnuH_Help_Click);
    // The support item exists for the login rules but is never shown.
    mnuH_manual = mnuHelp->addAction(QStringLiteral("サポート(&S)"));
    // Made without the helper because it has no handler to connect.
    mnuH_manual->setObjectName(QStringLiteral("mnuH_manual"));
    mnuH_manual->setVisible(false);
    mnuH_Ver = item(mnuHelp, QStringLiteral("バージョン情報(&A)"), "mnuH_Ver", this, &Form1::mnuH_Ver_Click);
}

void Form1::BuildContextMenus()
{
    // Neither context menu hangs in the menu bar; the request handlers of the list and the tree
    // pop them up at the pointer. The form is their parent and deletes them.
    EditCMenu = new QMenu(this);
    EditCMenu->setObjectName(QStringLiteral("EditCMenu"));
    // A separate action from mnuF_Print, though both run the same handler. Disabling or hiding one
    // leaves the other as it is, so a change of state has to be made on both.
    cmnuF_Print = item(EditCMenu, QStringLiteral("FAX印刷(&P)"), "cmnuF_Print", this, &Form1::mnuF_Print_Click);
    EditCMenu->addSeparator();
    cmnuE_Copy = item(EditCMenu, QStringLiteral("コピー(&C)"), "cmnuE_Copy", this, &Form1::mnuE_Copy_Click);
    cmnuE_Paste = item(EditCMenu, QStringLiteral("貼り付け(&P)"), "cmnuE_Paste", this, &Form1::mnuE_Paste_Click);
    EditCMenu->addSeparator();
    cmnuE_Del = item(EditCMenu, QStringLiteral("削除(&D)"), "cmnuE_Del", this, &Form1::mnuE_Delete_Click);
    cmnuE_FileName =
        item(EditCMenu, QStringLiteral("名前の変更(&R)"), "cmnuE_FileName", this, &Form1::mnuE_FileName_Click);
    cmnuE_FileName->setVisible(false);
    EditCMenu->addSeparator();
    cmnuE_Open = item(EditCMenu, QStringLiteral("開封済みにする(&K)"), "cmnuE_Open", this, &Form1::mnuE_Open_Click);
    cmnuE_UnOpened =
        item(EditCMenu, QStringLiteral("未開封にする(&N)"), "cmnuE_UnOpened", this, &Form1::mnuE_UnOpened_Click);

    // The tree's handler opens this menu only when a node lies under the requested position, so an
    // empty part of the tree offers no folder commands.
    OrgFolderCMenu = new QMenu(this);
    OrgFolderCMenu->setObjectName(QStringLiteral("OrgFolderCMenu"));
    cmnuE_OMake =
        item(OrgFolderCMenu, QStringLiteral("フォルダ作成(&F)"), "cmnuE_OMake", this, &Form1::mnuE_MakeFolder_Click);
    cmnuE_Rename =
        item(OrgFolderCMenu, QStringLiteral("名前の変更(&M)"), "cmnuE_Rename", this, &Form1::mnuE_RenameFolder_Click);
    cmnuE_DelFolder =
        item(OrgFolderCMenu, QStringLiteral("削除(&D)"), "cmnuE_DelFolder", this, &Form1::mnuE_EraseFolder_Click);
    OrgFolderCMenu->addSeparator();
    // The third action that leads to mnuE_Paste_Click, after those in the Edit menu and the list's
    // context menu. A change to that handler affects all three places.
    cmnuE_PasteOrg =
        item(OrgFolderCMenu, QStringLiteral("貼り付け(&P)"), "cmnuE_PasteOrg", this, &Form1::mnuE_Paste_Click);
}

} // namespace KestrelApp
