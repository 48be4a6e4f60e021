// The server folder view: refresh of the three service folders, filling the list, label counts, sorting and the
// folder selector.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "dialogs/ClickableLabel.h"
#include "foundation/RegCls.h"
#include "local_folders/LocalReadMark.h"
#include "platform/Cp932.h"
#include "server_folders/ListViewItemComparer.h"
#include "server_folders/ServerDataList.h"
#include "server_folders/ServerListCells.h"
#include "server_folders/WaitCursor.h"
#include "service/ServiceJson.h"
#include "service/Transport.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <exception>

namespace KestrelApp {

using namespace ServerList;

namespace {

// The length is bounded by the field size because a field filled to its last byte has no
// terminator: four bytes "ABCD" in a char[4] give four characters and nothing beyond them is read.
QString text(const char* field, size_t size)
{
    return Platform::fromCp932(QByteArray(field, static_cast<qsizetype>(strnlen(field, size))));
}
// Takes the size from the array type, so a record field cannot be read with the wrong length.
template <size_t N> QString text(const char (&field)[N])
{
    return text(field, N);
}

QString what(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// The pointers lead into httpCov and are not copies: a change made through them, as
// MarkSelectedServerRows does, changes the stored records. Local folders and Non give null for
// both the list and the count, which callers must check. ppCount itself may be null.
stDataList* Form1::ServerFolderList(SEL_FOLDER nFolder, qint32** ppCount)
{
    qint32* count = nullptr;
    stDataList* list = nullptr;
    switch (nFolder) {
    case SEL_FOLDER::MSRecvFax:
        list = httpCov.stFaxList.data();
        count = &httpCov.nFaxListCnt;
        break;
    case SEL_FOLDER::MSSendFax:
        list = httpCov.stSendList.data();
        count = &httpCov.nSendListCnt;
        break;
    case SEL_FOLDER::MSMessage:
        list = httpCov.stMsgList.data();
        count = &httpCov.nMsgListCnt;
        break;
    default:
        break;
    }
    if (ppCount)
        *ppCount = count;
    return list;
}

// Fetches the three service folders, then runs the automatic work and shows the current folder
// again. It returns true even after a failure; the outcome is kept in bLastUpdateServerFolder and
// bSVFolderListed instead.
bool Form1::UpdateServerFolderInfo(int nGetMethod)
{
    Form1Log::Start("UpdateServerFolderInfo");
    const bool timerWasEnabled = CheckArrivedMailTmr->isActive();
    // Run inside another operation (the login, a reconnection in the middle of a download), the refresh leaves the
    // busy gate closed for that operation to open when it ends.
    const bool gateWasOpen = g_bCMenuClickEnabled;
    // Counts refreshes that are under way, nested ones included. It is lowered again before
    // RunPutOffWork, so that work no longer sees this refresh as running.
    ++nServerRefreshDepth;
    {
        const WaitCursor wait;
        try {
            CheckArrivedMailTmr->stop();
            ClickingEnabled(false, false);
            ShowProcessingMsg(QStringLiteral("センターフォルダ更新中です。しばらくお待ちください．．．"), false);
            // The new-arrival mark: the refresh shows what arrived.
            Tag.clear();

            // The fetch precedes the redisplay, because the label handlers below only show what
            // httpCov already holds.
            SetServerFolderInfo(nGetMethod);

            if (GetAutoPrintInfo_Flag() && xmlData.nFaxFormat != 1)
                AutoPrint();

            // Redisplay the current folder; a folder of the tree is not refilled.
            switch (nSelFolder) {
            // Going through the handlers does more than refill: SetCursel also moves the keyboard
            // focus to the folder's label, and the rows are built anew, so the old selection is
            // gone.
            case SEL_FOLDER::MSRecvFax:
                lblMSRecvFax_Click();
                break;
            case SEL_FOLDER::MSSendFax:
                lblMSSendFax_Click();
                break;
            case SEL_FOLDER::MSMessage:
                lblMessage_Click();
                break;
            case SEL_FOLDER::RecvFax:
                lblRecvFax_Click();
                break;
            case SEL_FOLDER::SendFax:
                lblSendFax_Click();
                break;
            case SEL_FOLDER::WaitSendFax:
                lblWaitSendFax_Click();
                break;
            case SEL_FOLDER::Non:
                break;
            }

            UpdateTaskTrayIcon(-1);

            if (xmlData.nAutoDownload == 1) {
                AutoDownloadFile();
                AutoDownloadFileCleaning();
            }
            if (blnIsLogIn)
                ForwardLocalRecvFax();
        } catch (const std::exception& e) {
            // An exception skips the remaining steps of the refresh but not the clean-up: the
            // timer, the click gate, the message and the depth counter are put back below in
            // either case.
            Form1Log::Error(pstrMsgTelNo, Form1Log::Name("UpdateServerFolderInfo"), what(e));
        }
        if (timerWasEnabled)
            CheckArrivedMailTmr->start();
        // Puts back the state found on entry rather than simply opening the gate.
        ClickingEnabled(gateWasOpen, gateWasOpen);
    }
    HideProcessingMsg();
    repaint();
    --nServerRefreshDepth;
    Form1Log::End("UpdateServerFolderInfo");
    RunPutOffWork();
    return true;
}

// Fetches folders 1 to 3 in turn and notes for each whether a real list came. One failed folder
// does not stop the others unless the transfers have ended. Like its caller, it returns true
// regardless.
bool Form1::SetServerFolderInfo(int nGetMethod)
{
    Form1Log::Start("SetServerFolderInfo");
    try {
        statusBarPanels[0]->setText(QStringLiteral("Kestrelセンターデータ取得中..."));
        // For method 2 the backup comes once, before the first fetch, and the joining follows each
        // fetch. JointData runs even for a folder that was not listed, and before the loop can
        // break off.
        if (nGetMethod == 2)
            httpCov.BackUpData();
        bool all = true;
        for (int folder = 1; folder <= 3; ++folder) {
            const bool listed = SetSVFolderInfo(nullptr, nGetMethod, folder);
            // Indexed by the folder number itself, so slot 0 is not used here.
            bSVFolderListed[static_cast<size_t>(folder)] = listed;
            // One miss is enough: results of true, false, true leave all at false.
            all = all && listed;
            if (nGetMethod == 2)
                httpCov.JointData(folder);
            if (!listed && TransfersEnded())
                break; // the program is ending
        }
        // The way back online fetches the folders again when this refresh missed one.
        bLastUpdateServerFolder = all;
        UpdateUnReadCount(httpCov.stFaxList.data(), httpCov.nFaxListCnt, SEL_FOLDER::MSRecvFax);
        UpdateUnReadCount(httpCov.stMsgList.data(), httpCov.nMsgListCnt, SEL_FOLDER::MSMessage);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SetServerFolderInfo"), what(e));
    }
    statusBarPanels[0]->clear();
    Form1Log::End("SetServerFolderInfo");
    return true;
}

// The parameter nSelFolder hides the member of the same name: here it is the folder to fetch, not
// the one shown. False can mean two things: the fetch failed, which is reported as a lost
// connection, or an answer came that is no JSON object, which still counts as a working
// connection.
bool Form1::SetSVFolderInfo(stDataList* pstrList, int nGetMethod, int nSelFolder)
{
    const bool fetched = httpCov.GetMailList(pstrList, nGetMethod, nSelFolder);
    if (!fetched) {
        SetConnectionStatus(false, QStringLiteral("SetSVFolderInfo"),
                            QStringLiteral("Kestrelメールサーバーに接続できませんでした。[004]"));
        return false;
    }
    ReportServerSuccess(QStringLiteral("SetSVFolderInfo"));
    // The service client takes an answer that is no JSON for an empty folder; for the mirror of the automatic
    // download only a real list counts, so such an answer never empties it. The answer is read by the client's own
    // reader, so what counts as a list here is what the client read as one.
    return ServiceJson::isObject(http().TransferData());
}

void Form1::ReportServerSuccess(const QString& pstrFuncName)
{
    // Held at true so that coming back online does not start another refresh from inside this operation.
    const bool previous = bLastUpdateServerFolder;
    bLastUpdateServerFolder = true;
    SetConnectionStatus(true, pstrFuncName, QStringLiteral("Kestrelメールサーバーへの接続に成功しました。"));
    // The earlier value returns, so the judgement on the whole refresh stays with
    // SetServerFolderInfo.
    bLastUpdateServerFolder = previous;
}

// The titles follow nSelFolder, so that must be current. Writing them also wipes a sort mark from
// these two columns; SetSortSymbol depends on this and adds its mark afterwards.
void Form1::SetMailLVItemName()
{
    const FolderHeaders headers = HeadersFor(nSelFolder);
    QTreeWidgetItem* header = MailListLV->headerItem();
    header->setText(ColFileName, headers.fileName);
    header->setText(ColSize, headers.size);
    header->setTextAlignment(ColFileName, headers.fileNameAlignment);
}

bool Form1::SetSVMailLV(const stDataList* pstrList, int nCount, QTreeWidget* pMailListLV)
{
    try {
        // A local folder's filling still going on was for the list that is now replaced.
        if (pMailListLV == MailListLV)
            localListFill.reset();
        // clear() deletes the row items, so pointers to rows taken before this call must not be
        // used after it.
        pMailListLV->clear();
        SetMailLVItemName();
        // A null list or a negative count gives no rows, and a count above MaxDataListCount is cut
        // to it.
        const int count = pstrList ? std::clamp(nCount, 0, MaxDataListCount) : 0;
        for (int i = 0; i < count; ++i) {
            const stDataList& r = pstrList[i];
            SetSubItemToListView(pMailListLV, text(r.szFilePath), text(r.szReceive_id),
                                 QString::number(r.nSend_detail_id), DateCell(text(r.szDateTime)),
                                 text(r.szDisplayName), text(r.szStatus), SizeCell(nSelFolder, r.nSize), r.bUnread,
                                 true);
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SetSVMailLV"), what(e));
        return true;
    }
    // Rows are added in record order and sorted once at the end. This also brings back the sort
    // mark that SetMailLVItemName removed above.
    SetSort(nSortColNo, bSortAscending);
    setStatusListCount();
    return true;
}

void Form1::SetSubItemToListView(QTreeWidget* pMailListLV, const QString& pstrFilePath, const QString& pstrReceive_id,
                                 const QString& pstrSend_detail_id, const QString& pstrDate, const QString& pstrName,
                                 const QString& pstrResult, const QString& pstrSize, bool bUnread, bool bBold)
{
    // The row is filled while it belongs to no list, so setting its cells makes the list send no
    // change signals. addTopLevelItem then hands its ownership to the list.
    auto* row = new QTreeWidgetItem;
    row->setText(ColText, QString());
    row->setText(ColFilePath, pstrFilePath);
    row->setText(ColMessageId, pstrReceive_id);
    row->setText(ColSendDetailId, pstrSend_detail_id);
    row->setText(ColIsRead, bUnread ? QStringLiteral("True") : QStringLiteral("False"));
    row->setText(ColDate, pstrDate);
    row->setText(ColTelNo, pstrName);
    row->setText(ColFileName, pstrResult);
    row->setText(ColSize, pstrSize);
    row->setTextAlignment(ColFileName, HeadersFor(nSelFolder).fileNameAlignment);
    row->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    QFont font = pMailListLV->font();
    // bBold only permits bold type; a read row stays plain whatever it says.
    font.setBold(bUnread && bBold);
    for (int column = 0; column < ColumnCount; ++column)
        row->setFont(column, font);
    pMailListLV->addTopLevelItem(row);
}

void Form1::setStatusListCount()
{
    statusBarPanels[3]->setText(QStringLiteral(" 件数: %1").arg(MailListLV->topLevelItemCount()));
}

// Finds the stored records of a service folder. For the other folders it passes a null list, and
// the overload below gets their number in other ways.
void Form1::UpdateUnReadCount(SEL_FOLDER nFolder)
{
    qint32* count = nullptr;
    const stDataList* list = ServerFolderList(nFolder, &count);
    UpdateUnReadCount(list, count ? *count : 0, nFolder);
}

// Writes a folder's name and number on its label. The service folders are counted from pstrList;
// the local ones ignore it. nLocalUnread matters for RecvFax only.
void Form1::UpdateUnReadCount(const stDataList* pstrList, int nCount, SEL_FOLDER nFolder, int nLocalUnread)
{
    try {
        ClickableLabel* label = nullptr;
        QString base;
        int count = 0;
        switch (nFolder) {
        case SEL_FOLDER::Non:
            // A tree folder has no label. Each other case must set one, because label is used
            // without a check after the switch.
            return;
        case SEL_FOLDER::MSRecvFax:
            label = lblMSRecvFax;
            base = QStringLiteral("受信FAX");
            count = ServerDataList::CountUnread(pstrList, nCount);
            break;
        case SEL_FOLDER::MSSendFax:
            label = lblMSSendFax;
            base = QStringLiteral("FAX送信履歴");
            count = ServerDataList::CountUnread(pstrList, nCount);
            break;
        case SEL_FOLDER::MSMessage:
            label = lblMessage;
            base = QStringLiteral("メッセージ");
            count = ServerDataList::CountUnread(pstrList, nCount);
            break;
        case SEL_FOLDER::RecvFax: {
            label = lblRecvFax;
            base = QStringLiteral("受信FAX");
            QString pstn;
            // The conditions run from left to right, so the registry is read only when logged in
            // with the adapter program present. A missing or empty value keeps the default name.
            if (blnIsLogIn && IsAdapterProgramPresent() &&
                RegCls::ReadQueryValue(QLatin1String(RegValue::PstnNo), pstn) && !pstn.isEmpty())
                base = pstn;
            // Zero is a valid count and is taken as it stands; only a negative value has the
            // folder counted here.
            count = nLocalUnread >= 0
                        ? nLocalUnread
                        : LocalReadMark::GetUnReadLocalFileCount(xmlData.pstrFaxSendRecvWorkFolderName, pstrMsgTelNo);
            break;
        }
        case SEL_FOLDER::SendFax:
            // The count stays 0, so this label shows its name alone in plain type.
            label = lblSendFax;
            base = QStringLiteral("送信FAX");
            break;
        case SEL_FOLDER::WaitSendFax:
            label = lblWaitSendFax;
            base = QStringLiteral("送信待ちFAX");
            count = GetCountWaitSendFax();
            break;
        }
        QFont font = label->font();
        if (count > 0) {
            // Faxes waiting to be sent are set apart from unread ones by the brackets: 3 gives
            // "送信待ちFAX[3]" but "受信FAX(3)". A count of 0 shows neither brackets nor bold type.
            const bool waiting = nFolder == SEL_FOLDER::WaitSendFax;
            label->setText(base + (waiting ? QStringLiteral("[%1]") : QStringLiteral("(%1)")).arg(count));
            font.setBold(true);
        } else {
            label->setText(base);
            font.setBold(false);
        }
        label->setFont(font);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("UpdateUnReadCount"), what(e));
    }
}

} // namespace KestrelApp
