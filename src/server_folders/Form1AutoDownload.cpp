// Automatic download: the account's mirror of the three server folders, filled and cleaned after each refresh.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "platform/Cp932.h"
#include "server_folders/AttachmentFileName.h"
#include "server_folders/AutoDownloadFolders.h"
#include "service/SafeFileName.h"
#include "service/Transport.h"

#include <exception>

namespace KestrelApp {

namespace {

// Filling and cleaning both run over this list, so a folder added here is also cleaned, and the
// cleaning accepts only folder values 1 to 3.
constexpr SEL_FOLDER kMirrored[] = {SEL_FOLDER::MSRecvFax, SEL_FOLDER::MSSendFax, SEL_FOLDER::MSMessage};

QString what(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

// The subscriber's mirror folder of one server folder, opened for this refresh's work; a link or a folder of
// someone else in its place (or in the subscriber folder's place) is refused with the reason logged under fn.
Platform::OpenedFolder openMirror(const XmlCls& settings, const QString& telNo, SEL_FOLDER folder, bool create,
                                  const QString& fn)
{
    QString error;
    Platform::OpenedFolder dir =
        AutoDownloadFolders::OpenFileDir(settings.pstrAutoDownloadFolderName, telNo, folder, create, &error);
    // A folder that did not open and gave no reason passes without a log entry. In both cases the
    // caller receives the closed folder and has to cope with it.
    if (!dir.isOpen() && !error.isEmpty())
        Form1Log::Error(telNo, fn, error + QStringLiteral(": refused, nothing done in it"));
    return dir;
}

} // namespace

QString Form1::GetAutoDownloadUserDir(const QString& pstrBase) const
{
    return AutoDownloadFolders::UserDir(pstrBase, pstrMsgTelNo);
}

QString Form1::GetAutoDownloadFileDir(SEL_FOLDER nFolder) const
{
    return AutoDownloadFolders::FileDir(GetAutoDownloadUserDir(xmlData.pstrAutoDownloadFolderName), nFolder);
}

QString Form1::AutoDownloadFileExist(SEL_FOLDER nFolder, const QString& pstrReceive_id)
{
    // create is true, so merely asking for a file can make the mirror folder. The passes over a
    // whole list below open the folder and read its files once instead of calling this for each
    // message.
    const Platform::OpenedFolder dir =
        openMirror(xmlData, pstrMsgTelNo, nFolder, true, QStringLiteral("Form1::AutoDownloadFileExist"));
    return AutoDownloadFolders::ExistingFile(dir, SetNewFileName(pstrReceive_id, nFolder));
}

void Form1::AutoDownloadFile()
{
    // The overload catches its own standard exceptions, so trouble in one folder does not keep the
    // next from being filled.
    for (SEL_FOLDER folder : kMirrored)
        AutoDownloadFile(folder);
}

// Finds the listed messages that have no file in the mirror yet and passes their ids on, joined by
// commas. With ids 1, 2 and 3 listed and a file present for 2, "1,3" is handed to
// GetAttachedFileForAutoDownload.
void Form1::AutoDownloadFile(SEL_FOLDER nFolder)
{
    try {
        // Without a subscriber the folder would be the base folder itself.
        if (pstrMsgTelNo.isEmpty())
            return;
        // ServerFolderList points this at the folder's counter. The check below tests list first,
        // so the counter is not read when there is no list.
        qint32* count = nullptr;
        const stDataList* list = ServerFolderList(nFolder, &count);
        // The folder is made when a message of its own is first checked, and opened once for the whole list: a
        // refused one is logged once and nothing goes into it.
        if (!list || std::clamp(*count, 0, MaxDataListCount) == 0)
            return;
        const Platform::OpenedFolder dir =
            openMirror(xmlData, pstrMsgTelNo, nFolder, true, QStringLiteral("Form1::AutoDownloadFile"));
        if (!dir.isOpen())
            return;
        QStringList missing;
        const QStringList present = AutoDownloadFolders::SortedFiles(dir);
        // The clamp bounds the walk whatever the counter holds: -3 gives no pass, and a number
        // above MaxDataListCount stops there.
        for (int i = 0; i < std::clamp(*count, 0, MaxDataListCount); ++i) {
            const QString id = Platform::fromCp932(fieldText(list[i].szReceive_id));
            if (AutoDownloadFolders::ExistingFile(present, dir, SetNewFileName(id, nFolder)).isEmpty())
                missing.append(id);
        }
        if (!missing.isEmpty())
            GetAttachedFileForAutoDownload(nFolder, missing.join(QLatin1Char(',')));
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::AutoDownloadFile"), what(e));
    }
}

// Fetches the messages of a comma-separated id list into the mirror. True means the list was
// worked through, not that each file arrived: failed transfers and caught exceptions also end in
// true. False comes back when the mirror folder cannot be opened.
bool Form1::GetAttachedFileForAutoDownload(SEL_FOLDER nFolder, const QString& pstrIdList)
{
    Form1Log::Start("GetAttachedFileForAutoDownload");
    try {
        if (pstrIdList.isEmpty()) {
            Form1Log::End("GetAttachedFileForAutoDownload");
            return true;
        }
        const Platform::OpenedFolder dir =
            openMirror(xmlData, pstrMsgTelNo, nFolder, true, Form1Log::Name("GetAttachedFileForAutoDownload"));
        if (!dir.isOpen()) {
            Form1Log::End("GetAttachedFileForAutoDownload");
            return false;
        }

        QStringList wanted;
        // The folder is read again here, so the method does not rely on its caller having sorted
        // out what is present; ids that already have a file are dropped.
        const QStringList present = AutoDownloadFolders::SortedFiles(dir);
        for (const QString& id : pstrIdList.split(QLatin1Char(','))) {
            if (AutoDownloadFolders::ExistingFile(present, dir, SetNewFileName(id, nFolder)).isEmpty())
                wanted.append(id);
        }
        qint32* count = nullptr;
        const stDataList* list = ServerFolderList(nFolder, &count);
        for (const QString& id : wanted) {
            // The record is looked up just before its own transfer, and the counter is read anew
            // through the pointer each time. An id no longer found is passed over.
            const stDataList* record = FindRecord(list, count ? *count : 0, Platform::toCp932(id));
            if (!record)
                continue;
            const QString name = AttachmentFileName(*record, nFolder, xmlData.nFaxFormat);
            if (nFolder == SEL_FOLDER::MSSendFax) {
                QByteArray text;
                // Send results are texts, not attachments, so they are requested and written here.
                // A failed request marks the connection as lost and ends the loop rather than
                // trying the remaining ids.
                if (!httpCov.GetMessageTextHttp(fieldText(record->szReceive_id), fieldText(record->szFilePath),
                                                record->nSend_detail_id, text)) {
                    SetConnectionStatus(false, QStringLiteral("httpCov->GetMessageTextHttp"),
                                        QStringLiteral("Kestrelメールサーバーに接続できませんでした。[005]"));
                    break;
                }
                ReportServerSuccess(QStringLiteral("GetAttachedFileForAutoDownload"));
                // An empty answer (no report, ended session) is no result: storing it would count the message
                // as present for good.
                if (text.isEmpty())
                    continue;
                // A failed write is logged and the loop goes on. With no file stored, the message
                // still counts as missing and is asked for again by a later AutoDownloadFile.
                if (!AutoDownloadFolders::WriteResultText(dir, SafeFileName(name), Platform::fromCp932(text)))
                    Form1Log::Error(pstrMsgTelNo, Form1Log::Name("GetAttachedFileForAutoDownload"),
                                    QStringLiteral("cannot write ") + SafeFilePath(dir.path(), name));
                continue;
            }
            QByteArray dataType;
            QByteArray dataSection;
            if (!DownloadParameters(nFolder, xmlData.nFaxFormat, dataType, dataSection))
                continue;
            QString target = name;
            // Unlike a failed result text, a failed attachment leaves the connection state alone
            // here and the next id is tried, unless the transfers have been ended.
            if (httpCov.GetAttachedFileHttp(fieldText(record->szReceive_id), fieldText(record->szFilePath), dataType,
                                            dataSection, dir, target, false))
                ReportServerSuccess(QStringLiteral("GetAttachedFileForAutoDownload"));
            else if (TransfersEnded())
                break; // the program is ending
        }
    } catch (const std::exception& e) {
        // Files stored before the exception stay in the mirror; the ids not reached are found
        // missing the next time.
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("GetAttachedFileForAutoDownload"), what(e));
    }
    Form1Log::End("GetAttachedFileForAutoDownload");
    return true;
}

void Form1::AutoDownloadFileCleaning()
{
    for (SEL_FOLDER folder : kMirrored)
        AutoDownloadFileCleaning(folder);
}

// Clears the mirror of one server folder by comparing it with the ids the service still lists.
void Form1::AutoDownloadFileCleaning(SEL_FOLDER nFolder)
{
    try {
        if (pstrMsgTelNo.isEmpty())
            return;
        // A folder whose list did not arrive in the latest refresh says nothing about what the service deleted.
        const int number = static_cast<int>(nFolder);
        // number is the index into bSVFolderListed, so its range has to be tested before the flag
        // is read.
        if (number < 1 || number > 3 || !bSVFolderListed[static_cast<size_t>(number)])
            return;
        qint32* count = nullptr;
        const stDataList* list = ServerFolderList(nFolder, &count);
        // A list that arrived empty still goes on to Clean, with no ids. The fill stops at zero
        // messages, but here zero is an answer: the service holds nothing more in this folder.
        QStringList ids;
        for (int i = 0; i < std::clamp(*count, 0, MaxDataListCount); ++i)
            ids.append(Platform::fromCp932(fieldText(list[i].szReceive_id)));
        // create is false: a mirror that does not exist has nothing to clean and is not made for
        // it.
        const Platform::OpenedFolder dir =
            openMirror(xmlData, pstrMsgTelNo, nFolder, false, QStringLiteral("Form1::AutoDownloadFileCleaning"));
        const auto result = AutoDownloadFolders::Clean(dir, ids);
        if (!result.complete)
            Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::AutoDownloadFileCleaning"),
                            QStringLiteral("a file could not be deleted; the rest waits for the next refresh"));
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("Form1::AutoDownloadFileCleaning"), what(e));
    }
}

} // namespace KestrelApp
