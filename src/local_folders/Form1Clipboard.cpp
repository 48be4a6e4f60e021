// The edit commands of the message list: which are offered, the list's keys, copy, paste and select all.

#include "app/Form1.h"

#include "app/Form1Log.h"
#include "local_folders/EditMenuRule.h"
#include "local_folders/FileListClipboard.h"
#include "local_folders/LocalPaste.h"
#include "platform/Cp932.h"
#include "server_folders/MailRowKeys.h"
#include "server_folders/ServerListCells.h"
#include "server_folders/WaitCursor.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <exception>
#include <vector>

namespace KestrelApp {

using namespace ServerList;

// Collects the state of the list, lets EditMenuRule::Compute decide, and gives each main menu
// action and its context menu twin the same state. It reads nSelFolder, so that must be set before
// the call.
void Form1::SetEditMenu()
{
    EditMenuRule::Input input;
    input.listEnabled = MailListLV->isEnabled();
    input.folder = nSelFolder;
    const QList<QTreeWidgetItem*> rows = MailListLV->selectedItems();
    input.selectedCount = static_cast<int>(rows.size());
    if (nSelFolder == SEL_FOLDER::MSRecvFax || nSelFolder == SEL_FOLDER::MSMessage) {
        bool anyUnread = false;
        bool anyRead = false;
        for (const QTreeWidgetItem* row : rows) {
            // The text "True" in this column counts as unread, and anything else as read.
            if (row->text(ColIsRead) == QStringLiteral("True"))
                anyUnread = true;
            else
                anyRead = true;
        }
        input.readMix = anyUnread && anyRead ? EditMenuRule::ReadMix::Mixed
                        : anyUnread          ? EditMenuRule::ReadMix::AllUnread
                        : anyRead            ? EditMenuRule::ReadMix::AllRead
                                             : EditMenuRule::ReadMix::None;
    } else if (nSelFolder == SEL_FOLDER::RecvFax) {
        // The cast relies on IsReadSelectLocalFile answering with the numbers of ReadMix: 0 none,
        // 1 read, 2 unread, 3 mixed. Change the two together.
        input.readMix = static_cast<EditMenuRule::ReadMix>(IsReadSelectLocalFile());
    }
    for (const QTreeWidgetItem* row : rows) {
        if (row->text(ColFilePath).endsWith(QStringLiteral(".tif"), Qt::CaseInsensitive))
            input.anyTif = true;
    }
    input.offlineWithAutoDownload = blnIsLogIn && !blnIsOnline && xmlData.nAutoDownload == 1;
    // The clipboard is asked only when nothing is selected, because Compute looks at it in that
    // case alone.
    if (input.selectedCount == 0)
        input.clipboardHoldsFileList = FileListClipboard::ClipboardHoldsFileList();

    const EditMenuRule::Commands commands = EditMenuRule::Compute(input);
    const auto apply = [](std::initializer_list<QAction*> actions, bool enabled) {
        for (QAction* action : actions)
            action->setEnabled(enabled);
    };
    apply({mnuF_Print, cmnuF_Print}, commands.print);
    apply({mnuE_Copy, cmnuE_Copy}, commands.copy);
    apply({mnuE_Delete, cmnuE_Del}, commands.del);
    apply({mnuE_Paste, cmnuE_Paste, cmnuE_PasteOrg}, commands.paste);
    apply({mnuE_Open, cmnuE_Open}, commands.open);
    apply({mnuE_UnOpened, cmnuE_UnOpened}, commands.unopened);
    apply({mnuE_FileName, cmnuE_FileName}, commands.rename);
}

void Form1::MailListLV_MouseUp()
{
    SetEditMenu();
}

// Answers true when the key was used up here and false when it is left to others. A key whose
// command is disabled is still used up, so Delete on a list that offers no deletion does nothing.
bool Form1::MailListLV_KeyDown(QKeyEvent* event)
{
    if (!g_bCMenuClickEnabled || event == nullptr)
        return false;
    // The keypad flag is dropped so that Enter on the keypad counts as a key without modifiers.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        SelectCurrentMailRowIfNone();
        MailListLV_DoubleClick();
        return true;
    }
    const bool command = key == Qt::Key_Delete || key == Qt::Key_C || key == Qt::Key_V;
    // Other keys leave before SetEditMenu, which walks the whole selection and would otherwise run
    // on every arrow key.
    if (!command && key != Qt::Key_R)
        return false;
    // The commands' states follow the selection as it is now, also when it was changed from the keyboard.
    SetEditMenu();
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        if (cmnuE_Del->isEnabled())
            mnuE_Delete_Click();
        return true;
    }
    if (key == Qt::Key_C && modifiers == Qt::ControlModifier) {
        if (cmnuE_Copy->isEnabled())
            mnuE_Copy_Click();
        return true;
    }
    if (key == Qt::Key_V && modifiers == Qt::ControlModifier) {
        if (cmnuE_Paste->isEnabled())
            mnuE_Paste_Click();
        return true;
    }
    // Renaming has its own test of folder and count instead of asking the menu action; the
    // conditions are those under which Compute offers rename.
    if (key == Qt::Key_R && modifiers == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        if (nSelFolder == SEL_FOLDER::Non && MailListLV->selectedItems().size() == 1)
            ShowFileReNameDlg();
        return true;
    }
    // Reached by the command keys with other modifiers, such as a plain C or Shift+Delete.
    return false;
}

// The keyboard acts on the row that has the focus: right after the list got the keyboard that row is current but
// not yet selected, and a command on "nothing" would do nothing.
void Form1::SelectCurrentMailRowIfNone()
{
    QTreeWidgetItem* current = MailListLV->currentItem();
    if (current != nullptr && MailListLV->selectedItems().isEmpty())
        current->setSelected(true);
}

void Form1::MailListLV_MenuKey()
{
    if (!MailListLV->isEnabled())
        return;
    SelectCurrentMailRowIfNone();
    SetEditMenu();
    // Under the row with the focus, where the eye already is; the pointer may be anywhere.
    QPoint at = MailListLV->viewport()->rect().topLeft();
    if (const QTreeWidgetItem* current = MailListLV->currentItem()) {
        const QRect row = MailListLV->visualItemRect(current);
        // A row scrolled out of view cannot anchor the menu, which then opens at the top left
        // corner of the list. For a visible row 20 pixels high it opens at the row's lower edge,
        // 10 pixels in.
        if (MailListLV->viewport()->rect().intersects(row))
            at = row.bottomLeft() + QPoint(row.height() / 2, 0);
    }
    EditCMenu->popup(MailListLV->viewport()->mapToGlobal(at));
}

// Wraps CopyClipboard in the busy state: timer stopped, clicks and login controls locked, message
// shown. The steps after the copy undo this, so an early return added between them would leave the
// window locked.
void Form1::mnuE_Copy_Click()
{
    if (!g_bCMenuClickEnabled)
        return;
    Form1Log::Start("mnuE_Copy_Click");
    // Remembered so that a timer that was not running before the copy is not started by it. It is
    // stopped because the downloads let events through, and a check for mail could otherwise start
    // in the middle of the copy.
    const bool timerWasEnabled = CheckArrivedMailTmr->isActive();
    CheckArrivedMailTmr->stop();
    {
        const WaitCursor wait;
        ClickingEnabled(false, false);
        SetLoginControl(false, false, 2);
        ShowProcessingMsg(QStringLiteral("コピー中です。しばらくお待ちください．．．"), false);

        CopyClipboard();

        // Uses the login and online state as it is after the copy, which may differ from the one
        // at the start.
        SetLoginControl(blnIsLogIn, blnIsOnline, 0);
        MailListLV->setFocus();
        ClickingEnabled(true, true);
    }
    HideProcessingMsg();
    repaint();
    if (timerWasEnabled)
        CheckArrivedMailTmr->start();
    Form1Log::End("mnuE_Copy_Click");
}

// Puts the files of the selected rows on the clipboard. Server rows are downloaded first, while
// local rows are taken by path. Answers false for an empty selection or after an exception.
bool Form1::CopyClipboard()
{
    Form1Log::Start("CopyClipboard");
    try {
        // Emptied first, so that a copy that ends early does not leave older content behind to be
        // pasted by mistake.
        FileListClipboard::SetText(QString());
        // Kept because nSelFolder may change during the download; the comparison further down
        // needs the folder the copy began with.
        const SEL_FOLDER folder = nSelFolder;
        const bool server = EditMenuRule::IsServerFolder(folder);
        // The rows are read now and never kept: the downloads let events through, which may refill the list.
        const QStringList ids = MailRowKeys::Selected(MailListLV, ColMessageId);
        if (ids.isEmpty())
            return false;
        std::vector<stDataList> records;
        if (server) {
            const QStringList filePaths = MailRowKeys::Selected(MailListLV, ColFilePath);
            const QStringList detailIds = MailRowKeys::Selected(MailListLV, ColSendDetailId);
            records.resize(static_cast<size_t>(ids.size()));
            // The three lists are read by the same index, so they must hold one entry per selected
            // row in the same order. No event may run between reading them.
            for (qsizetype i = 0; i < ids.size(); ++i) {
                stDataList& record = records[static_cast<size_t>(i)];
                setFieldText(record.szReceive_id, Platform::toCp932(ids[i]));
                setFieldText(record.szFilePath, Platform::toCp932(filePaths[i]));
                record.nSend_detail_id = detailIds[i].toInt();
            }
        }
        statusBarPanels[0]->setText(QStringLiteral("コピー処理中・・・"));
        // Marking as read renames the files, so it has to come before the paths are collected;
        // otherwise the clipboard would name files that no longer exist.
        if (folder == SEL_FOLDER::RecvFax)
            SetReadSelectLocalFile(true);

        QStringList paths;
        if (server) {
            // The answer is one string of paths parted by "|"; empty parts are dropped, so an
            // empty answer gives an empty list and not one blank path.
            paths = GetAttachedFileHttp(records.data(), static_cast<int>(records.size()))
                        .split(QLatin1Char('|'), Qt::SkipEmptyParts);
        } else {
            // As the read marks have renamed them.
            paths = MailRowKeys::Selected(MailListLV, ColFilePath);
        }
        FileListClipboard::SetFileList(paths);

        // The rows are marked only if the user is still in the same folder. The list may have been
        // refilled meanwhile, so the selection is restored by message id first.
        if (server && nSelFolder == folder) {
            MailRowKeys::Reselect(MailListLV, ColMessageId, ids);
            MarkSelectedServerRows(false);
            UpdateTaskTrayIcon(-1);
        }
        statusBarPanels[0]->clear();
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("CopyClipboard"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    Form1Log::End("CopyClipboard");
    return true;
}

void Form1::mnuE_Paste_Click()
{
    if (!g_bCMenuClickEnabled)
        return;
    Form1Log::Start("mnuE_Paste_Click");
    const bool timerWasEnabled = CheckArrivedMailTmr->isActive();
    CheckArrivedMailTmr->stop();
    PasteClipboard();
    // The list is read again whether or not the paste succeeded, so it shows what is on the disk
    // now.
    if (LocalFolderTV->currentItem() != nullptr)
        SetLocalMailLV(GetSelectLocalTVFullPath());
    if (timerWasEnabled)
        CheckArrivedMailTmr->start();
    Form1Log::End("mnuE_Paste_Click");
}

// Pastes into the folder of the tree's current node, taken before the clipboard is looked at. A
// clipboard without a file list is no error: nothing is pasted and the answer is true.
bool Form1::PasteClipboard()
{
    Form1Log::Start("PasteClipboard");
    try {
        const QString folder = GetSelectLocalTVFullPath();
        if (folder.isEmpty())
            return false;
        if (FileListClipboard::ClipboardHoldsFileList()) {
            const LocalPaste::Result result = LocalPaste::PasteFiles(FileListClipboard::ClipboardFileList(), folder);
            if (result.failed) {
                msgCls.LocalMsaage(result.error);
                Form1Log::Error(pstrMsgTelNo, Form1Log::Name("PasteClipboard"), result.error);
                return false;
            }
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("PasteClipboard"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    Form1Log::End("PasteClipboard");
    return true;
}

void Form1::mnuE_SelAll_Click()
{
    if (!g_bCMenuClickEnabled || !MailListLV->isEnabled())
        return;
    Form1Log::Start("mnuE_SelAll_Click");
    SelectAllMail();
    Form1Log::End("mnuE_SelAll_Click");
}

// Replaces the clipboard's content with a marker text once the rows are selected, so a file list
// copied earlier can no longer be pasted afterwards.
bool Form1::SelectAllMail()
{
    try {
        FileListClipboard::SetText(QString());
        MailListLV->selectAll();
        FileListClipboard::SetText(FileListClipboard::AllSelectedText);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SelectAllMail"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

} // namespace KestrelApp
