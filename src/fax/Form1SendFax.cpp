// Outgoing faxes: the adapter's waiting-fax folder, the uploads to the service and the move of each sent fax
// into the send folder.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "fax/AcceptedFaxJournal.h"
#include "fax/FaxSendProgressFrm.h"
#include "fax/PollingPause.h"
#include "fax/WaitingFaxFolder.h"
#include "foundation/RegCls.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "server_folders/WaitCursor.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTimer>

#include <exception>
#include <stdexcept>

namespace KestrelApp {

namespace {

// Uploads the waiting faxes one after another and moves each accepted one into the send folder.
// SendFaxFolderUploadPass drives this: it lists the folder, hands each file to SendFaxFileUpload
// and then moves it, with a journal on disk recording faxes that were accepted but could not be
// moved. It is entered through SendFaxFolderUpload, which keeps two passes from overlapping. The
// counting and checking methods share waitingFolderSnapshot instead, so that frequent polling
// stays cheap.
QString what(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// Read anew at each call, so a changed setting takes effect at once; an empty result means the
// value could not be read.
QString Form1::GetWaitSendFaxFolder() const
{
    QString folder;
    if (!RegCls::ReadQueryValue(QLatin1String(RegValue::SendPath), folder))
        return {};
    return folder;
}

// Zero also stands for no login and for a failed listing, so it does not prove that the folder is
// empty.
int Form1::GetCountWaitSendFax()
{
    try {
        if (!blnIsLogIn)
            return 0;
        // From the listing the polling pass keeps, which is taken again whenever the folder has changed.
        return static_cast<int>(WaitingFaxFolder::Waiting(
                                    waitingFolderSnapshot.Files(GetWaitSendFaxFolder(), QDir::Name | QDir::IgnoreCase))
                                    .size());
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("GetCountWaitSendFax"), what(e));
        return 0;
    }
}

// True means that a waiting fax created before now was found, in spite of the method's name; an
// exception counts as none found.
bool Form1::CheckNoSendFileInFaxFolder()
{
    try {
        const QDateTime now = Platform::Clock::current().now();
        // Every fax interval: the folder is listed again only when it has changed.
        return WaitingFaxFolder::AnyCreatedBefore(
            waitingFolderSnapshot.Files(GetWaitSendFaxFolder(), QDir::Name | QDir::IgnoreCase), now);
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::CheckNoSendFileInFaxFolder"), what(e));
        return false;
    }
}

// Returns true when the loop got through the whole list, also for an empty one, and false after a
// failed upload or an exception.
bool Form1::SendFaxFolderUploadPass()
{
    Form1Log::Start("SendFaxFolderUpload");
    bool result = false;
    // Declared outside the try, so the timer stays stopped while the catch block shows its message
    // and starts again only when the method returns.
    PollingPause pause(CheckArrivedMailTmr);
    try {
        // Listed once before the loop: a fax that arrives during the pass is left for a later one.
        const QFileInfoList files = WaitingFaxFolder::List(GetWaitSendFaxFolder());
        const AcceptedFaxJournal journal(AcceptedFaxJournal::PathFor(pstrMsgTelNo));
        int handled = 0;
        bool failed = false;
        for (const QFileInfo& file : files) {
            const QString path = file.absoluteFilePath();
            // The service has it already; only the move failed then, and was shown then.
            const bool accepted = journal.Contains(AcceptedFaxJournal::Kind::Upload, path);
            if (!accepted)
                UpdateFaxSendProgressFrm(2, QString(), QString());
            QString id, reserveDate, telNo, fileName, size;
            FileNameIsDivided(path, id, reserveDate, telNo, fileName, size);
            // The order of the test matters: for an accepted fax the upload is skipped entirely,
            // so the recipient does not get it twice, and only the move is tried again.
            if (!accepted && !SendFaxFileUpload(telNo, reserveDate, path, 1, 1)) {
                // This one and the rest stay waiting for the next trigger.
                if (xmlData.nFaxSendAutomaticOperation == 1)
                    UpdateFaxSendProgressFrm(-2, QString(), QString());
                // Faxes sent earlier in this pass have already left the folder, so the count is
                // refreshed here too. With three waiting and the second failing, the first has
                // moved, two remain and the result is false.
                UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
                if (nSelFolder == SEL_FOLDER::WaitSendFax)
                    lblWaitSendFax_Click();
                failed = true;
                break;
            }
            ++handled;
            QString target;
            QString error;
            if (!WaitingFaxFolder::MoveToSendFolder(path, xmlData.pstrFaxSendSendWorkFolderName, target, error)) {
                // The entry is still in the journal, so the move is tried again in the next pass,
                // and the faxes after this one are not held up.
                if (accepted)
                    continue;
                QString journalError;
                // Recorded before the throw ends the pass. Without the entry the next pass would
                // find the file still waiting and upload it again.
                if (!journal.Add(AcceptedFaxJournal::Kind::Upload, path, journalError))
                    Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SendFaxFolderUpload"), journalError);
                throw std::runtime_error(error.toStdString());
            }
            QString journalError;
            // Taken out only after the move has succeeded, since until then the entry is what
            // prevents another upload.
            if (accepted && !journal.Remove(AcceptedFaxJournal::Kind::Upload, path, journalError))
                Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SendFaxFolderUpload"), journalError);
            QApplication::clipboard()->clear();
            if (xmlData.nFaxSendProgress == 1) {
                QString sentId, sentDate, sentTelNo, sentName, sentSize;
                // The number shown is read from the name the file has after the move, not from its
                // waiting name.
                FileNameIsDivided(target, sentId, sentDate, sentTelNo, sentName, sentSize);
                UpdateFaxSendProgressFrm(
                    3, sentTelNo, Platform::Clock::current().now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
            }
        }
        if (!failed) {
            UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
            if (nSelFolder == SEL_FOLDER::WaitSendFax) {
                lblWaitSendFax_Click();
                // The progress window comes to the front only if this pass handled a fax, so an
                // empty pass does not take the focus from the user.
                if (xmlData.nFaxSendProgress == 1 && handled > 0 && IsShowFaxSendProgressFrm()) {
                    pFaxSendProgressFrm->raise();
                    pFaxSendProgressFrm->activateWindow();
                }
            }
            result = true;
        }
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(what(e));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SendFaxFolderUpload"), what(e));
        result = false;
    }
    Form1Log::End("SendFaxFolderUpload");
    return result;
}

void Form1::TellUploadSessionEnded()
{
    // Told once for each session: after a box for session A further failures of A are silent,
    // while a new login with session B can be told again. An empty session id is not held back.
    if (!pstrSessionToldEnded.isEmpty() && pstrSessionToldEnded == pstrSession_id)
        return;
    // Noted before the box opens, because events run while it is shown and a nested call would
    // otherwise open a second one.
    pstrSessionToldEnded = pstrSession_id;
    Platform::MessageBox::ask(QStringLiteral("Kestrelサーバーに接続できませんでした。ログインし直して下さい。"),
                              QStringLiteral("Tessela"), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
}

// The last two arguments are ignored. A false result makes the pass stop and leave the file
// waiting.
bool Form1::SendFaxFileUpload(const QString& pstrTelNo, const QString& pstrReserveDate, const QString& pstrFullPath,
                              int /*nHistoryChk*/, int /*bIsDemo*/)
{
    try {
        const bool uploaded = webuploadCov.UploadFile(httpCov.szLogin_id, httpCov.szSession_id, httpCov.szTelNumber,
                                                      Platform::toCp932(pstrTelNo), Platform::toCp932(pstrReserveDate),
                                                      Platform::toCp932(QFileInfo(pstrFullPath).fileName()),
                                                      pstrFullPath, QByteArray::number(httpCov.nExpired));
        // Checked before the upload's own result: an ended session counts as a failure whatever
        // UploadFile returned, and the user is asked to log in again.
        if (!webuploadCov.bSessionResult) {
            TellUploadSessionEnded();
            return false;
        }
        if (uploaded) {
            SetConnectionStatus(true, QStringLiteral("SendFaxFileUpload"),
                                QStringLiteral("新着情報の取得に成功しました。"));
            return true;
        }
        SetConnectionStatus(false, QStringLiteral("SendFaxFileUpload"),
                            QStringLiteral("Kestrelサーバーに接続できませんでした。[003]"));
        return false;
    } catch (const std::exception& e) {
        // The exception ends here, so the caller sees an ordinary failed upload and runs its usual
        // clean-up of the progress and count displays.
        msgCls.LocalMsaage(what(e));
        return false;
    }
}

bool Form1::SendFaxFolderDelete()
{
    try {
        const QString folder = GetWaitSendFaxFolder();
        // No folder means nothing to delete, which counts as success.
        if (folder.isEmpty() || !QDir(folder).exists())
            return true;
        QString error;
        if (!WaitingFaxFolder::DeleteAll(folder, error))
            throw std::runtime_error(error.toStdString());
        UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
        return true;
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SendFaxFolderDelete"), what(e));
        // Refreshed after a failure as well, since some files may be gone before the error came.
        UpdateUnReadCount(SEL_FOLDER::WaitSendFax);
        return false;
    }
}

void Form1::mnuF_Send_Click()
{
    Form1Log::Start("mnuF_Send_Click");
    {
        WaitCursor wait;
        ShowProcessingMsg(QStringLiteral("FAX送信中です。しばらくお待ちください．．．"), false);
        // If another pass is running this returns at once and the sending follows later, so the
        // message can vanish before the faxes are sent. The result is not used here, as the pass
        // reports its failures itself.
        SendFaxFolderUpload();
        HideProcessingMsg();
    }
    Form1Log::End("mnuF_Send_Click");
}

} // namespace KestrelApp
