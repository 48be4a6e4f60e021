// The message list while a local folder is current: its rows read back from the files, the read mark of the
// adapter's received faxes, the file rename and the local halves of opening and deleting.

#include "app/Form1.h"

#include "app/Form1Log.h"
#include "local_folders/CommonShell.h"
#include "local_folders/FileReNameFrm.h"
#include "local_folders/LocalFileName.h"
#include "local_folders/LocalFolderLayout.h"
#include "local_folders/LocalListFill.h"
#include "local_folders/LocalReadMark.h"
#include "server_folders/FaxViewerChoice.h"
#include "server_folders/MailRowKeys.h"
#include "server_folders/ServerListCells.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>

#include <exception>

namespace KestrelApp {

using namespace ServerList;

namespace {

// Tells the fax folders on the disk from the tree folders; SetLocalMailLV uses it to filter their
// files.
bool adapterFolder(SEL_FOLDER folder)
{
    return folder == SEL_FOLDER::RecvFax || folder == SEL_FOLDER::SendFax || folder == SEL_FOLDER::WaitSendFax;
}

// The flag of a read message in IMAP's spelling. SetLocalMailLV passes it on and SetSubItemLV
// looks for it; its absence means unread.
const QString kSeen = QStringLiteral("\\Seen");

// The next slice of a filling waits on a timer, not a posted call: posted calls, always ready, would be handled
// before any timer and starve the window's own.
constexpr int kSliceGapMs = 1;

} // namespace

// Gives the disk folder behind the current selection. The server folders have none and give an
// empty string, which SetLocalMailLV turns into an empty list.
QString Form1::CurrentLocalFolderPath() const
{
    switch (nSelFolder) {
    case SEL_FOLDER::RecvFax:
        return xmlData.pstrFaxSendRecvWorkFolderName;
    case SEL_FOLDER::SendFax:
        return xmlData.pstrFaxSendSendWorkFolderName;
    case SEL_FOLDER::WaitSendFax:
        return LocalFolderLayout::WaitingFaxFolder(xmlData, pstrMsgTelNo);
    case SEL_FOLDER::Non:
        return GetSelectLocalTVFullPath();
    default:
        return QString();
    }
}

bool Form1::SetLocalMailLV(const QString& pstrFolder)
{
    Form1Log::Start("SetLocalMailLV");
    try {
        // A filling still going on was for the list that is now replaced.
        localListFill.reset();
        MailListLV->clear();
        SetMailLVItemName();
        nListedUnreadCount = 0;
        const QDir dir(pstrFolder);
        if (!pstrFolder.isEmpty() && dir.exists()) {
            auto fill = std::make_shared<LocalListFill>();
            fill->folder = pstrFolder;
            fill->kind = nSelFolder;
            fill->names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
            // The received folder's label counts what this listing found, as a listing of its own would.
            nListedUnreadCount = LocalReadMark::CountUnread(fill->names);
            if (!FillLocalMailRows(*fill, nLocalFillFirstSliceMs)) {
                localListFill = fill;
                QTimer::singleShot(kSliceGapMs, this, [this, fill] { ContinueLocalMailLV(fill); });
            }
        }
        SetSort(nSortColNo, bSortAscending);
    } catch (const std::exception& e) {
        localListFill.reset();
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SetLocalMailLV"), QString::fromLocal8Bit(e.what()));
    }
    setStatusListCount();
    Form1Log::End("SetLocalMailLV");
    return true;
}

bool Form1::FillLocalMailRows(LocalListFill& fill, qint64 nBudgetMs)
{
    QElapsedTimer spent;
    spent.start();
    const QDir dir(fill.folder);
    // The adapter's folders show their faxes only.
    const bool faxesOnly = adapterFolder(fill.kind);
    const bool recvFax = fill.kind == SEL_FOLDER::RecvFax;
    constexpr qsizetype kRowsBetweenLooks = 64;
    while (fill.next < fill.names.size()) {
        const QString& name = fill.names[fill.next++];
        if (faxesOnly && !name.endsWith(QStringLiteral(".tif"), Qt::CaseInsensitive))
            continue;
        const QString path = dir.filePath(name);
        LocalFileColumns columns;
        LocalFileName::FileNameIsDivided(path, columns, pstrMsgTelNo);
        const QString flags = recvFax && LocalReadMark::IsUnReadLocalFile(path) ? QString() : kSeen;
        SetSubItemLV(path, columns.id, fill.dates.cell(columns.dateText), columns.telNo, columns.fileName,
                     columns.sizeText, flags, recvFax);
        ++fill.rows;
        if (fill.next % kRowsBetweenLooks == 0 && spent.elapsed() >= nBudgetMs)
            return fill.next >= fill.names.size();
    }
    return true;
}

void Form1::ContinueLocalMailLV(const std::shared_ptr<LocalListFill>& fill)
{
    // Another filling or emptying of the list has ended this one.
    if (localListFill != fill)
        return;
    if (MailListLV->topLevelItemCount() != fill->rows) {
        localListFill.reset();
        return;
    }
    try {
        if (!FillLocalMailRows(*fill, nLocalFillNextSliceMs)) {
            setStatusListCount();
            QTimer::singleShot(kSliceGapMs, this, [this, fill] { ContinueLocalMailLV(fill); });
            return;
        }
        localListFill.reset();
        // In the order the list shows now, which the user may have chosen while it filled.
        SetSort(nListSortCol, bListSortAscending);
    } catch (const std::exception& e) {
        localListFill.reset();
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SetLocalMailLV"), QString::fromLocal8Bit(e.what()));
    }
    setStatusListCount();
}

void Form1::SetSubItemLV(const QString& pstrFullPath, const QString& pstrId, const QString& pstrDate,
                         const QString& pstrTelNo, const QString& pstrFileName, const QString& pstrSize,
                         const QString& pstrFlags, bool bBold)
{
    auto* row = new QTreeWidgetItem(MailListLV);
    // The columns a local row leaves empty hold nothing at all, and the size column is right-aligned by the list's
    // delegate: a stored empty text or alignment costs memory on every row.
    row->setText(ColFilePath, pstrFullPath);
    row->setText(ColMessageId, pstrId);
    row->setText(ColDate, pstrDate);
    row->setText(ColTelNo, pstrTelNo);
    row->setText(ColFileName, pstrFileName);
    row->setText(ColSize, pstrSize);
    if (bBold && !pstrFlags.contains(kSeen)) {
        for (int column = 0; column < ColumnCount; ++column) {
            QFont font = row->font(column);
            font.setBold(true);
            row->setFont(column, font);
        }
    }
}

// Spreads the parsed columns over separate output strings. All five are overwritten even when the
// answer is false.
bool Form1::FileNameIsDivided(const QString& pstrFullPath, QString& pstrId, QString& pstrDate, QString& pstrTelNo,
                              QString& pstrFileName, QString& pstrSize) const
{
    LocalFileColumns columns;
    const bool divided = LocalFileName::FileNameIsDivided(pstrFullPath, columns, pstrMsgTelNo);
    pstrId = columns.id;
    pstrDate = columns.dateText;
    pstrTelNo = columns.telNo;
    pstrFileName = columns.fileName;
    pstrSize = columns.sizeText;
    return divided;
}

QString Form1::ChgFileSize(qint64 lSize)
{
    return LocalFileName::ChgFileSize(lSize);
}

bool Form1::IsUnReadLocalFile(const QString& pstrPath)
{
    return LocalReadMark::IsUnReadLocalFile(pstrPath);
}

int Form1::GetUnReadLocalFileCount(const QString& pstrFolder) const
{
    return LocalReadMark::GetUnReadLocalFileCount(pstrFolder, pstrMsgTelNo);
}

bool Form1::GetReadLocalFileName(const QString& pstrPath, bool bRead, QString& pstrNewPath, QString& pstrNewName)
{
    return LocalReadMark::GetReadLocalFileName(pstrPath, bRead, pstrNewPath, pstrNewName);
}

bool Form1::SetReadLocalFile(const QString& pstrPath, bool bRead) const
{
    return LocalReadMark::SetReadLocalFile(pstrPath, bRead, pstrMsgTelNo);
}

// Sums up the read state of the selection as a number: 1 all read, 2 all unread, 3 both, 0 nothing
// selected. SetEditMenu casts it to ReadMix, so these values are fixed.
int Form1::IsReadSelectLocalFile() const
{
    bool anyRead = false;
    bool anyUnread = false;
    const QList<QTreeWidgetItem*> rows = MailListLV->selectedItems();
    for (const QTreeWidgetItem* row : rows) {
        if (IsUnReadLocalFile(row->text(ColFilePath)))
            anyUnread = true;
        else
            anyRead = true;
    }
    if (anyRead && anyUnread)
        return 3;
    if (anyUnread)
        return 2;
    return anyRead ? 1 : 0;
}

// Marks the selected received faxes as read or unread by renaming their files, then brings the
// rows, the counter, the font and the tray icon into line. In other folders it does nothing and
// answers true, so callers need not check the folder.
bool Form1::SetReadSelectLocalFile(bool bRead)
{
    if (nSelFolder != SEL_FOLDER::RecvFax)
        return true;
    try {
        const QList<QTreeWidgetItem*> rows = SelectedMailRows();
        for (QTreeWidgetItem* row : rows) {
            const QString path = row->text(ColFilePath);
            QString newPath;
            QString newName;
            GetReadLocalFileName(path, bRead, newPath, newName);
            // The row takes the new path only if the file was really renamed; after a failure it
            // keeps naming the file that exists.
            if (SetReadLocalFile(path, bRead)) {
                row->setText(ColFilePath, newPath);
                row->setText(ColFileName, newName);
            }
        }
        // Comes after the renaming, as the read state is part of the files' names.
        UpdateUnReadCount(SEL_FOLDER::RecvFax);
        SetSelectedItemsFont(MailListLV, !bRead);
        UpdateTaskTrayIcon(-1);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::SetReadSelectLocalFile"),
                        QString::fromLocal8Bit(e.what()));
    }
    return true;
}

void Form1::mnuE_FileName_Click()
{
    if (!g_bCMenuClickEnabled)
        return;
    ShowFileReNameDlg();
}

bool Form1::ShowFileReNameDlg()
{
    Form1Log::Start("ShowFileReNameDlg");
    try {
        const QStringList selected = MailRowKeys::Selected(MailListLV, ColFilePath);
        if (selected.size() != 1)
            return false;
        // The dialog lets events through, which may refill the list: its row is found again by path afterwards.
        const QString path = selected.front();
        FileReNameFrm dialog(this);
        if (!dialog.ShowFileReNameFrm(path, MailRowKeys::Selected(MailListLV, ColFileName).value(0)))
            return false;
        // Inside the folder as opened: a name taken meanwhile (a link too) is a failure, never written through.
        const QFileInfo from(path);
        const QFileInfo to(dialog.pstrNewFilePath);
        QString error;
        const Platform::OpenedFolder source = Platform::OpenedFolder::openShared(from.absolutePath(), false, &error);
        const Platform::OpenedFolder target = Platform::OpenedFolder::openShared(to.absolutePath(), false, &error);
        if (!source.isOpen() || !target.isOpen() || !source.moveFile(from.fileName(), target, to.fileName(), &error)) {
            Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::ShowFileReNameDlg"), error);
            return false;
        }
        if (QTreeWidgetItem* row = MailRowKeys::Find(MailListLV, ColFilePath, path)) {
            LocalFileColumns columns;
            LocalFileName::FileNameIsDivided(dialog.pstrNewFilePath, columns, pstrMsgTelNo);
            row->setText(ColFilePath, dialog.pstrNewFilePath);
            row->setText(ColFileName, dialog.pstrNewFileName);
            row->setText(ColDate, LocalFileName::DateCellText(columns.dateText));
            row->setText(ColTelNo, columns.telNo);
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::ShowFileReNameDlg"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    Form1Log::End("ShowFileReNameDlg");
    return true;
}

bool Form1::OpenSelectLocalFile()
{
    const QList<QTreeWidgetItem*> rows = SelectedMailRows();
    if (rows.isEmpty())
        return false;
    // The renaming changes neither the number nor the date the row shows.
    const QString title = FaxViewerChoice::LocalTitle(nSelFolder, rows.front()->text(ColFileName),
                                                      rows.front()->text(ColDate), rows.front()->text(ColTelNo));
    SetReadSelectLocalFile(true);
    // Column 1 as it is after the renaming, read from the row as it is now.
    return OpenFile(GetFileFullPassLV(MailListLV), title);
}

// Moves the files of the selected rows to the trash, with one question for all of them. The answer
// true means only that no exception occurred: it also comes back when the user declined or nothing
// was left to delete.
bool Form1::SelectMailDelete()
{
    Form1Log::Start("SelectMailDelete");
    try {
        QStringList paths;
        const QList<QTreeWidgetItem*> rows = SelectedMailRows();
        for (const QTreeWidgetItem* row : rows) {
            const QString path = row->text(ColFilePath);
            // Rows whose file has vanished since the list was filled are left out, so they are not
            // part of the question.
            if (QFileInfo(path).isFile())
                paths << path;
        }
        if (!paths.isEmpty())
            CommonShell::Shell::MoveTrashBox(paths, pstrMsgTelNo);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SelectMailDelete"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    Form1Log::End("SelectMailDelete");
    return true;
}

void Form1::DeleteSelectLocalFiles()
{
    SelectMailDelete();
    SetLocalMailLV(CurrentLocalFolderPath());
    if (nSelFolder == SEL_FOLDER::RecvFax) {
        // The listing that filled the list again has just counted the unread faxes.
        UpdateUnReadCount(nullptr, 0, SEL_FOLDER::RecvFax, nListedUnreadCount);
        UpdateTaskTrayIcon(-1);
    } else if (nSelFolder == SEL_FOLDER::WaitSendFax) {
        UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
    }
}

} // namespace KestrelApp
