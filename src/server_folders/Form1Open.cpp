// Opening server messages: downloading attachments, fetching send results, opening files, marking messages
// opened or unopened.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "local_folders/LocalFolderLayout.h"
#include "platform/Cp932.h"
#include "platform/DesktopOpener.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "server_folders/AttachmentFileName.h"
#include "server_folders/FaxViewerChoice.h"
#include "server_folders/MailRowKeys.h"
#include "server_folders/ServerDataList.h"
#include "server_folders/ServerListCells.h"
#include "server_folders/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>

#include <exception>

namespace KestrelApp {

using namespace ServerList;
using Platform::MessageBox;
using Platform::MsgButtons;
using Platform::MsgIcon;

namespace {

QString what(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// Changes nothing despite its name: it finds the message by id in the folder's list and composes
// the file name it is stored under. The mirror checks and the downloads both call it, so they
// agree on the name. An id that is not in the list gives an empty string.
QString Form1::SetNewFileName(const QString& pstrReceive_id, SEL_FOLDER nFolder)
{
    qint32* count = nullptr;
    const stDataList* list = ServerFolderList(nFolder, &count);
    // The records hold CP932 bytes, so the id is converted before the search. Without a counter 0
    // records are searched.
    const stDataList* record = FindRecord(list, count ? *count : 0, Platform::toCp932(pstrReceive_id));
    if (!record)
        return {};
    return AttachmentFileName(*record, nFolder, xmlData.nFaxFormat);
}

// Opens the one selected row in the way its folder needs: a local file directly, a send result as
// text in a message box, a received fax or voice message by download first and opening after.
void Form1::MailListLV_DoubleClick()
{
    Form1Log::Start("MailListLV_DoubleClick");
    const QList<QTreeWidgetItem*> rows = SelectedMailRows();
    if (!g_bCMenuClickEnabled || rows.isEmpty())
        return;
    if (rows.size() > 1) {
        MessageBox::ask(QStringLiteral("複数のファイルを同時に開くことは出来ません。"), QStringLiteral("Tessela"),
                        MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    // The returns above come before anything is switched off, so they have nothing to restore.
    // From here each case breaks and standard exceptions are caught, so that control reaches the
    // restoring lines at the end; a new case must not return early.
    ClickingEnabled(false, false);
    // Remembered so that a timer that was already stopped is not started at the end.
    const bool timerWasEnabled = CheckArrivedMailTmr->isActive();
    CheckArrivedMailTmr->stop();
    try {
        switch (nSelFolder) {
        case SEL_FOLDER::Non:
        case SEL_FOLDER::RecvFax:
        case SEL_FOLDER::SendFax:
        case SEL_FOLDER::WaitSendFax:
            // Marks an adapter fax read (which renames it), then opens column 1.
            OpenSelectLocalFile();
            break;
        case SEL_FOLDER::MSSendFax: {
            QString result;
            {
                // The inner block confines the wait cursor to the request, so it is gone before
                // the message box waits for the user.
                const WaitCursor wait;
                result = GetMessageTextHttp(GetReceive_idFromListView(MailListLV), GetFilepathFromListView(MailListLV),
                                            GetSend_detail_idFromListView(MailListLV));
            }
            // Nothing is shown for an empty result. If the request failed, GetMessageTextHttp has
            // already set the connection state.
            if (!result.isEmpty())
                MessageBox::ask(result, QStringLiteral("Tessela"), MsgIcon::Information, MsgButtons::Ok);
            break;
        }
        case SEL_FOLDER::MSRecvFax:
        case SEL_FOLDER::MSMessage: {
            // Folder and id are copied before the download, because its events may change the
            // view; both are compared with the view again before the row is marked.
            const SEL_FOLDER folder = nSelFolder;
            const QString id = GetReceive_idFromListView(MailListLV);
            // A stand-alone record filled from the row, with just the id, path and detail number.
            // The file name is not taken from it: GetAttachedFileHttp looks that up in the
            // folder's list by the id.
            stDataList record;
            setFieldText(record.szReceive_id, Platform::toCp932(id));
            setFieldText(record.szFilePath, Platform::toCp932(GetFilepathFromListView(MailListLV)));
            record.nSend_detail_id = GetSend_detail_idFromListView(MailListLV).toInt();
            // Named for the viewer by the record as it is before the download lets events through.
            QString title;
            qint32* count = nullptr;
            const stDataList* list = ServerFolderList(folder, &count);
            if (const stDataList* found = FindRecord(list, count ? *count : 0, Platform::toCp932(id));
                found && folder == SEL_FOLDER::MSRecvFax)
                title = FaxViewerChoice::ReceivedTitle(*found);
            QString path;
            {
                const WaitCursor wait;
                // One record gives at most one path, so the result holds no '|' separator and can
                // be opened as it is.
                path = GetAttachedFileHttp(&record, 1);
            }
            if (!path.isEmpty()) {
                OpenFile(path, title);
                // The service was told at the download: the message is read even when no program opened it. The
                // mark goes to its row as it is found now, after the events of the download.
                if (nSelFolder == folder && MailRowKeys::Reselect(MailListLV, ColMessageId, {id}) > 0)
                    MarkSelectedServerRows(false);
            }
            break;
        }
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("MailListLV_DoubleClick"), what(e));
    }
    // Undoes the two steps from the start of the method, the timer before the controls, also after
    // a caught exception.
    if (timerWasEnabled)
        CheckArrivedMailTmr->start();
    ClickingEnabled(true, true);
    UpdateTaskTrayIcon(-1);
    Form1Log::End("MailListLV_DoubleClick");
}

// Downloads the records into the work folder and returns the stored paths joined by '|'. A record
// missing from the folder's list is skipped, a failed transfer ends the loop: of three records, a
// missing second gives paths 1 and 3, a failing second gives path 1 alone. A result that is not
// empty therefore does not prove that all of them arrived.
QString Form1::GetAttachedFileHttp(const stDataList* pstrList, int nCount)
{
    Form1Log::Start("GetAttachedFileHttp");
    QStringList paths;
    try {
        // The folder the download began in, whatever the events of the transfers do to the view.
        const SEL_FOLDER folder = nSelFolder;
        QByteArray dataType;
        QByteArray dataSection;
        if (!pstrList || !DownloadParameters(folder, xmlData.nFaxFormat, dataType, dataSection)) {
            Form1Log::End("GetAttachedFileHttp");
            return {};
        }
        const QString work = GetWorkFolder();
        if (work.isEmpty()) {
            msgCls.LocalMsaage(QStringLiteral("一時フォルダを利用できません。\n") + LocalFolderLayout::WorkFolder());
            Form1Log::End("GetAttachedFileHttp");
            return {};
        }
        // Backups are made for received faxes alone, and just when the setting is 1. If the backup
        // folder cannot be opened, the reason is logged and the download goes on without a copy.
        const bool backup = xmlData.nAutoDeleteRcvFax == 1 && folder == SEL_FOLDER::MSRecvFax;
        QString backupError;
        const Platform::OpenedFolder backupFolder =
            backup ? LocalFolderLayout::OpenBackupRecvFaxFolder(xmlData, pstrMsgTelNo, backupError)
                   : Platform::OpenedFolder();
        if (backup && !backupFolder.isOpen())
            Form1Log::Error(pstrMsgTelNo, Form1Log::Name("GetAttachedFileHttp"), backupError);
        // Opened only when there is a backup folder to copy into; otherwise it stays closed and
        // the copy step below is skipped.
        const Platform::OpenedFolder workFolder =
            backupFolder.isOpen() ? LocalFolderLayout::OpenWorkFolder(backupError) : Platform::OpenedFolder();

        for (int i = 0; i < std::clamp(nCount, 0, MaxDataListCount); ++i) {
            const stDataList& record = pstrList[i];
            const QString id = Platform::fromCp932(fieldText(record.szReceive_id));
            QString name = SetNewFileName(id, folder);
            if (name.isEmpty()) {
                // Not in the folder's list (any more): no name to store it under.
                Form1Log::Error(pstrMsgTelNo, Form1Log::Name("GetAttachedFileHttp"),
                                QStringLiteral("no record for id ") + id);
                continue;
            }
            // name goes in as the bare file name to use under work and is read afterwards as the
            // path of the stored file, which is why the backup step takes the file name out of it
            // again.
            if (!httpCov.GetAttachedFileHttp(fieldText(record.szReceive_id), fieldText(record.szFilePath), dataType,
                                             dataSection, work, name, false, httpCovCls::LocalCopy::Scratch)) {
                // A full or unwritable work folder is this machine's trouble, not the service's: the connection
                // state stays as it is.
                if (httpCov.bLocalWriteFailed)
                    msgCls.LocalMsaage(QStringLiteral("一時フォルダを利用できません。\n") +
                                       LocalFolderLayout::WorkFolder());
                else
                    SetConnectionStatus(false, QStringLiteral("GetAttachedFile"),
                                        QStringLiteral("Kestrelメールサーバーに接続できませんでした。[003]"));
                // Local and service trouble both end the loop; the paths gathered so far are still
                // returned.
                break;
            }
            ReportServerSuccess(QStringLiteral("GetAttachedFile"));
            if (name.isEmpty())
                continue;
            paths.append(name);
            if (backupFolder.isOpen() && workFolder.isOpen()) {
                // An earlier backup of the same fax stays as it is.
                const QString fileName = QFileInfo(name).fileName();
                // holds is asked first, so no copy is tried over an existing backup. The record is
                // marked read only when this run made the copy; an older backup or a failed copy
                // leaves the mark alone. Using the fax list directly is right here because the
                // backup folder is opened for MSRecvFax alone.
                if (!backupFolder.holds(fileName) &&
                    workFolder.copyFile(fileName, backupFolder, fileName, &backupError))
                    ServerDataList::SetUnread(httpCov.stFaxList.data(), httpCov.nFaxListCnt,
                                              {fieldText(record.szReceive_id)}, false);
            }
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("GetAttachedFileHttp"), what(e));
    }
    Form1Log::End("GetAttachedFileHttp");
    return paths.join(QLatin1Char('|'));
}

// Fetches a send result for the texts of a list row. A detail number that is not numeric becomes 0
// through toInt. The empty string returned on failure looks the same as an empty answer, so
// callers cannot tell the two apart.
QString Form1::GetMessageTextHttp(const QString& pstrReceive_id, const QString& pstrFilePath,
                                  const QString& pstrSend_detail_id)
{
    QByteArray text;
    if (!httpCov.GetMessageTextHttp(Platform::toCp932(pstrReceive_id), Platform::toCp932(pstrFilePath),
                                    pstrSend_detail_id.toInt(), text)) {
        SetConnectionStatus(false, QStringLiteral("GetMessageText"),
                            QStringLiteral("Kestrelメールサーバーに接続できませんでした。[005]"));
        return {};
    }
    ReportServerSuccess(QStringLiteral("GetMessageText"));
    return Platform::fromCp932(text);
}

// Offers the file to the program's own viewer first and falls back to the desktop's program when
// Show declines. False means that neither took it, and the user has then been told.
bool Form1::OpenFile(const QString& pstrFullPath, const QString& pstrViewerTitle)
{
    Form1Log::Start("OpenFile");
    if (FaxViewerChoice::Show(*this, pstrFullPath, pstrViewerTitle)) {
        Form1Log::End("OpenFile");
        return true;
    }
    // Judged by how the desktop's opener ends: it fails when no program is associated with the file's type.
    QString error;
    if (!Platform::OpenWithAssociatedProgram(pstrFullPath, &error)) {
        msgCls.LocalMsaage(Platform::NoAssociatedProgramMessage(pstrFullPath));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("OpenFile"),
                        QStringLiteral("cannot open ") + pstrFullPath + QStringLiteral(": ") + error);
        return false;
    }
    Form1Log::End("OpenFile");
    return true;
}

// Tells the service about the selected messages, then marks their rows. bFlg true means unread,
// false read. The return value is true even after a caught exception, so it says nothing about
// success.
bool Form1::OpenUnOpenedMail(bool bFlg)
{
    Form1Log::Start("OpenUnOpenedMail");
    try {
        const SEL_FOLDER folder = nSelFolder;
        const QStringList ids = MailRowKeys::Selected(MailListLV, ColMessageId);
        // Send results reach no request here, though their rows still go on to the marking step
        // below.
        if (!ids.isEmpty() && (folder == SEL_FOLDER::MSRecvFax || folder == SEL_FOLDER::MSMessage)) {
            const QByteArray type = folder == SEL_FOLDER::MSRecvFax ? "fax" : "msg";
            // What the service answers does not change the marks here.
            httpCov.OpenUnOpenedMsg(IdListText(ids, "id_list[]"), type, bFlg);
        }
        // The request let events through: the rows are found again by id.
        if (nSelFolder == folder) {
            // MarkSelectedServerRows works on the selection, so the rows have to be selected again
            // by id before it runs. If the user has moved to another folder meanwhile, no row is
            // marked.
            MailRowKeys::Reselect(MailListLV, ColMessageId, ids);
            MarkSelectedServerRows(bFlg);
        }
        UpdateTaskTrayIcon(-1);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("OpenUnOpenedMail"), what(e));
    }
    Form1Log::End("OpenUnOpenedMail");
    return true;
}

// Common path of the two menu commands. While another operation runs it does nothing and gives no
// message.
void Form1::MarkSelectedRows(bool bUnread)
{
    if (!g_bCMenuClickEnabled)
        return;
    const WaitCursor wait;
    ClickingEnabled(false, false);
    // The two branches count in opposite senses: the server side takes "unread", the local side
    // "read", hence the negation. For bUnread false they are called as OpenUnOpenedMail(false) and
    // SetReadSelectLocalFile(true).
    if (IsServerFolder(nSelFolder))
        OpenUnOpenedMail(bUnread);
    else
        SetReadSelectLocalFile(!bUnread);
    ClickingEnabled(true, true);
}

// Marks the selected rows as read and opens no file; opening is done by the double click.
void Form1::mnuE_Open_Click()
{
    Form1Log::Start("mnuE_Open_Click");
    MarkSelectedRows(false);
    Form1Log::End("mnuE_Open_Click");
}

void Form1::mnuE_UnOpened_Click()
{
    Form1Log::Start("mnuE_UnOpened_Click");
    MarkSelectedRows(true);
    Form1Log::End("mnuE_UnOpened_Click");
}

} // namespace KestrelApp
