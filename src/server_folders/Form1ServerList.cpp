// The message list of the main window as the server folders use it: selected rows and their read state,
// sorting, the folder selector and its label handlers.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "dialogs/Announcement.h"
#include "dialogs/ClickableLabel.h"
#include "local_folders/LocalFolderLayout.h"
#include "platform/Cp932.h"
#include "server_folders/ListViewItemComparer.h"
#include "server_folders/MailListAccessible.h"
#include "server_folders/MailRowKeys.h"
#include "server_folders/ServerDataList.h"
#include "server_folders/ServerListCells.h"

#include <QAction>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <exception>

namespace KestrelApp {

using namespace ServerList;

namespace {

// The folders' names in the order of the selectors (SEL_FOLDER from 1), without their counts.
const std::array<const char16_t*, 6> kFolderNames = {u"受信FAX", u"FAX送信履歴", u"メッセージ",
                                                     u"受信FAX", u"送信FAX",     u"送信待ちFAX"};

// The list is named after the folder it shows: a screen reader says it on entering the list.
void NameMailList(QTreeWidget* list, const QString& folder)
{
    list->setAccessibleName(folder + QStringLiteral("の一覧"));
}

// The selected rows in list order.
QList<QTreeWidgetItem*> selectedRows(QTreeWidget* list)
{
    return MailRowKeys::SelectedRows(list);
}

// "First" means the topmost selected row in list order, not the one clicked first. An empty string
// comes back both when nothing is selected and when the cell itself is empty, so callers cannot
// tell the two apart.
QString firstSelected(QTreeWidget* list, int column)
{
    const QList<QTreeWidgetItem*> rows = selectedRows(list);
    return rows.isEmpty() ? QString() : rows.first()->text(column);
}

} // namespace

QList<QTreeWidgetItem*> Form1::SelectedMailRows() const
{
    return selectedRows(MailListLV);
}

// bFlg true stands for unread although the column is called ColIsRead: MarkSelectedServerRows
// passes its bUnread here, and SetSubItemToListView writes "True" for unread rows too. Code that
// reads this column must keep to that sense.
void Form1::SetIsreadtoListView(QTreeWidget* pMailListLV, bool bFlg)
{
    for (QTreeWidgetItem* row : selectedRows(pMailListLV))
        row->setText(ColIsRead, bFlg ? QStringLiteral("True") : QStringLiteral("False"));
}

// The rows are handed over by message id, not by position, because sorting the list reorders the
// rows but not the records. The ids go back to CP932 first, the encoding in which the records hold
// their text.
void Form1::SetIsreadtoDataList(QTreeWidget* pMailListLV, bool bFlg, stDataList* pstrList, int nCount)
{
    QList<QByteArray> ids;
    for (QTreeWidgetItem* row : selectedRows(pMailListLV))
        ids.append(Platform::toCp932(row->text(ColMessageId)));
    ServerDataList::SetUnread(pstrList, nCount, ids, bFlg);
}

// QTreeWidgetItem keeps a font for each cell, so a row turns bold or plain only when all its
// columns are set.
void Form1::SetSelectedItemsFont(QTreeWidget* pMailListLV, bool bBold)
{
    for (QTreeWidgetItem* row : selectedRows(pMailListLV)) {
        for (int column = 0; column < ColumnCount; ++column) {
            QFont font = row->font(column);
            font.setBold(bBold);
            row->setFont(column, font);
        }
    }
}

// The records must change before UpdateUnReadCount, which counts the unread ones in them again for
// the folder label. When a local folder or a tree folder is shown, ServerFolderList gives null for
// both the list and the count, and the records part then works on a null list of length 0.
void Form1::MarkSelectedServerRows(bool bUnread)
{
    SetIsreadtoListView(MailListLV, bUnread);
    qint32* count = nullptr;
    stDataList* list = ServerFolderList(nSelFolder, &count);
    SetIsreadtoDataList(MailListLV, bUnread, list, count ? *count : 0);
    UpdateUnReadCount(nSelFolder);
    SetSelectedItemsFont(MailListLV, bUnread);
}

QString Form1::GetReceive_idFromListView(QTreeWidget* pMailListLV) const
{
    return firstSelected(pMailListLV, ColMessageId);
}

QString Form1::GetSend_detail_idFromListView(QTreeWidget* pMailListLV) const
{
    return firstSelected(pMailListLV, ColSendDetailId);
}

QString Form1::GetFilepathFromListView(QTreeWidget* pMailListLV) const
{
    return firstSelected(pMailListLV, ColFilePath);
}

QString Form1::GetFileFullPassLV(QTreeWidget* pMailListLV) const
{
    return firstSelected(pMailListLV, ColFilePath);
}

// False means the list was not sorted as asked. MailLVSort already shows a standard exception to
// the user and turns it into false; the handler here also logs whatever still gets out of it.
bool Form1::SetSort(int nColNo, bool bAscending)
{
    try {
        return MailLVSort(nColNo, bAscending);
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SetSort"), QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool Form1::MailLVSort(int nColNo, bool bAscending)
{
    try {
        const ListViewItemComparer comparer(nColNo, bAscending);
        comparer.SortRows(MailListLV);
        // The shown order is recorded only after SortRows has returned, so an exception thrown
        // there leaves both members describing the previous sort.
        nListSortCol = nColNo;
        bListSortAscending = bAscending;
        SetSortSymbol(nColNo, bAscending);
        return true;
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void Form1::SetSortSymbol(int nColNo, bool bAscending)
{
    QTreeWidgetItem* header = MailListLV->headerItem();
    // The four plain titles are written again before a mark is added; otherwise the mark of the
    // last sort would stay and a second one would follow it. SetMailLVItemName supplies the two
    // titles that depend on the folder. A column outside ColDate to ColSize gets no mark.
    header->setText(ColDate, DateHeader);
    header->setText(ColTelNo, TelNoHeader);
    SetMailLVItemName();
    if (nColNo >= ColDate && nColNo <= ColSize)
        header->setText(nColNo, header->text(nColNo) + (bAscending ? QStringLiteral("△") : QStringLiteral("▽")));
}

void Form1::MailListLV_ColumnClick(int column)
{
    // The result column keeps its order; the next refill sorts by nSortColNo again.
    if (column == ColFileName)
        return;
    // One direction flag serves all columns: if it is true, a click on the date gives descending,
    // and a following click on the number gives ascending. The flag outlives this sort, since
    // SetSVMailLV uses it for the next refill, while nSortColNo is not touched here.
    bSortAscending = !bSortAscending;
    if (!SetSort(column, bSortAscending))
        return;
    // The new order shows only as a mark in a header, which has no focus: it is said.
    const QString header = MailListLV->headerItem()->text(column);
    // An empty order means there is nothing to say. Otherwise the header ends in the mark set by
    // SetSortSymbol, a single character that chopped(1) takes off before the title is spoken.
    const QString order = MailListSortOrder(header);
    if (!order.isEmpty())
        Announce(this, header.chopped(1) + QStringLiteral("の") + order + QStringLiteral("ました"));
}

// Brings the selector, the tree, the folder commands and the list's accessible name into line with
// nSelFolder, which must be set before the call. It does not fill the list. All six labels are
// reset first, so that at most one is highlighted afterwards.
void Form1::SetCursel()
{
    try {
        const std::array<ClickableLabel*, 6> labels = {lblMSRecvFax, lblMSSendFax, lblMessage,
                                                       lblRecvFax,   lblSendFax,   lblWaitSendFax};
        for (ClickableLabel* label : labels) {
            label->setBackgroundRole(QPalette::Light);
            label->setForegroundRole(QPalette::WindowText);
            label->setChecked(false);
        }
        const std::array<QAction*, 6> folderCommands = {mnuE_MakeFolder, mnuE_RenameFolder, mnuE_EraseFolder,
                                                        cmnuE_OMake,     cmnuE_Rename,      cmnuE_DelFolder};
        if (nSelFolder == SEL_FOLDER::Non) {
            // All commands are enabled first and the root then takes some away, so a state left by
            // an earlier folder never carries over.
            for (QAction* command : folderCommands)
                command->setEnabled(true);
            const QTreeWidgetItem* node = LocalFolderTV->currentItem();
            if (node)
                NameMailList(MailListLV, node->text(0));
            if (node && !node->parent()) {
                // The root folder of the account is neither renamed nor deleted.
                for (QAction* command : {mnuE_RenameFolder, mnuE_EraseFolder, cmnuE_Rename, cmnuE_DelFolder})
                    command->setEnabled(false);
            }
            return;
        }
        {
            // Leaving the tree must not count as a selection in it.
            const QSignalBlocker blocker(LocalFolderTV);
            // The selection and the current item are separate in Qt, so both are dropped.
            LocalFolderTV->clearSelection();
            LocalFolderTV->setCurrentItem(nullptr);
        }
        for (QAction* command : folderCommands)
            command->setEnabled(false);
        // The selectors count from 1 and the arrays from 0: value 3 gives index 2, which is
        // lblMessage here and "メッセージ" in kFolderNames. The index is not range-checked, so a new
        // selector needs an entry in both arrays, at the same place.
        ClickableLabel* current = labels[static_cast<size_t>(static_cast<int>(nSelFolder) - 1)];
        current->setBackgroundRole(QPalette::Highlight);
        current->setForegroundRole(QPalette::HighlightedText);
        current->setChecked(true);
        current->setFocus();
        NameMailList(MailListLV,
                     QString::fromUtf16(kFolderNames[static_cast<size_t>(static_cast<int>(nSelFolder) - 1)]));
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::SetCursel"), QString::fromLocal8Bit(e.what()));
    }
}

void Form1::SetMailListLVEnable()
{
    ApplyMailListLook();
    // The enabled state is read after ApplyMailListLook, so the edit menu is set here only if the
    // list is disabled at that point.
    if (!MailListLV->isEnabled())
        SetEditMenu();
}

// nSelFolder comes first because SetCursel, the column titles and the size cells all read it. Only
// records already held are shown; nothing is fetched, so clicking a label is no refresh.
void Form1::ShowServerFolder(SEL_FOLDER nFolder)
{
    nSelFolder = nFolder;
    SetCursel();
    SetMailListLVEnable();
    qint32* count = nullptr;
    const stDataList* list = ServerFolderList(nFolder, &count);
    SetSVMailLV(list, count ? *count : 0, MailListLV);
}

// UpdateServerFolderInfo calls the label handlers too, to redisplay the current folder, so they
// also run without a click.
void Form1::lblMSRecvFax_Click()
{
    Form1Log::Start("lblMSRecvFax_Click");
    ShowServerFolder(SEL_FOLDER::MSRecvFax);
    Form1Log::End("lblMSRecvFax_Click");
}

void Form1::lblMSSendFax_Click()
{
    Form1Log::Start("lblMSSendFax_Click");
    ShowServerFolder(SEL_FOLDER::MSSendFax);
    Form1Log::End("lblMSSendFax_Click");
}

void Form1::lblMessage_Click()
{
    Form1Log::Start("lblMessage_Click");
    ShowServerFolder(SEL_FOLDER::MSMessage);
    Form1Log::End("lblMessage_Click");
}

void Form1::lblRecvFax_Click()
{
    Form1Log::Start("lblRecvFax_Click");
    nSelFolder = SEL_FOLDER::RecvFax;
    SetCursel();
    SetMailListLVEnable();
    SetLocalMailLV(xmlData.pstrFaxSendRecvWorkFolderName);
    // The listing that filled the list has just counted the unread faxes.
    UpdateUnReadCount(nullptr, 0, SEL_FOLDER::RecvFax, nListedUnreadCount);
    Form1Log::End("lblRecvFax_Click");
}

// No count follows the listing: UpdateUnReadCount has no number for this folder and would show the
// bare name.
void Form1::lblSendFax_Click()
{
    Form1Log::Start("lblSendFax_Click");
    nSelFolder = SEL_FOLDER::SendFax;
    SetCursel();
    SetMailListLVEnable();
    SetLocalMailLV(xmlData.pstrFaxSendSendWorkFolderName);
    Form1Log::End("lblSendFax_Click");
}

void Form1::lblWaitSendFax_Click()
{
    Form1Log::Start("lblWaitSendFax_Click");
    nSelFolder = SEL_FOLDER::WaitSendFax;
    SetCursel();
    SetMailListLVEnable();
    SetLocalMailLV(LocalFolderLayout::WaitingFaxFolder(xmlData, pstrMsgTelNo));
    UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
    Form1Log::End("lblWaitSendFax_Click");
}

void Form1::mnuF_Update_Click()
{
    Form1Log::Start("mnuF_Update_Click");
    // Method 1 fetches without BackUpData and JointData, which SetServerFolderInfo runs only for
    // method 2.
    UpdateServerFolderInfo(1);
    Form1Log::End("mnuF_Update_Click");
}

} // namespace KestrelApp
