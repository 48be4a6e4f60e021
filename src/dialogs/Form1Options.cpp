// The Settings menu's options dialog as the main window opens it, and what a confirmed dialog changes.
#include "app/Form1.h"

#include "app/Form1Log.h"
#include "dialogs/FolderMove.h"
#include "dialogs/FolderPathCheck.h"
#include "dialogs/SetOptionFrm.h"
#include "foundation/RegCls.h"
#include "local_folders/LocalFolderLayout.h"
#include "platform/MessageBox.h"
#include "platform/OpenedFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <exception>

namespace KestrelApp {

namespace {

void tell(const QString& text)
{
    Platform::MessageBox::ask(text, QStringLiteral("Tessela"), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
}

bool sameFolder(const QString& first, const QString& second)
{
    return FolderPathCheck::CanonicalPath(first) == FolderPathCheck::CanonicalPath(second);
}

// Stores only the SSL choice into the settings file named, leaving the file's other values as they are: while
// nobody is logged in the values in memory may belong to an earlier login.
bool storeSslChoiceOnly(const XmlCls& settings)
{
    XmlCls file;
    file.SetXmlFileName(settings.GetXmlFileName());
    file.pstrAdapterTempDir = settings.pstrAdapterTempDir;
    if (!file.Kestrel_XmlRead(AdapterPathStore([](const QString&, const QString&) {})))
        return false;
    file.bAccountSSL = settings.bAccountSSL;
    return file.Kestrel_XmlWrite();
}

// The account's automatic-download folder moved to a new base, never where it would take a folder of the user's
// own (ownFolders) with it; a refusal or failure is told and leaves the folder in place.
bool moveAutoDownloadUserDir(const QString& telNo, const QString& oldUser, const QString& newUser,
                             const QStringList& ownFolders)
{
    if (!QFileInfo(oldUser).isDir())
        return true;
    // Moving a folder into itself, or replacing a folder that holds it, would lose the downloads; folders of the
    // user's own are never moved or replaced.
    if (FolderPathCheck::Overlaps(oldUser, newUser) || !FolderPathCheck::FirstOverlap(oldUser, ownFolders).isEmpty() ||
        !FolderPathCheck::FirstOverlap(newUser, ownFolders).isEmpty()) {
        tell(QStringLiteral("自動ダウンロードフォルダを移動できませんでした。\n"
                            "移動元と移動先のフォルダが重なっているか、データフォルダなどと重なっています。\n"
                            "元のフォルダはそのまま残っています。\n") +
             oldUser);
        Form1Log::Error(telNo, Form1Log::Name("mnuS_Env_Click"),
                        QStringLiteral("overlapping folders: '") + oldUser + QStringLiteral("' -> '") + newUser +
                            QLatin1Char('\''));
        return false;
    }
    QString error;
    const FolderMove::Result moved = FolderMove::RemoveFolder(newUser, error)
                                         ? FolderMove::MoveFolder(oldUser, newUser, error)
                                         : FolderMove::Result::NotMoved;
    switch (moved) {
    case FolderMove::Result::Moved:
        return true;
    case FolderMove::Result::MovedPartly:
        // The downloads are all in the new folder; what the old one still holds is named, not called untouched.
        tell(QStringLiteral("自動ダウンロードフォルダを移動しました。\n"
                            "ただし、次のものは元のフォルダに残っています。\n") +
             error);
        Form1Log::Error(telNo, Form1Log::Name("mnuS_Env_Click"), error);
        return true;
    case FolderMove::Result::NotMoved:
        break;
    }
    tell(QStringLiteral("自動ダウンロードフォルダを移動できませんでした。\n元のフォルダはそのまま残っています。\n") +
         error);
    Form1Log::Error(telNo, Form1Log::Name("mnuS_Env_Click"), error);
    return false;
}

// The account's automatic-download folder removed, unless it would take a folder of the user's own with it.
bool removeAutoDownloadUserDir(const QString& telNo, const QString& oldUser, const QStringList& ownFolders)
{
    if (!QFileInfo(oldUser).exists())
        return true;
    if (!FolderPathCheck::FirstOverlap(oldUser, ownFolders).isEmpty()) {
        tell(QStringLiteral("自動ダウンロードフォルダがデータフォルダなどと重なっているため、削除しませんでした。\n") +
             oldUser);
        Form1Log::Error(telNo, Form1Log::Name("mnuS_Env_Click"),
                        QStringLiteral("overlapping folders: '") + oldUser + QLatin1Char('\''));
        return false;
    }
    QString error;
    if (!FolderMove::RemoveFolder(oldUser, error)) {
        tell(QStringLiteral("自動ダウンロードフォルダを削除できませんでした。\n") + error);
        Form1Log::Error(telNo, Form1Log::Name("mnuS_Env_Click"), error);
        return false;
    }
    return true;
}

} // namespace

void Form1::mnuS_Env_Click()
{
    Form1Log::Start("mnuS_Env_Click");
    // Its reactions stop the polling and close the busy gate: inside a running operation they would end it early.
    if (!g_bCMenuClickEnabled)
        return;
    try {
        // What the reactions compare with.
        const QString oldDataFolder = xmlData.pstrFaxSendDataFolderName;
        const qint32 oldAutoDownload = xmlData.nAutoDownload;
        const QString oldAutoDownloadFolder = xmlData.pstrAutoDownloadFolderName;
        const QStringList oldOwnFolders{xmlData.pstrFaxSendDataFolderName, xmlData.pstrFaxSendSendWorkFolderName,
                                        xmlData.pstrFaxSendRecvWorkFolderName};
        const bool loggedIn = blnIsLogIn;
        const QString telNo = pstrMsgTelNo;
        const QString fileName = xmlData.GetXmlFileName();

        SetOptionFrm dialog(this);
        dialog.bAdapterUse = IsAdapterProgramPresent();
        dialog.pstrAdapterTempDir = GetAdapterTempDir();
        dialog.pstrTelNumber = pstrMsgTelNo;
        // The polling goes on while the dialog is open and may log the user out.
        dialog.StillCurrent = [this, loggedIn, telNo, fileName] {
            return blnIsLogIn == loggedIn && pstrMsgTelNo == telNo && xmlData.GetXmlFileName() == fileName;
        };
        if (!dialog.ShowSetOptionFrm(xmlData, *regData, loggedIn)) {
            Form1Log::End("mnuS_Env_Click");
            return;
        }

        // 1. The settings file, or back to what the files hold.
        const bool written = loggedIn ? xmlData.Kestrel_XmlWrite() : storeSslChoiceOnly(xmlData);
        if (written) {
            regData->WriteRegKey();
        } else {
            xmlData.Kestrel_XmlRead(*regData);
            regData->ReadRegKey();
        }

        const bool timerWasActive = CheckArrivedMailTmr->isActive();
        // Left as found, as the refresh leaves it.
        const bool gateWasOpen = g_bCMenuClickEnabled;
        if (loggedIn) {
            CheckArrivedMailTmr->stop();
            ClickingEnabled(false, false);
        }

        // 2. The tree follows a new data folder; files stay where they are.
        if (loggedIn && !sameFolder(oldDataFolder, xmlData.pstrFaxSendDataFolderName)) {
            const QString account = LocalFolderLayout::AccountFolder(xmlData, pstrMsgTelNo);
            if (!QFileInfo(account).isDir() && !Platform::OpenedFolder::makePath(account, nullptr).isOpen()) {
                Form1Log::Error(pstrMsgTelNo, Form1Log::Name("mnuS_Env_Click"),
                                QStringLiteral("the folder cannot be made: '") + account + QLatin1Char('\''));
            } else {
                pstrCurLocalFolder = account;
            }
            ResetFolderTV();
        }

        // 3. The status bar.
        setStatusAutoInfo(blnIsLogIn);

        // 4. The progress window, idle, for who wants to watch the adapter send.
        if (xmlData.nFaxSendProgress == 1 && IsAdapterProgramPresent() && !IsShowFaxSendProgressFrm())
            UpdateFaxSendProgressFrm(0, QString(), QString());

        // 5. The automatic-download folder of the account.
        if (loggedIn) {
            const QStringList ownFolders =
                oldOwnFolders + QStringList{xmlData.pstrFaxSendDataFolderName, xmlData.pstrFaxSendSendWorkFolderName,
                                            xmlData.pstrFaxSendRecvWorkFolderName};
            const QString oldUser = GetAutoDownloadUserDir(oldAutoDownloadFolder);
            const QString newUser = GetAutoDownloadUserDir(xmlData.pstrAutoDownloadFolderName);
            if (xmlData.nAutoDownload == 1 && !sameFolder(oldAutoDownloadFolder, xmlData.pstrAutoDownloadFolderName))
                moveAutoDownloadUserDir(pstrMsgTelNo, oldUser, newUser, ownFolders);
            if (oldAutoDownload == 1 && xmlData.nAutoDownload != 1)
                removeAutoDownloadUserDir(pstrMsgTelNo, oldUser, ownFolders);
            // The refresh runs inside this operation and leaves the busy gate to it.
            if (oldAutoDownload != 1 && xmlData.nAutoDownload == 1)
                UpdateServerFolderInfo(1);
        }
        if (loggedIn) {
            if (timerWasActive)
                CheckArrivedMailTmr->start();
            ClickingEnabled(gateWasOpen, gateWasOpen);
        }

        // 6. The status window.
        UpdateStatusFrm();
    } catch (const std::exception& e) {
        msgCls.LocalMsaage(QString::fromLocal8Bit(e.what()));
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("mnuS_Env_Click"), QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("mnuS_Env_Click");
}

} // namespace KestrelApp
