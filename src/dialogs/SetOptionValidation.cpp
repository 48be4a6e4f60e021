// The options dialog's OK: three steps of checks, the first that fails keeping the dialog open on its field.
#include "dialogs/SetOptionFrm.h"

#include "dialogs/FolderPathCheck.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/SysMsgCls.h"
#include "foundation/XmlCls.h"
#include "platform/MessageBox.h"
#include "platform/OpenedFolder.h"
#include "server_folders/AutoDownloadFolders.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>

#include <cerrno>

namespace KestrelApp {

namespace {

using Platform::MsgButtons;
using Platform::MsgIcon;

// The caption of each message box this file opens itself.
const QString kCaption = QStringLiteral("Tessela");

void logError(const char* step, const QString& message)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::SetOptionFrm::") + QLatin1String(step), message,
                              false);
}

// What a number text of a bounded field is.
enum class Number { Empty, NotNumber, OutOfRange, InRange, NotWhole };

} // namespace

// Common end of a failed check: the message first, then the page, then the field. CheckFolder
// passes an empty message when the reason has already been shown, and a null page or field skips
// its step.
void SetOptionFrm::Refuse(const QString& message, QWidget* page, QWidget* field)
{
    if (!message.isEmpty())
        Platform::MessageBox::ask(message, kCaption, MsgIcon::Warning, MsgButtons::Ok);
    if (page)
        tabControl1->setCurrentWidget(page);
    // A stored folder refused before "変更" was pressed: open the folders so the user can correct it.
    if (field && !field->isEnabled() && (grpLocalFolder->isAncestorOf(field) || grpAutoDownload->isAncestorOf(field)))
        btnChange_Click();
    if (field) {
        // Focus comes last: Qt gives no keyboard focus to a disabled widget, so the folders have
        // to be opened first. Selecting the text lets the next keystroke replace it.
        field->setFocus();
        if (auto* text = qobject_cast<QLineEdit*>(field))
            text->selectAll();
    }
}

// Base 10 is fixed, so "010" reads as 10, while "1.5" and "1,000" fail. On failure value becomes
// 0, and the message is both shown and logged under the step's name.
bool SetOptionFrm::ToWhole(const QString& text, qint32& value, const char* step)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok, 10);
    if (ok)
        return true;
    const QString message = QStringLiteral("「%1」は整数に変換できません。").arg(text.trimmed());
    SysMsgCls().LocalMsaage(message);
    logError(step, message);
    return false;
}

namespace {

// Classifies a number text against a range; a number the user's format reads but that is not whole (a decimal
// part, a thousands separator) is NotWhole and ToWhole reports it.
Number classify(const QString& text, int low, int high, qint32& value)
{
    if (text.isEmpty())
        return Number::Empty;
    if (!CommonFuncCls().IsNumeric(text.trimmed()))
        return Number::NotNumber;
    // toInt also refuses a whole number beyond 32 bits, so 3000000000, if IsNumeric accepts it,
    // ends as NotWhole and not as OutOfRange.
    bool ok = false;
    value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return Number::NotWhole;
    return value >= low && value <= high ? Number::InRange : Number::OutOfRange;
}

} // namespace

bool SetOptionFrm::OkProc()
{
    // && stops at the first failing step. OkProc_Other has to stay last: it can create folders and
    // writes to xmlData, so a wrong interval or time is refused before either happens.
    return OkProc_Base() && OkProc_Watch() && OkProc_Other();
}

bool SetOptionFrm::OkProc_Base()
{
    const bool strict = IncomingIntervalChk->isChecked();
    qint32 value = 0;
    const Number number = classify(IncomingIntervalTxt->text(), 1, 720, value);
    if (number == Number::InRange)
        return true;
    // With the box clear, "900" or an empty text is replaced by "0" and passes; with it ticked,
    // "0" itself is refused as below 1. A number from 1 to 720 has already returned above,
    // unchanged.
    if (!strict) {
        // Not in use: whatever the text says, the client's own schedule applies.
        IncomingIntervalTxt->setText(QStringLiteral("0"));
        return true;
    }
    switch (number) {
    case Number::Empty:
        Refuse(QStringLiteral("着信確認の間隔が未入力です。"), tabGeneral, IncomingIntervalTxt);
        return false;
    case Number::NotWhole:
        tabControl1->setCurrentWidget(tabGeneral);
        // Called for its message and log entry: classify has already failed on the same
        // conversion, so the result is known to be false.
        ToWhole(IncomingIntervalTxt->text(), value, "OkProc_Base");
        IncomingIntervalTxt->setFocus();
        return false;
    default:
        Refuse(QStringLiteral("着信確認の間隔は1～720分です。"), tabGeneral, IncomingIntervalTxt);
        return false;
    }
}

bool SetOptionFrm::OkProc_Watch()
{
    // The time is enforced only when all three boxes are ticked; with one clear, a bad text is
    // replaced instead of refused.
    const bool strict =
        MailIsConfirmedChk->isChecked() && RecvPopupDisplayChk->isChecked() && RecvPopupDisplayDeletionChk->isChecked();
    qint32 value = 0;
    const Number number = classify(RecvPopupDisplayDeletionTimeTxt->text(), 1, 60, value);
    if (number == Number::InRange)
        return true;
    if (!strict) {
        // "30" lies inside 1 to 60, so the field passes if the boxes are ticked later: "90"
        // becomes "30", while "45" is kept.
        RecvPopupDisplayDeletionTimeTxt->setText(QStringLiteral("30"));
        return true;
    }
    switch (number) {
    case Number::Empty:
        Refuse(QStringLiteral("自動的に消去する時間が未入力です。"), tabNotice, RecvPopupDisplayDeletionTimeTxt);
        return false;
    case Number::NotWhole:
        tabControl1->setCurrentWidget(tabNotice);
        ToWhole(RecvPopupDisplayDeletionTimeTxt->text(), value, "OkProc_Watch");
        RecvPopupDisplayDeletionTimeTxt->setFocus();
        return false;
    default:
        Refuse(QStringLiteral("自動的に消去する時間は1～60秒です。"), tabNotice, RecvPopupDisplayDeletionTimeTxt);
        return false;
    }
}

// Shows the reason itself for each result but Acceptable, so a caller must not show a second
// message.
int SetOptionFrm::ChkDirectryStr(const QString& path)
{
    const int result = FolderPathCheck::ChkDirectryStr(path);
    if (result != FolderPathCheck::Acceptable) {
        const MsgIcon icon = result == FolderPathCheck::Unreadable ? MsgIcon::Warning : MsgIcon::Error;
        Platform::MessageBox::ask(FolderPathCheck::Message(result), kCaption, icon, MsgButtons::Ok);
    }
    return result;
}

// True means the folder exists on return, whether found or just created. The order counts: a path
// that ChkDirectryStr or the overlap test refuses is never offered for creation.
bool SetOptionFrm::CheckFolder(QLineEdit* field, const QString& question)
{
    QWidget* holder = field == FaxSendDataFolderNameTxt ? tabFolder : tabOther;
    const QString path = field->text();
    if (ChkDirectryStr(path) != FolderPathCheck::Acceptable) {
        // The refusal has been shown; only the field is brought forward.
        Refuse(QString(), holder, field);
        return false;
    }
    // CheckAutoDownloadClear has shown its own message and set the focus. It runs before the
    // existence test because an existing folder can overlap too.
    if (field == AutoDownloadFolderNameTxt && !CheckAutoDownloadClear())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    if (!SysMsgCls().YesNoMsaage(question)) {
        Refuse(QString(), holder, field);
        return false;
    }
    if (!Platform::OpenedFolder::makePath(path, nullptr).isOpen() || !QFileInfo(path).isDir()) {
        const QString message =
            SysMsgCls::SystemErrorText(errno ? errno : EIO) + QStringLiteral(" : '") + path + QLatin1Char('\'');
        SysMsgCls().LocalMsaage(message);
        logError("OkProc_Other", message);
        Refuse(QString(), holder, field);
        return false;
    }
    return true;
}

bool SetOptionFrm::CheckAutoDownloadClear()
{
    // The account's mirror is deleted and replaced wholesale when automatic download moves or ends; it must never
    // be, hold or lie inside a folder of the user's own, now or as stored so far.
    const QString mirror = AutoDownloadFolders::UserDir(AutoDownloadFolderNameTxt->text(), pstrTelNumber);
    QStringList own{FaxSendDataFolderNameTxt->text(), FaxSendRecvWorkFolderNameTxt->text(),
                    FaxSendSendWorkFolderNameTxt->text()};
    // The stored names join the typed ones, so typing a new data folder does not free its old
    // place for the mirror. Without xmlData only the three fields are compared.
    if (xmlData) {
        own << xmlData->pstrFaxSendDataFolderName << xmlData->pstrFaxSendRecvWorkFolderName
            << xmlData->pstrFaxSendSendWorkFolderName;
    }
    if (FolderPathCheck::FirstOverlap(mirror, own).isEmpty())
        return true;
    Refuse(QStringLiteral("自動ダウンロードフォルダに、データフォルダ・ＦＡＸ受信フォルダ・ＦＡＸ送信フォルダと"
                          "重なるフォルダは指定できません。\n別のフォルダを指定してください。"),
           tabOther, AutoDownloadFolderNameTxt);
    return false;
}

// With bType false the folders and the alert time are not looked at, and only the SSL choice is
// taken over.
bool SetOptionFrm::OkProc_Other()
{
    if (bType) {
        if (!CheckFolder(FaxSendDataFolderNameTxt,
                         QStringLiteral("指定されたデータフォルダはありません。\n作成しますか？")))
            return false;

        qint32 value = 0;
        // Here 0 is a valid entry, and no check box relaxes the test: an empty or bad text keeps
        // the dialog open.
        switch (classify(AlertLimitTxt->text(), 0, 9999, value)) {
        case Number::InRange:
            break;
        case Number::Empty:
            Refuse(QStringLiteral("警告表示の時間（分）が未入力です。"), tabOther, AlertLimitTxt);
            return false;
        case Number::NotWhole:
            tabControl1->setCurrentWidget(tabOther);
            ToWhole(AlertLimitTxt->text(), value, "OkProc_Other");
            AlertLimitTxt->setFocus();
            return false;
        default:
            Refuse(QStringLiteral("警告表示の時間（分）は0～9999分です。"), tabOther, AlertLimitTxt);
            return false;
        }

        if (!CheckFolder(FaxSendRecvWorkFolderNameTxt,
                         QStringLiteral("指定されたＦＡＸ受信フォルダはありません。\n作成しますか？")))
            return false;
        if (!CheckFolder(FaxSendSendWorkFolderNameTxt,
                         QStringLiteral("指定されたＦＡＸ送信フォルダはありません。\n作成しますか？")))
            return false;
        // A "/" is added only where it is missing: "/data/send" and "/data/send/" both give
        // "/data/send/" followed by pstrAdapterTempDir.
        const QString send = FaxSendSendWorkFolderNameTxt->text();
        const QString waiting =
            send + (send.trimmed().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + pstrAdapterTempDir;
        // Created without a question, since its parent has just passed CheckFolder; with an empty
        // name there is nothing to create.
        if (!pstrAdapterTempDir.isEmpty() && !QFileInfo(waiting).isDir() &&
            !Platform::OpenedFolder::makePath(waiting, nullptr).isOpen()) {
            const QString message =
                SysMsgCls::SystemErrorText(errno ? errno : EIO) + QStringLiteral(" : '") + waiting + QLatin1Char('\'');
            SysMsgCls().LocalMsaage(message);
            logError("OkProc_Other", message);
            tabControl1->setCurrentWidget(tabOther);
            FaxSendSendWorkFolderNameTxt->setFocus();
            return false;
        }

        if (AutoDownloadChk->isChecked() &&
            !CheckFolder(AutoDownloadFolderNameTxt,
                         QStringLiteral("指定された自動ダウンロードフォルダはありません。\n作成しますか？")))
            return false;
    }
    // Reached only after the checks that apply have passed, so a refusal leaves the value in
    // xmlData as it was.
    if (xmlData)
        xmlData->bAccountSSL = chkSSL->isChecked();
    return true;
}

} // namespace KestrelApp
