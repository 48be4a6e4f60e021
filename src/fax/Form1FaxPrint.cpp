// Fax printing: the automatic print of unread received faxes after a refresh and the print command for the
// selected faxes, both through the fax print component on the default printer.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "fax/PrintFolder.h"
#include "platform/Cp932.h"
#include "platform/FaxPrintCom.h"
#include "platform/MessageBox.h"
#include "server_folders/MailRowKeys.h"
#include "server_folders/ServerDataList.h"
#include "server_folders/ServerListCells.h"
#include "server_folders/WaitCursor.h"

#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <exception>
#include <stdexcept>
#include <vector>

namespace KestrelApp {

using namespace ServerList;
using Platform::FaxPrintCom;
using Platform::MessageBox;
using Platform::MsgButtons;
using Platform::MsgIcon;

namespace {

QString what(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

// A candidate of the automatic print: unread, and a TIFF by its service file path.
bool IsAutoPrintCandidate(const stDataList& record)
{
    return record.bUnread &&
           !Platform::fromCp932(fieldText(record.szFilePath)).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
}

// Makes the print folder or throws with the reason, so the operation's own error handling reports it.
void CreatePrintFolder(QString& folder)
{
    QString error;
    if (!PrintFolder::Create(folder, error))
        throw std::runtime_error(error.toStdString());
}

} // namespace

bool Form1::PrintCheck(bool bShowMsg)
{
    if (!FaxPrintCom::current().defaultPrinterName().isEmpty())
        return true;
    if (bShowMsg)
        msgCls.LocalMsaage(QStringLiteral("通常使うプリンタを設定して下さい。"));
    return false;
}

QString Form1::GetPrintFolderName()
{
    const QString name = PrintFolder::NewName(GetWorkFolder());
    if (name.isEmpty())
        throw std::runtime_error(QStringLiteral("印刷用のフォルダ名を決められませんでした。").toStdString());
    return name;
}

bool Form1::GetAutoPrintInfo_Flag() const
{
    return xmlData.nFaxPrintAutomaticOperation == 1;
}

QString Form1::GetAutoPrintInfo_Size() const
{
    return xmlData.nFaxPrintSize == 1 ? xmlData.pstrFaxPrintSize : QString();
}

bool Form1::FaxPrint(const QString& pstrFolder)
{
    Form1Log::Start("FaxPrint");
    const bool timerWasEnabled = CheckArrivedMailTmr->isActive();
    CheckArrivedMailTmr->stop();
    bool result = false;
    try {
        const QString size = GetAutoPrintInfo_Size();
        repaint();
        FaxPrintCom& component = FaxPrintCom::current();
        result = component.FaxPrintRun(pstrFolder, size);
        if (!result)
            Form1Log::Error(pstrMsgTelNo, Form1Log::Name("FaxPrint"), component.lastError());
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("FaxPrint"), what(e));
        result = false;
    }
    if (timerWasEnabled)
        CheckArrivedMailTmr->start();
    Form1Log::End("FaxPrint");
    return result;
}

void Form1::ReportUnreadablePages(const QString& unreadable)
{
    if (unreadable.isEmpty())
        return;
    for (const QString& line : unreadable.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("AutoPrint"), line);
}

bool Form1::AutoPrint()
{
    Form1Log::Start("AutoPrint");
    if (!PrintCheck(false)) {
        Form1Log::End("AutoPrint");
        return false;
    }
    const SEL_FOLDER rememberedFolder = nSelFolder;
    nSelFolder = SEL_FOLDER::MSRecvFax;
    QString folder;
    bool result = false;
    try {
        folder = GetPrintFolderName();

        QList<QByteArray> ids;
        std::vector<stDataList> records;
        const int count = std::clamp<int>(httpCov.nFaxListCnt, 0, MaxDataListCount);
        for (int i = 0; i < count; ++i) {
            const stDataList& record = httpCov.stFaxList[static_cast<size_t>(i)];
            if (!IsAutoPrintCandidate(record) ||
                setUnprintableFaxIds.contains(Platform::fromCp932(fieldText(record.szReceive_id))))
                continue;
            ids.append(fieldText(record.szReceive_id));
            records.push_back(record);
        }

        if (records.empty()) {
            result = true;
        } else {
            const QStringList paths = GetAttachedFileHttp(records.data(), static_cast<int>(records.size()))
                                          .split(QLatin1Char('|'), Qt::SkipEmptyParts);
            // Only the faxes whose file reached the print folder are printed, and only they are marked.
            QSet<QString> fileNames;
            for (const QString& path : paths)
                fileNames.insert(QFileInfo(path).fileName());
            QStringList printedIds;
            QList<QByteArray> printed;
            for (const QByteArray& id : ids) {
                const QString name =
                    QFileInfo(SetNewFileName(Platform::fromCp932(id), SEL_FOLDER::MSRecvFax)).fileName();
                if (!name.isEmpty() && fileNames.contains(name)) {
                    printedIds.append(Platform::fromCp932(id));
                    printed.append(id);
                }
            }
            QStringList allIds;
            for (const QByteArray& id : ids)
                allIds.append(Platform::fromCp932(id));

            CreatePrintFolder(folder);
            const int copied = paths.isEmpty() ? 0 : PrintFolder::CopyInto(folder, paths);
            if (paths.isEmpty()) {
                result = true;
            } else if (copied == 0) {
                // Fetched (and so marked opened by the service) but not printable: unopened again, for the next try.
                httpCov.OpenUnOpenedMsg(IdListText(allIds, "id_list[]"), "fax", true);
                Form1Log::Error(pstrMsgTelNo, Form1Log::Name("AutoPrint"),
                                QStringLiteral("the faxes could not be copied into the print folder"));
            } else {
                const QString rememberedMsg = lblMsg->text();
                const bool msgWasVisible = pnlProcessing->isVisible();
                const bool endWasVisible = lklEnd->isVisible();
                ShowProcessingMsg(QStringLiteral("受信ＦＡＸ印刷中です。しばらくお待ちください．．．"), false);

                const bool printedOk = FaxPrint(folder);
                // Faxes none of whose pages could be read stay unread, and are not tried again this run: another
                // try reads the same file.
                const FaxPrintCom& component = FaxPrintCom::current();
                const QStringList unreadableFiles = component.unreadableFiles();
                QStringList unprintableIds;
                QList<QByteArray> unprintable;
                for (qsizetype i = 0; i < printedIds.size(); ++i) {
                    const QString name = QFileInfo(SetNewFileName(printedIds[i], SEL_FOLDER::MSRecvFax)).fileName();
                    if (unreadableFiles.contains(name)) {
                        unprintableIds.append(printedIds[i]);
                        unprintable.append(printed[i]);
                        setUnprintableFaxIds.insert(printedIds[i]);
                    }
                }
                ReportUnreadablePages(component.unreadablePages());
                if (printedOk) {
                    QStringList doneIds;
                    QList<QByteArray> done;
                    for (qsizetype i = 0; i < printedIds.size(); ++i) {
                        if (!unprintableIds.contains(printedIds[i])) {
                            doneIds.append(printedIds[i]);
                            done.append(printed[i]);
                        }
                    }
                    if (!doneIds.isEmpty())
                        httpCov.OpenUnOpenedMsg(IdListText(doneIds, "id_list[]"), "fax", false);
                    ServerDataList::SetUnread(httpCov.stFaxList.data(), httpCov.nFaxListCnt, done, false);
                    if (!unprintableIds.isEmpty()) {
                        httpCov.OpenUnOpenedMsg(IdListText(unprintableIds, "id_list[]"), "fax", true);
                        ServerDataList::SetUnread(httpCov.stFaxList.data(), httpCov.nFaxListCnt, unprintable, true);
                    }
                } else {
                    // The downloads told the service the faxes were opened: they go back to unopened, so the next
                    // refresh prints them again.
                    httpCov.OpenUnOpenedMsg(IdListText(allIds, "id_list[]"), "fax", true);
                    ServerDataList::SetUnread(httpCov.stFaxList.data(), httpCov.nFaxListCnt, ids, true);
                }

                // The list shows the received faxes only when that folder is the one on view.
                if (rememberedFolder == SEL_FOLDER::MSRecvFax)
                    SetSVMailLV(httpCov.stFaxList.data(), httpCov.nFaxListCnt, MailListLV);
                UpdateUnReadCount(httpCov.stFaxList.data(), httpCov.nFaxListCnt, SEL_FOLDER::MSRecvFax);
                if (msgWasVisible)
                    ShowProcessingMsg(rememberedMsg, endWasVisible);
                else
                    HideProcessingMsg();
                // Told after the processing message is gone, so it stays in sight until the next refresh.
                if (!component.unreadablePages().isEmpty())
                    statusBarPanels[0]->setText(
                        QStringLiteral("自動印刷：") + component.unreadablePages().section(QLatin1Char('\n'), 0, 0) +
                        (component.unreadablePages().contains(QLatin1Char('\n')) ? QStringLiteral(" ほか")
                                                                                 : QString()));
                result = printedOk;
            }
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QStringLiteral("自動印刷：") + what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("AutoPrint"), what(e));
        result = false;
    }
    PrintFolder::Remove(folder);
    nSelFolder = rememberedFolder;
    Form1Log::End("AutoPrint");
    return result;
}

void Form1::mnuF_Print_Click()
{
    if (!g_bCMenuClickEnabled)
        return;
    Form1Log::Start("mnuF_Print_Click");
    const bool timerWasEnabled = CheckArrivedMailTmr->isActive();
    CheckArrivedMailTmr->stop();
    {
        const WaitCursor wait;
        SetLoginControl(false, false, 2);
        ShowProcessingMsg(QStringLiteral("印刷中です。しばらくお待ちください．．．"), false);

        SelectFilePrint(MailListLV);

        SetLoginControl(blnIsLogIn, blnIsOnline, 0);
        MailListLV->setFocus();
        ClickingEnabled(true, true);
    }
    HideProcessingMsg();
    if (timerWasEnabled)
        CheckArrivedMailTmr->start();
    Form1Log::End("mnuF_Print_Click");
}

bool Form1::SelectFilePrint(QTreeWidget* pMailListLV)
{
    Form1Log::Start("SelectFilePrint");
    ClickingEnabled(false, false);
    statusBarPanels[0]->setText(QStringLiteral("印刷準備中・・・"));
    QString folder;
    bool result = false;
    try {
        if (PrintCheck(true)) {
            folder = GetPrintFolderName();
            QStringList paths;
            bool refused = false;
            const SEL_FOLDER printFolder = nSelFolder;
            const bool server = IsServerFolder(printFolder);
            // The rows are read now and never kept: downloads, message boxes and the job's wait let events through,
            // and an adapter message or a refresh in between refills the list.
            const QStringList ids = MailRowKeys::Selected(pMailListLV, ColMessageId);
            const QStringList filePaths = MailRowKeys::Selected(pMailListLV, ColFilePath);
            const QStringList detailIds = MailRowKeys::Selected(pMailListLV, ColSendDetailId);
            if (server) {
                std::vector<stDataList> records;
                for (qsizetype i = 0; i < ids.size(); ++i) {
                    if (xmlData.nFaxFormat == 1) {
                        MessageBox::ask(QStringLiteral("FAX印刷ではPDF形式のものは印刷されません"),
                                        QStringLiteral("Tessela"), MsgIcon::Warning, MsgButtons::Ok);
                        refused = true;
                        break;
                    }
                    stDataList record;
                    setFieldText(record.szReceive_id, Platform::toCp932(ids[i]));
                    setFieldText(record.szFilePath, Platform::toCp932(filePaths[i]));
                    record.nSend_detail_id = detailIds[i].toInt();
                    records.push_back(record);
                }
                if (!refused && !records.empty())
                    paths = GetAttachedFileHttp(records.data(), static_cast<int>(records.size()))
                                .split(QLatin1Char('|'), Qt::SkipEmptyParts);
            } else {
                for (const QString& path : filePaths) {
                    if (QFileInfo(path).isFile())
                        paths.append(path);
                }
            }
            if (!refused && !paths.isEmpty()) {
                CreatePrintFolder(folder);
                PrintFolder::CopyInto(folder, paths);
                statusBarPanels[0]->setText(QStringLiteral("印刷中・・・"));
                if (FaxPrint(folder)) {
                    // Clicks reach the list while the job runs: the marks go to the rows that were printed, found
                    // again; a row that has gone meanwhile is skipped, and so are all when the list shows another
                    // folder now.
                    if (nSelFolder == printFolder) {
                        MailRowKeys::Reselect(pMailListLV, server ? ColMessageId : ColFilePath, server ? ids : paths);
                        if (server) {
                            OpenUnOpenedMail(false);
                            UpdateTaskTrayIcon(-1);
                        } else {
                            SetReadSelectLocalFile(true);
                        }
                    }
                    result = true;
                    // The pages left out are named once, after the job.
                    const QString unreadable = FaxPrintCom::current().unreadablePages();
                    if (!unreadable.isEmpty())
                        msgCls.LocalMsaage(QStringLiteral("次のページは読み取れないため印刷しませんでした。\n") +
                                           unreadable);
                } else {
                    // The user asked for this print: they hear why it did not happen.
                    msgCls.LocalMsaage(FaxPrintCom::current().lastError());
                }
            }
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QStringLiteral("指定印刷：") + what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SelectFilePrint"), what(e));
        result = false;
    }
    PrintFolder::Remove(folder);
    statusBarPanels[0]->clear();
    ClickingEnabled(true, true);
    Form1Log::End("SelectFilePrint");
    return result;
}

} // namespace KestrelApp
