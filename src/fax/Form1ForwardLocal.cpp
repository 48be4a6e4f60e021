// Faxes the adapter received over the telephone line, forwarded to the subscriber's Kestrel number. The
// unread mark "_N" in a file's name says the fax has not been forwarded yet.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "fax/AcceptedFaxJournal.h"
#include "fax/PollingPause.h"
#include "local_folders/LocalReadMark.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/OpenedFolder.h"
#include "service/Transport.h"

#include <QDir>
#include <QFile>

#include <exception>

namespace KestrelApp {

namespace {
const QString kFunction = QStringLiteral("Form1::ForwardLocalRecvFax");
} // namespace

bool Form1::ForwardLocalRecvFaxPass()
{
    Form1Log::Start("ForwardLocalRecvFax");
    if (xmlData.nLocalRecvFaxForward == 0 || bForwardLocalRecvFax) {
        Form1Log::End("ForwardLocalRecvFax");
        return true;
    }
    bForwardLocalRecvFax = true;
    bool result = false;
    {
        PollingPause pause(CheckArrivedMailTmr);
        try {
            const QString folder = xmlData.pstrFaxSendRecvWorkFolderName;
            // The receive folder may be shared with the adapter's other users: its files are renamed inside the
            // folder as opened, never through a link someone put at a read name.
            QString openError;
            const Platform::OpenedFolder dir = folder.isEmpty()
                                                   ? Platform::OpenedFolder()
                                                   : Platform::OpenedFolder::openShared(folder, false, &openError);
            if (!folder.isEmpty() && !dir.isOpen())
                Form1Log::Error(pstrMsgTelNo, kFunction, openError);
            // Every fax interval: the names are listed again only when the folder has changed (a fax marked read
            // renames its file, which changes the folder). Each is checked in the opened folder below.
            QStringList names;
            if (dir.isOpen()) {
                const QFileInfoList listed = receivedFolderSnapshot.Files(folder, QDir::Name);
                for (const QFileInfo& file : listed)
                    names.append(file.fileName());
            }
            names.sort();
            bool handled = false;
            const AcceptedFaxJournal journal(AcceptedFaxJournal::PathFor(pstrMsgTelNo));
            QStringList unmarked;
            for (const QString& unreadName : names) {
                const QString unreadPath = dir.filePath(unreadName);
                if (!LocalReadMark::IsUnReadLocalFile(unreadPath) || !dir.holds(unreadName))
                    continue;
                QString readPath;
                QString readName;
                LocalReadMark::GetReadLocalFileName(unreadPath, true, readPath, readName);
                // The read name must be free (a link there too): a fax is never replaced by another.
                if (dir.holds(readName)) {
                    Form1Log::Error(pstrMsgTelNo, kFunction, unreadPath + QStringLiteral(": cannot be marked read"));
                    continue;
                }
                handled = true;
                // The service has it already; only the mark failed then.
                if (journal.Contains(AcceptedFaxJournal::Kind::Forward, unreadPath)) {
                    QString error;
                    if (!dir.moveFile(unreadName, dir, readName, &error))
                        Form1Log::Error(pstrMsgTelNo, kFunction, error);
                    else if (!journal.Remove(AcceptedFaxJournal::Kind::Forward, unreadPath, error))
                        Form1Log::Error(pstrMsgTelNo, kFunction, error);
                    continue;
                }
                // The fax keeps its unread mark until the service has it: a forward cut short (a failure, a
                // crash, the end of the session) leaves it unread for a later pass, also after a restart.
                QString id, receivedAt, senderNo, fileName, size;
                FileNameIsDivided(unreadPath, id, receivedAt, senderNo, fileName, size);
                result = webuploadCov.ForwardLocalFax(httpCov.szLogin_id, httpCov.szSession_id, httpCov.szTelNumber,
                                                      Platform::toCp932(senderNo), Platform::toCp932(receivedAt),
                                                      Platform::toCp932(QFileInfo(readPath).fileName()), unreadPath,
                                                      QByteArray::number(httpCov.nExpired));
                if (!webuploadCov.bSessionResult)
                    TellUploadSessionEnded();
                if (result) {
                    QString error;
                    if (!dir.moveFile(unreadName, dir, readName, &error)) {
                        Form1Log::Error(pstrMsgTelNo, kFunction,
                                        unreadPath + QStringLiteral(": forwarded, but cannot be marked read: ") +
                                            error);
                        if (!journal.Add(AcceptedFaxJournal::Kind::Forward, unreadPath, error))
                            Form1Log::Error(pstrMsgTelNo, kFunction, error);
                        unmarked.append(unreadName);
                    }
                    SetConnectionStatus(true, QStringLiteral("ForwardLocalRecvFax"),
                                        QStringLiteral("新着情報の取得に成功しました。"));
                } else {
                    SetConnectionStatus(false, QStringLiteral("ForwardLocalRecvFax"),
                                        QStringLiteral("Kestrelサーバーに接続できませんでした。[003]"));
                    // The program is ending: the rest stay unread for the next run.
                    if (TransfersEnded())
                        break;
                }
            }
            if (!unmarked.isEmpty()) {
                Platform::MessageBox::ask(
                    this,
                    QStringLiteral("受信FAXをKestrelへ転送しましたが、転送済みの印（ファイル名の変更）を"
                                   "付けられませんでした。このFAXを再び転送することはありません。\n"
                                   "受信FAXのフォルダーに書き込めるか確認して下さい。\n\n") +
                        unmarked.join(QLatin1Char('\n')),
                    QStringLiteral("Tessela"), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
            }
            if (handled) {
                UpdateUnReadCount(SEL_FOLDER::RecvFax);
                if (nSelFolder == SEL_FOLDER::RecvFax)
                    lblRecvFax_Click();
            }
        } catch (const std::exception& e) {
            Form1Log::Error(pstrMsgTelNo, kFunction, QString::fromLocal8Bit(e.what()));
        }
    }
    bForwardLocalRecvFax = false;
    Form1Log::End("ForwardLocalRecvFax");
    return result;
}

} // namespace KestrelApp
