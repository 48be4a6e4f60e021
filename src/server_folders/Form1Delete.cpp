// Deleting messages: the delete command's dispatch and the final deletion of server messages.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "fax/PollingPause.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "server_folders/MailRowKeys.h"
#include "server_folders/ServerDataList.h"
#include "server_folders/ServerListCells.h"
#include "server_folders/WaitCursor.h"

#include <QTreeWidget>

#include <exception>
#include <optional>

namespace KestrelApp {

using namespace ServerList;
using Platform::MessageBox;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

void Form1::mnuE_Delete_Click()
{
    Form1Log::Start("mnuE_Delete_Click");
    // A command that arrives while another operation holds the lock is dropped, not queued.
    if (!g_bCMenuClickEnabled)
        return;
    // Commands stay locked until the matching call at the end. Exceptions are caught in between so
    // that the unlocking is reached; an early return added inside the try block would leave the
    // window locked.
    ClickingEnabled(false, false);
    try {
        switch (nSelFolder) {
        case SEL_FOLDER::MSRecvFax:
        case SEL_FOLDER::MSMessage:
            DeleteServerMail();
            break;
        case SEL_FOLDER::MSSendFax:
            // Send results are not deleted from the client.
            break;
        case SEL_FOLDER::RecvFax:
        case SEL_FOLDER::SendFax:
        case SEL_FOLDER::WaitSendFax:
        case SEL_FOLDER::Non:
            // Trash, label counts and refill of the local folder.
            DeleteSelectLocalFiles();
            break;
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("mnuE_Delete_Click"), QString::fromLocal8Bit(e.what()));
    }
    ClickingEnabled(true, true);
    Form1Log::End("mnuE_Delete_Click");
}

bool Form1::DeleteServerMail()
{
    Form1Log::Start("DeleteServerMail");
    // No polling pass may refresh the list while the question is open or the request runs; and what is deleted
    // is what the user saw selected when asked, kept by id, whatever the events meanwhile do to the rows.
    const PollingPause pause(CheckArrivedMailTmr);
    const SEL_FOLDER folder = nSelFolder;
    const QList<QTreeWidgetItem*> rows = SelectedMailRows();
    // The rows come in list order: the last is the lowest in the list.
    const int highest = rows.isEmpty() ? -1 : MailListLV->indexOfTopLevelItem(rows.last());
    QStringList ids;
    for (QTreeWidgetItem* row : rows)
        ids.append(row->text(ColMessageId));
    const MsgResult answer = MessageBox::ask(QStringLiteral("メッセージを完全に削除します。\nよろしいですか？"),
                                             QStringLiteral("Tessela"), MsgIcon::Question, MsgButtons::YesNo);
    if (answer != MsgResult::Yes) {
        Form1Log::End("DeleteServerMail");
        return false;
    }
    if (ids.isEmpty()) {
        Form1Log::End("DeleteServerMail");
        return true;
    }
    const WaitCursor wait;
    const QByteArray type = folder == SEL_FOLDER::MSRecvFax ? "fax" : "msg";
    if (!httpCov.DeleteMessage(IdListText(ids, "receive_id[]"), type)) {
        Form1Log::End("DeleteServerMail");
        return true;
    }
    qint32* count = nullptr;
    stDataList* list = ServerFolderList(folder, &count);
    // The request let events through: the deleted messages are found again by id, and the list is redrawn only
    // while it still shows their folder.
    if (list && nSelFolder == folder) {
        MailRowKeys::Reselect(MailListLV, ColMessageId, ids);
        SetDeletetoDataList(MailListLV, list, *count);
        SetSVMailLV(list, *count, MailListLV);
        MailListLV->clearSelection();
        const int select = SelectionAfterDelete(highest, MailListLV->topLevelItemCount());
        if (QTreeWidgetItem* row = select >= 0 ? MailListLV->topLevelItem(select) : nullptr) {
            MailListLV->setCurrentItem(row);
            row->setSelected(true);
        }
    } else if (list) {
        QList<QByteArray> deleted;
        for (const QString& id : std::as_const(ids))
            deleted.append(Platform::toCp932(id));
        ServerDataList::RemoveRecords(list, *count, deleted);
    }
    if (list)
        UpdateUnReadCount(folder);
    UpdateTaskTrayIcon(-1);
    Form1Log::End("DeleteServerMail");
    return true;
}

// Removes the records of the selected rows from the list in memory. The rows themselves stay until
// the caller redraws them. nCount is a reference, so the caller's count follows the removal, and
// folders other than received faxes and voice messages are left unchanged.
void Form1::SetDeletetoDataList(QTreeWidget* pMailListLV, stDataList* pstrList, qint32& nCount)
{
    if (nSelFolder != SEL_FOLDER::MSRecvFax && nSelFolder != SEL_FOLDER::MSMessage)
        return;
    QList<QByteArray> ids;
    for (QTreeWidgetItem* row : pMailListLV->selectedItems())
        ids.append(Platform::toCp932(row->text(ColMessageId)));
    ServerDataList::RemoveRecords(pstrList, nCount, ids);
}

} // namespace KestrelApp
