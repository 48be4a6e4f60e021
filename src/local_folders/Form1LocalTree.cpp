// The local folder tree of the main window: the account's folders made at login, the tree built from the disk,
// its events and the folder commands.

#include "app/Form1.h"

#include "app/Form1Log.h"
#include "foundation/SysMsgCls.h"
#include "local_folders/CommonShell.h"
#include "local_folders/LocalFolderLayout.h"
#include "local_folders/MakeFolderFrm.h"
#include "local_folders/myTreeNode.h"
#include "platform/OpenedFolder.h"
#include "platform/Paths.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cerrno>
#include <exception>
#include <sys/stat.h>

namespace KestrelApp {

namespace {

// The desktop's trash on the folder's file system (".Trash" or ".Trash-<uid>"): made by a delete to the trash,
// the user's own folder it is not.
bool isDesktopTrash(const QString& name)
{
    if (name == QLatin1String(".Trash"))
        return true;
    static const QLatin1String prefix(".Trash-");
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        if (!name.at(i).isDigit())
            return false;
    }
    return true;
}

// The subfolders of a folder in the order a file manager shows them; hidden ones too (a name may begin with
// "." when typed after a blank), but not the desktop's trash.
QStringList subfolders(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                               QDir::Name | QDir::IgnoreCase);
    names.removeIf(isDesktopTrash);
    return names;
}

// Fills a node from its folder, depth first. A folder reached again through a link is shown but not entered.
void fillNode(QTreeWidgetItem* node, const QString& folder, QSet<QString>& onPath)
{
    // Frees the old children, so a pointer to one of them must not be used after this.
    qDeleteAll(node->takeChildren());
    // Links are resolved here, so a folder is recognised by whatever path it is reached. The
    // result is empty when the folder does not exist, and the node then stays without children.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || onPath.contains(canonical))
        return;
    // The set holds the folders from the start down to this one. With a link /a/b/up leading to
    // /a, the node "up" is added, but its resolved path /a is already in the set and the descent
    // ends.
    onPath.insert(canonical);
    for (const QString& name : subfolders(folder)) {
        auto* child = new myTreeNode(name);
        node->addChild(child);
        fillNode(child, folder + QLatin1Char('/') + name, onPath);
        child->setExpanded(false);
    }
    // Taken out again on the way up, so that two links to the same folder in different branches
    // are both filled; only a folder inside itself is cut off.
    onPath.remove(canonical);
}

// The node showing a folder, looked up again after a dialog or a confirmation: while it was open the tree may have
// been built anew (a logout by the polling, a new data folder), freeing the node the command began with.
QTreeWidgetItem* nodeOfFolder(const Form1& form, const QString& folder)
{
    // Compares full paths, since equal names may occur at several levels. Callers must expect null
    // when the folder is no longer in the tree.
    for (QTreeWidgetItemIterator it(form.LocalFolderTV); *it; ++it) {
        if (form.LocalTreeNodeFolder(*it) == folder)
            return *it;
    }
    return nullptr;
}

// The platform's reason for a failed folder operation on a path, as an exception would carry it.
QString failureText(int error, const QString& path)
{
    return SysMsgCls::SystemErrorText(error) + QStringLiteral(" : '") + path + QLatin1Char('\'');
}

} // namespace

bool Form1::CreateLocalFolder()
{
    const QString account = LocalFolderLayout::AccountFolder(xmlData, pstrMsgTelNo);
    const QString folders[] = {xmlData.pstrFaxSendSendWorkFolderName,
                               LocalFolderLayout::WaitingFaxFolder(xmlData, pstrMsgTelNo),
                               xmlData.pstrFaxSendRecvWorkFolderName, account};
    for (const QString& folder : folders) {
        if (QFileInfo(folder).isDir())
            continue;
        if (folder.isEmpty() || !Platform::OpenedFolder::makePath(folder, nullptr).isOpen()) {
            Form1Log::Error(pstrMsgTelNo, Form1Log::Name("CreateLocalFolder"),
                            QStringLiteral("the folder cannot be made: '") + folder + QLatin1Char('\''));
            return false;
        }
    }
    pstrCurLocalFolder = account;
    return true;
}

void Form1::ResetFolderTV(bool bShowRoot)
{
    Form1Log::Start("ResetFolderTV");
    try {
        const SEL_FOLDER kept = nSelFolder;
        LocalFolderTV->setVisible(false);
        {
            // Building the tree selects its nodes one by one; only the node selected at the end is handled.
            const QSignalBlocker quiet(LocalFolderTV);
            LocalFolderTV->clear();
            auto* root = new myTreeNode(LocalFolderLayout::RootNodeText);
            LocalFolderTV->addTopLevelItem(root);
            LocalFolderTV->setCurrentItem(root);
            SetLocalTV();
        }
        if (bShowRoot)
            LocalFolderTV_AfterSelect();
        LocalFolderTV->setVisible(true);
        nSelFolder = kept;
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("ResetFolderTV"), QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("ResetFolderTV");
}

// Fills the tree below the root. It does nothing when logged out, which leaves the bare root, or
// when the current item is not a top-level node.
void Form1::SetLocalTV()
{
    if (!blnIsLogIn)
        return;
    QTreeWidgetItem* root = LocalFolderTV->currentItem();
    if (root == nullptr || root->parent() != nullptr)
        return;
    // Nested inside the blocker of ResetFolderTV this is harmless: each blocker restores the state
    // it found, so the signals stay blocked until the outer one ends.
    const QSignalBlocker quiet(LocalFolderTV);
    SetLocalTVOnSelectNode(root);
    // Opens what fillNode has just left collapsed, so the whole tree is visible after a rebuild.
    LocalFolderTV->expandAll();
    LocalFolderTV->setCurrentItem(root);
}

// Reads the folders below a node again and leaves the node collapsed; callers expand it if needed.
// Block the tree's signals around the call, as in the uses here: freeing a child that is current
// would otherwise announce a change of selection.
void Form1::SetLocalTVOnSelectNode(QTreeWidgetItem* node)
{
    if (node == nullptr)
        return;
    QSet<QString> onPath;
    fillNode(node, LocalTreeNodeFolder(node), onPath);
    node->setExpanded(false);
}

// Builds the path from the node texts, climbing to the root, whose own text is not used. Root,
// "a", "b" gives the account folder plus "/a/b", and the root gives the account folder itself. The
// texts must therefore stay equal to the folder names on the disk.
QString Form1::LocalTreeNodeFolder(const QTreeWidgetItem* node) const
{
    QStringList names;
    for (const QTreeWidgetItem* at = node; at != nullptr && at->parent() != nullptr; at = at->parent())
        names.prepend(at->text(0));
    if (names.isEmpty())
        return pstrCurLocalFolder;
    return pstrCurLocalFolder + QLatin1Char('/') + names.join(QLatin1Char('/'));
}

// Without a current node the result is empty, which differs from the root's folder and lets
// PasteClipboard refuse.
QString Form1::GetSelectLocalTVFullPath() const
{
    const QTreeWidgetItem* node = LocalFolderTV->currentItem();
    return node == nullptr ? QString() : LocalTreeNodeFolder(node);
}

void Form1::LocalFolderTV_AfterSelect()
{
    // A cleared selection (a folder label took over) selects no folder.
    if (LocalFolderTV->currentItem() == nullptr)
        return;
    // While logged in, a disabled tree ignores selections; logged out, the handling goes on
    // regardless.
    if (blnIsLogIn && !LocalFolderTV->isEnabled())
        return;
    Form1Log::Start("LocalFolderTV_AfterSelect");
    try {
        LocalFolderTV->currentItem()->setSelected(true);
        // Comes before the calls below, which read it: with RecvFax still set, SetLocalMailLV
        // would leave out files that do not end in ".tif".
        nSelFolder = SEL_FOLDER::Non;
        SetLocalMailLV(GetSelectLocalTVFullPath());
        SetCursel();
        SetEditMenu();
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("LocalFolderTV_AfterSelect"), QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("LocalFolderTV_AfterSelect");
}

void Form1::LocalTV_Click()
{
    Form1Log::Start("LocalTV_Click");
    nSelFolder = SEL_FOLDER::Non;
    SetCursel();
    SetMailListLVEnable();
    Form1Log::End("LocalTV_Click");
}

void Form1::LocalFolderTV_MouseDown(const QPoint& pos)
{
    QTreeWidgetItem* node = LocalFolderTV->itemAt(pos);
    if (node == nullptr) {
        for (QAction* action : {cmnuE_OMake, cmnuE_Rename, cmnuE_DelFolder, mnuE_MakeFolder, mnuE_RenameFolder,
                                mnuE_EraseFolder, cmnuE_Paste, mnuE_Paste, cmnuE_PasteOrg})
            action->setEnabled(false);
        return;
    }
    if (LocalFolderTV->currentItem() != node)
        LocalFolderTV->setCurrentItem(node);
    // The tree's own menu pastes into the node, whatever the list's selection left the list's paste at.
    for (QAction* action : {cmnuE_OMake, mnuE_MakeFolder, cmnuE_Paste, mnuE_Paste, cmnuE_PasteOrg})
        action->setEnabled(true);
}

void Form1::mnuE_MakeFolder_Click()
{
    ShowCreateFolderDlg();
}

void Form1::mnuE_RenameFolder_Click()
{
    ShowRenameFolderDlg();
}

void Form1::mnuE_EraseFolder_Click()
{
    ShowDeleteFolderMsg();
}

bool Form1::ShowCreateFolderDlg()
{
    Form1Log::Start("ShowCreateFolderDlg");
    try {
        const QTreeWidgetItem* current = LocalFolderTV->currentItem();
        if (current == nullptr)
            return false;
        const QString folder = LocalTreeNodeFolder(current);
        MakeFolderFrm dialog(this);
        dialog.pstrRootFolder = folder;
        if (dialog.ShowMakeFolderFrm(QString())) {
            const QString path = folder + QLatin1Char('/') + dialog.pstrFolderName;
            if (!QFileInfo(path).isDir()) {
                const int failure =
                    Platform::OpenedFolder::openShared(folder, false, nullptr).makeFolder(dialog.pstrFolderName);
                if (failure != 0) {
                    const QString text = failureText(failure, path);
                    msgCls.LocalMsaage(text);
                    Form1Log::Error(pstrMsgTelNo, Form1Log::Name("ShowCreateFolderDlg"), text);
                    return false;
                }
                if (QTreeWidgetItem* node = nodeOfFolder(*this, folder)) {
                    {
                        const QSignalBlocker quiet(LocalFolderTV);
                        SetLocalTVOnSelectNode(node);
                    }
                    node->setExpanded(true);
                }
            }
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("ShowCreateFolderDlg"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    Form1Log::End("ShowCreateFolderDlg");
    return true;
}

bool Form1::ShowRenameFolderDlg()
{
    Form1Log::Start("ShowRenameFolderDlg");
    try {
        const QTreeWidgetItem* current = LocalFolderTV->currentItem();
        if (current == nullptr || current->parent() == nullptr)
            return false;
        const QString oldPath = LocalTreeNodeFolder(current);
        MakeFolderFrm dialog(this);
        if (dialog.ShowMakeFolderFrm(current->text(0))) {
            const QString newPath = LocalFolderLayout::GetLastPathFromFullPass(oldPath) + dialog.pstrFolderName;
            if (QFileInfo(newPath).isDir()) {
                msgCls.LocalMsaage(QStringLiteral("同じ名前のフォルダが存在しています。"));
                return false;
            }
            if (QFileInfo(oldPath).isDir()) {
                // Never over an entry of that name, an empty folder or a link someone put there meanwhile either.
                const QString parent = LocalFolderLayout::GetLastPathFromFullPass(oldPath);
                const int failure = Platform::OpenedFolder::openShared(parent, false, nullptr)
                                        .renameEntry(QFileInfo(oldPath).fileName(), dialog.pstrFolderName);
                if (failure != 0) {
                    const QString text = failureText(failure, oldPath);
                    msgCls.LocalMsaage(text);
                    Form1Log::Error(pstrMsgTelNo, Form1Log::Name("ShowRenameFolderDlg"), text);
                    return false;
                }
                if (QTreeWidgetItem* node = nodeOfFolder(*this, oldPath))
                    node->setText(0, dialog.pstrFolderName);
            }
            SetLocalMailLV(newPath);
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("ShowRenameFolderDlg"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    Form1Log::End("ShowRenameFolderDlg");
    return true;
}

// Moves the current folder to the trash and refreshes its parent in the tree. The root is refused.
// True is also the answer when the user declined.
bool Form1::ShowDeleteFolderMsg()
{
    Form1Log::Start("ShowDeleteFolderMsg");
    try {
        const QTreeWidgetItem* current = LocalFolderTV->currentItem();
        if (current == nullptr || current->parent() == nullptr)
            return false;
        const QString path = LocalTreeNodeFolder(current);
        // Both paths are taken before the question appears, since the nodes may be freed while it
        // is open.
        const QString parentPath = LocalTreeNodeFolder(current->parent());
        CommonShell::Shell::MoveTrashBox({path}, pstrMsgTelNo);
        const QFileInfo after(path);
        QTreeWidgetItem* parent = nodeOfFolder(*this, parentPath);
        // The disk decides whether the folder is gone, not the answer of MoveTrashBox. exists()
        // follows links and is false for one whose target is missing, so the link itself is tested
        // too.
        if (!after.exists() && !after.isSymLink() && parent != nullptr) {
            // The parent becomes current before its children are freed, and outside the blocker,
            // so that this change of selection is still announced.
            LocalFolderTV->setCurrentItem(parent);
            {
                const QSignalBlocker quiet(LocalFolderTV);
                SetLocalTVOnSelectNode(parent);
            }
            parent->setExpanded(true);
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("ShowDeleteFolderMsg"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    Form1Log::End("ShowDeleteFolderMsg");
    return true;
}

// Empties the work folder of its files. A folder that does not exist counts as success, because
// there is nothing to delete.
bool Form1::DeleteTempFile()
{
    // The files of the folder as opened (never through a link in its place); its subfolders stay.
    if (!QFileInfo::exists(LocalFolderLayout::WorkFolder()))
        return true;
    QString error;
    const Platform::OpenedFolder work = LocalFolderLayout::OpenWorkFolder(error);
    // Opening and removing both put their reason into the same text, so one log entry serves
    // either failure.
    if (!work.isOpen() || !work.removeFiles(&error)) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::DeleteTempFile"), error);
        return false;
    }
    return true;
}

} // namespace KestrelApp
