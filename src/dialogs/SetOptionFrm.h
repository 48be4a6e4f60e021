#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace KestrelApp {

class RegCls;
class XmlCls;

// The options dialog "環境設定": the account's settings on seven pages, checked on OK before anything is stored.
class SetOptionFrm : public QDialog
{
    Q_OBJECT
public:
    explicit SetOptionFrm(QWidget* parent = nullptr);

    // ---- Dialog state -----------------------------------------------------------------------------------------
    // The settings being edited: untouched until OK has passed every check.
    XmlCls* xmlData = nullptr;
    RegCls* regData = nullptr;
    // The user is logged in: only then are the pages editable and the account's settings stored.
    bool bType = false;
    // The adapter program exists: only then do its two check boxes apply.
    bool bAdapterUse = false;
    // The waiting-fax folder's name below the send folder.
    QString pstrAdapterTempDir;
    // The logged-in subscriber's number: the automatic-download folder of the account lies below its base.
    QString pstrTelNumber;
    // Asked when OK has passed its checks, before anything is stored: false when the dialog no longer belongs to
    // the login it was opened for (a logout or another login while it was open). Unset means it still does.
    std::function<bool()> StillCurrent;

    // Fills the controls, shows the dialog modally and, on OK, stores; true when the user confirmed.
    bool ShowSetOptionFrm(XmlCls& settings, RegCls& registry, bool loggedIn);
    bool SetData(XmlCls& settings, RegCls& registry);
    bool GetData(XmlCls& settings, RegCls& registry);

    bool OkProc();
    bool OkProc_Base();
    bool OkProc_Watch();
    bool OkProc_Other();
    void CancelProc();

    // 0 when every folder name of the path is acceptable, -1 a forbidden character, -2 a leading full stop,
    // -3 a path that cannot be taken apart; the refusal is shown for the last three.
    int ChkDirectryStr(const QString& path);

    // Tests and the screenshots drive the dialog in place of the user: the driver runs where the dialog would
    // wait modally, and the dialog's result is whatever it left (accept or reject).
    using Driver = std::function<void(SetOptionFrm&)>;
    static void SetDriver(Driver driver);
    class ScopedDriver
    {
    public:
        explicit ScopedDriver(Driver driver) { SetDriver(std::move(driver)); }
        ~ScopedDriver() { SetDriver(nullptr); }
        ScopedDriver(const ScopedDriver&) = delete;
        ScopedDriver& operator=(const ScopedDriver&) = delete;
    };

    // ---- Pages --------------------------------------------------------------------------------------------------
    QTabWidget* tabControl1 = nullptr;
    QWidget* tabGeneral = nullptr;
    QWidget* tabNotice = nullptr;
    QWidget* tabFolder = nullptr;
    QWidget* tabFax = nullptr;
    QWidget* tabPrint = nullptr;
    QWidget* tabOther = nullptr;
    QWidget* tabOther2 = nullptr;

    // 全般
    QCheckBox* UpdateAutomaticOperationChk = nullptr;
    QRadioButton* rdoUpdateAutomatic_New = nullptr;
    QRadioButton* rdoUpdateAutomatic_All = nullptr;
    QCheckBox* FaxPrintAutomaticOperationChk = nullptr;
    QCheckBox* FaxSendAutomaticOperationChk = nullptr;
    QCheckBox* IncomingIntervalChk = nullptr;
    QLineEdit* IncomingIntervalTxt = nullptr;

    // 着信通知
    QCheckBox* MailIsConfirmedChk = nullptr;
    QWidget* pnlNotice = nullptr;
    QCheckBox* RecvPopupDisplayChk = nullptr;
    QWidget* grpPopupDisplay = nullptr;
    QCheckBox* RecvPopupDisplay_MsgChk = nullptr;
    QCheckBox* RecvPopupDisplay_FaxChk = nullptr;
    QCheckBox* RecvPopupDisplay_RetChk = nullptr;
    QCheckBox* RecvPopupDisplay_EMailChk = nullptr; // hidden
    QCheckBox* RecvPopupDisplayDeletionChk = nullptr;
    QLineEdit* RecvPopupDisplayDeletionTimeTxt = nullptr;
    QCheckBox* RecvPopupDisplayRingToneIsSoundedChk = nullptr;
    QWidget* grpRingTone = nullptr;
    QCheckBox* RecvPopupDisplayRingTone_MsgChk = nullptr;
    QCheckBox* RecvPopupDisplayRingTone_FaxChk = nullptr;
    QCheckBox* RecvPopupDisplayRingTone_RetChk = nullptr;
    QCheckBox* RecvPopupDisplayRingTone_EMailChk = nullptr; // hidden
    QLineEdit* RecvPopupDisplayRingToneFileNameTxt = nullptr;
    QPushButton* btnRingToneBrowse = nullptr;
    QToolButton* btnRingTonePlay = nullptr;

    // フォルダ
    QLineEdit* FaxSendDataFolderNameTxt = nullptr;
    QPushButton* btnDataFolderBrowse = nullptr;

    // FAX送受信
    QCheckBox* FaxSendProgressChk = nullptr;
    QCheckBox* LocalRecvFaxForwardChk = nullptr;
    QRadioButton* rdoFaxFormat_PDF = nullptr;
    QRadioButton* rdoFaxFormat_MSB = nullptr;
    QRadioButton* rdoFaxFormat_LSB = nullptr; // hidden

    // FAX印刷
    QRadioButton* rdoPrintSizeAuto = nullptr;
    QRadioButton* rdoPrintSizeSelect = nullptr;
    QComboBox* cmbFaxPrintSize = nullptr;

    // その他
    QWidget* grpAlert = nullptr;
    QLineEdit* AlertLimitTxt = nullptr;
    QCheckBox* AlertVisibleChk = nullptr;
    QGroupBox* grpLocalFolder = nullptr;
    QLineEdit* FaxSendRecvWorkFolderNameTxt = nullptr;
    QPushButton* btnRecvFolderBrowse = nullptr;
    QLineEdit* FaxSendSendWorkFolderNameTxt = nullptr;
    QPushButton* btnSendFolderBrowse = nullptr;
    QPushButton* btnChange = nullptr;
    QGroupBox* grpAutoDownload = nullptr;
    QCheckBox* AutoDownloadChk = nullptr;
    QLabel* lblAutoDownloadFolder = nullptr;
    QLineEdit* AutoDownloadFolderNameTxt = nullptr;
    QPushButton* btnAutoDownloadBrowse = nullptr;
    QGroupBox* grpConnection = nullptr; // hidden
    QLineEdit* txtRecvSvrPortNo = nullptr;
    QCheckBox* chkSSL = nullptr;

    // その他2
    QCheckBox* StatusChk = nullptr;
    QCheckBox* StatusTopChk = nullptr;
    QCheckBox* FaxViewerChk = nullptr;

    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public Q_SLOTS:
    void btnOK_Click();
    void btnCancel_Click();
    void btnChange_Click();
    void btnDataFolderBrowse_Click();
    void btnRecvFolderBrowse_Click();
    void btnSendFolderBrowse_Click();
    void btnAutoDownloadBrowse_Click();
    void btnRingToneBrowse_Click();
    void btnRingTonePlay_Click();

private:
    // Builds the pages (SetOptionPages.cpp).
    void BuildGeneralPage();
    void BuildNoticePage();
    void BuildFolderPage();
    void BuildFaxPage();
    void BuildPrintPage();
    void BuildOtherPage();
    void BuildOther2Page();
    // Each dependent control follows its box from now on, and once right away.
    void ConnectRules();
    void ApplyRules();
    // What showing the dialog sets up: adapter boxes, the logged-out lock, the groups "変更" opens.
    void PrepareShow();
    // A folder chooser starting at the stored value, its answer put into the text.
    void BrowseFolder(QLineEdit* text, const QString& storedValue, const QString& title);

    // Validation helpers (SetOptionValidation.cpp).
    void Refuse(const QString& message, QWidget* page, QWidget* field);
    // The folder of a text checked and, when missing, made after the question; false keeps the dialog open.
    bool CheckFolder(QLineEdit* field, const QString& question);
    // A text holding a whole number; a number the user's format accepts but that is not whole is shown in the
    // "Error" box and logged under the step's name.
    bool ToWhole(const QString& text, qint32& value, const char* step);
    // The account's automatic-download folder must stay clear of the user's own folders.
    bool CheckAutoDownloadClear();

    bool m_changeOpened = false;
};

} // namespace KestrelApp
