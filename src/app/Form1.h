#pragma once

#include "app/RecvNotificationFrm.h"
#include "app/SelFolder.h"
#include "fax/FolderSnapshot.h"
#include "foundation/SysMsgCls.h"
#include "foundation/XmlCls.h"
#include "platform/FaxMakingCom.h"
#include "platform/FaxRequests.h"
#include "platform/WindowMessages.h"
#include "service/httpCovCls.h"
#include "service/webuploadCovCls.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>

#include <array>
#include <memory>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace KestrelApp {

struct LocalListFill;

class RegCls;
class DesktopNotifier;
class ClickableLabel;
class AlertMsgFrm;
class FaxSendProgressFrm;
class StatusFrm;
class WebLauncherPage;

namespace Platform {
class TrayIcon;
} // namespace Platform

// Process-wide flags; the main window's construction gives them their first values.
extern bool g_bFirstLoad;         // the first activation of the main window is still to come
extern bool g_bReStart;           // the machine resumed from suspend; cleared by the next activation
extern bool g_bUnLoad;            // the exit sequence has begun
extern bool g_bCMenuClickEnabled; // menu and tray commands are accepted (false while an operation runs)

// The values of the pending-view marker (the main window's Tag).
inline const QString TagNewFax = QStringLiteral("New-Fax");
inline const QString TagNewVoice = QStringLiteral("New-Voice");
inline const QString TagNewMail = QStringLiteral("New-Mail");
inline const QString TagUpdateForm = QStringLiteral("Update-Form");

// The main window and controller: lives for the whole run, hides instead of closing, and ends the program only
// through its exit sequence. Its operations are defined in the files of the subsystem they belong to.
class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // ---- Objects owned for the whole run ----------------------------------------------------------------------
    httpCovCls httpCov;
    webuploadCovCls webuploadCov;
    SysMsgCls msgCls;
    XmlCls xmlData;
    // Built after the registry migration, which must see whether the user's key existed before.
    std::unique_ptr<RegCls> regData;

    // ---- Login state and credentials -------------------------------------------------------------------------
    bool blnIsLogIn = false;
    bool blnIsOnline = false;
    QString pstrMsgTelNo;
    QString pstrPwd;
    QString pstrMsgPwd;
    bool bSaveMsgTelNo = false;
    bool bSavePwd = false;
    bool bSaveMsgPwd = false;
    bool bAutoLogin = false;
    QString pstrAccountId;
    QString pstrPassword;
    QString pstrOrgAccountId;
    QString pstrLogin_id;
    QString pstrSession_id;
    QString pstrKs_telnumber;
    QString pstrCurLoginOneTimeKey;
    bool bAutoLoginRun = true;
    bool bLoginExit = false;

    // ---- Polling --------------------------------------------------------------------------------------------
    QDateTime dtLastNewArrived;
    QDateTime dtLastUserInfo;
    QDateTime dtLastFaxSend;
    QDateTime dtLastLogin;
    QDateTime dtCheckArrivedMailTmrStop;
    QDateTime dtOfflineStart;
    bool bLastNewArrived = false;
    bool bLastUserInfo = false;
    bool bLastUpdateServerFolder = false;
    bool bLastHttpLogin = false;
    bool bCheckArrivedMailTmrFlg = false;
    bool bReLoginInfo = false;
    quint32 lLastNewArrivedMailCntUpdateTime = 0;
    QString pstrlLastNewArrivedMailCntUpdateTime;

    // ---- Views -----------------------------------------------------------------------------------------------
    SEL_FOLDER nSelFolder = SEL_FOLDER::Non;
    QString pstrCurLocalFolder;
    int pTempRecvCenterMail = 0;
    int nSortColNo = 5;
    // The listings of the waiting and the received folder that the polling pass reuses while they are unchanged.
    FolderSnapshot waitingFolderSnapshot;
    FolderSnapshot receivedFolderSnapshot;
    bool bSortAscending = false;
    // The pending-view marker: "New-Fax", "New-Voice", "New-Mail", "Update-Form" or "".
    QString Tag;

    // ---- Companion adapter -----------------------------------------------------------------------------------
    bool bFax_adapter = false;
    bool blnIsAdapter = false;
    Platform::WindowHandle hAdapterWnd = 0;
    QString pstrFaxAdapterPrg;
    int nConnectCheckCount = 0;
    bool bForwardLocalRecvFax = false;
    // Received faxes none of whose pages the automatic print could read: reported once, and not fetched again at
    // each refresh of this run (they stay unread for the user to see).
    QSet<QString> setUnprintableFaxIds;

    // ---- One upload pass at a time ---------------------------------------------------------------------------
    // Sending and forwarding share the upload transport. A trigger that arrives while a pass runs (through a
    // message box, an adapter message, a timer or a click) is remembered and run once after it, never nested;
    // so is a refresh that a pass's success report asks for.
    bool bUploadPassRunning = false;
    bool bSendFaxUploadAgain = false;
    bool bForwardLocalRecvFaxAgain = false;
    bool bPutOffWorkRunning = false;
    int nServerRefreshDepth = 0;
    int nPutOffServerRefresh = 0; // the refresh method waiting for the running pass or refresh; 0: none
    // An activation that came while the busy gate was closed: it acts on the marker once the gate opens.
    bool bActivationPutOff = false;
    // The connection came back while an operation held the busy gate: the folder tree is shown anew (and the
    // voice-message folder selected) once the gate opens, not under the operation's feet.
    bool bFolderTreePutOff = false;
    // The waiting-fax question of a logout or of the exit is open: no second one is stacked on it.
    bool bWaitingFaxQuestionOpen = false;
    // The logout under way is of a session the service ended (or whose time ran out): it cannot be cancelled.
    bool bLogoutOfEndedSession = false;
    // The session whose end an upload has told the user of: one message per dead session, not one per fax.
    QString pstrSessionToldEnded;
    bool bConnectionSwitchUnderGate = false;

    // ---- Window geometry (references for resizing, recorded at the first activation) -------------------------
    int nFormHeight = 0;
    int nFormWidth = 0;
    int nFolderCtrlHeight = 0;
    int nListCtrlHeight = 0;
    int nListCtrlWidth = 0;
    int nFolderNameWidth = 0;
    int nstatusBarWidth = 0;
    Qt::WindowStates nBeforeWindowState = Qt::WindowNoState;

    // ---- Registered window messages (0 when a registration failed) ------------------------------------------
    quint32 lWM_TS_OPEN = 0;
    quint32 lWM_User_KESTREL = 0;
    quint32 lWM_User_START = 0;
    quint32 lWM_User_STATUS = 0;
    quint32 lWM_User_CONFIG = 0;
    quint32 lWM_User_EXIT = 0;
    quint32 lWM_User_CONNECT_CHK = 0;
    quint32 lWM_User_FERROX_Enabled = 0;
    quint32 lWM_INST_EXIT = 0;
    quint32 lWM_APP_ferroxHWND = 0;
    quint32 lWM_APP_EXIT = 0;
    quint32 lWM_APP_CONFIG = 0;
    quint32 lWM_APP_CONNECT_CHK = 0;
    quint32 lWM_APP_FERROX_Enabled = 0;
    quint32 lWM_APP_STATUS = 0;

    // ---- Controls --------------------------------------------------------------------------------------------
    QMenuBar* mainMenu = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuSet = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuF_Open = nullptr;
    QAction* mnuF_FaxSend = nullptr;
    QAction* mnuF_Update = nullptr;
    QAction* mnuF_AnotherLogin = nullptr;
    QAction* mnuF_Logout = nullptr;
    QAction* mnuF_SendSeparator = nullptr; // the separator before mnuF_Send
    QAction* mnuF_Send = nullptr;
    QAction* mnuF_Print = nullptr;
    QAction* mnuF_Close = nullptr;
    QAction* mnuE_Copy = nullptr;
    QAction* mnuE_Paste = nullptr;
    QAction* mnuE_Delete = nullptr;
    QAction* mnuE_FileName = nullptr;
    QAction* mnuE_Open = nullptr;
    QAction* mnuE_UnOpened = nullptr;
    QAction* mnuE_SelAll = nullptr;
    QAction* mnuE_MakeFolder = nullptr;
    QAction* mnuE_RenameFolder = nullptr;
    QAction* mnuE_EraseFolder = nullptr;
    QAction* mnuS_Env = nullptr;
    QAction* mnuS_Fax = nullptr;
    QAction* mnuH_Help = nullptr;
    QAction* mnuH_manual = nullptr;
    QAction* mnuH_Ver = nullptr;

    QToolBar* toolBarMenu = nullptr;
    QAction* toolLogin = nullptr;
    QAction* toolUpdate = nullptr;
    QAction* toolWaitFax = nullptr;
    QAction* toolSendFax = nullptr;
    QAction* toolMsgOpen = nullptr;
    QAction* toolHelp = nullptr;
    // The buttons in their order on the tool bar; a click is dispatched by its position here.
    std::array<QAction*, 6> toolButtons{};

    QFrame* panelInfo = nullptr;
    QLabel* lblTimeLimitCaption = nullptr;
    QLabel* lblTimeLimit = nullptr;
    QLabel* lblPointCaption = nullptr;
    QLabel* lblPoint = nullptr;

    QLabel* lblLoginTelNo = nullptr;
    QLabel* picStatus1 = nullptr; // online
    QLabel* picStatus2 = nullptr; // offline
    QLabel* FolderNameLbl = nullptr;
    QLabel* lklFolderInfo = nullptr; // the link label beside the folder-name header

    QFrame* pnlServerFolder = nullptr;
    QLabel* lblServerFolder = nullptr; // heading
    ClickableLabel* lblMessage = nullptr;
    ClickableLabel* lblMSRecvFax = nullptr;
    ClickableLabel* lblMSSendFax = nullptr;
    QFrame* pnlLocalFolder = nullptr;
    QLabel* lblLocalFolder = nullptr; // heading
    ClickableLabel* lblRecvFax = nullptr;
    ClickableLabel* lblWaitSendFax = nullptr;
    ClickableLabel* lblSendFax = nullptr;

    QTreeWidget* LocalFolderTV = nullptr;
    QMenu* OrgFolderCMenu = nullptr;
    QAction* cmnuE_OMake = nullptr;
    QAction* cmnuE_Rename = nullptr;
    QAction* cmnuE_DelFolder = nullptr;
    QAction* cmnuE_PasteOrg = nullptr;

    QTreeWidget* MailListLV = nullptr;
    QMenu* EditCMenu = nullptr;
    QAction* cmnuF_Print = nullptr;
    QAction* cmnuE_Copy = nullptr;
    QAction* cmnuE_Paste = nullptr;
    QAction* cmnuE_Del = nullptr;
    QAction* cmnuE_FileName = nullptr;
    QAction* cmnuE_Open = nullptr;
    QAction* cmnuE_UnOpened = nullptr;

    QFrame* pnlProcessing = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lklEnd = nullptr;

    QStatusBar* statusBar1 = nullptr;
    std::array<QLabel*, 4> statusBarPanels{};

    // The visible tray icon and the four holders of its images.
    Platform::TrayIcon* notifyIcon = nullptr;
    Platform::TrayIcon* notifyIcon1 = nullptr; // logged out
    Platform::TrayIcon* notifyIcon2 = nullptr; // online
    Platform::TrayIcon* notifyIcon3 = nullptr; // online, something new or unread
    Platform::TrayIcon* notifyIcon4 = nullptr; // offline
    QMenu* TaskTrayCMenu = nullptr;
    QAction* TaskTrayLogOut = nullptr;
    QAction* TaskTrayFaxSendReserveMnuItm = nullptr;
    QAction* TaskTrayMsgOpen = nullptr;
    QAction* TaskTrayShowMnuItm = nullptr;
    QAction* TaskTrayAppEndMnuItm = nullptr;
    // The send window's commands: the File menu's, the tool bar's and the tray menu's.
    QAction* mnuF_MakeFax = nullptr;
    QAction* toolMakeFax = nullptr;
    QAction* TaskTrayMakeFax = nullptr;
    QAction* cmnuE_PhoneBook = nullptr;

    QTimer* CheckArrivedMailTmr = nullptr;

    // ---- Start-up and main controller ------------------------------------------------------------------------

    // The window's handle: the name under which other programs post messages to this window.
    Platform::WindowHandle Handle() const;
    bool GetRegisterWindowMessageID();
    // The message dispatch; gives the message's answer (1 where a query is granted, else 0).
    qint64 WndProc(quint32 message, quint32 wParam, qint32 lParam);
    void SetDispMode(bool bIsShow);
    void ShowProcessingMsg(const QString& pstrMsg, bool bEndVisible);
    void HideProcessingMsg();
    void ClickingEnabled(bool bEnabled, bool bCMenuEnabled);
    void Form1_Activated();
    void RunPutOffActivation();
    void Form1_HandleCreated();
    void Form1_Resize();
    bool GetAutoUpdateInfo() const;
    // The work folder (LocalFolderLayout::WorkFolder), made sure to be a folder of this user alone; empty, with
    // the reason logged, when it belongs to someone else or cannot be made. Files go inside it only when not empty.
    QString GetWorkFolder() const;
    bool DeleteTempFolder();

    // ---- Login state display and control rules ---------------------------------------------------------------
    void UpdateLogIn(bool bLogin, bool bOnline);
    void SetLoginControl(bool bLognin, bool bOnline, int nFlg);

    // ---- Tray icon -------------------------------------------------------------------------------------------
    void UpdateTaskTrayIcon(int lTurn);

    // ---- Arrival notice (src/app/Form1Notice.cpp) ------------------------------------------------------------
    // The notice window; empty when none is open, also once it closed by itself.
    RecvNotificationFrmRef pRecvNotificationFrm;
    // The notice's twin as a desktop notification, where windows cannot place themselves; made when first needed.
    DesktopNotifier* pDesktopNotifier = nullptr;
    // The announcement of arrivals as the settings ask: one ring tone (or beep) and one notice window with a
    // button per announced kind, replacing a window still open.
    void ShowRecvNotification(bool bNotifyFax, bool bNotifyVoice, bool bNotifySendResult);
    void CloseRecvNotificationFrm();
    bool IsShowRecvNotificationFrm() const;
    // An action of the desktop notification ("New-Fax", "New-Voice", "New-Mail"): what that kind's button does.
    void RecvNotification_KindInvoked(const QString& tag);
    void ShowRecvNotificationOnDesktop(RecvNotificationFrm* frm, bool bFax, bool bSendResult, bool bVoice);

    // ---- Login (src/app/Form1Login*.cpp) -----------------------------------------------------------------------
    // The callers' loop: Login again while it answers -1; on 1 the logged-in online state is shown.
    void LoginRepeat();
    // 1 logged in, 0 the user cancelled, -1 failed or refused (ask again). nCount: the caller's call counter.
    int Login(int& nCount);
    // One login request with the typed credentials; true when the service answered, bResult whether it accepted.
    bool HttpLogin(bool& bResult);
    bool HttpLogout();
    // The work of logging out; always true.
    bool Logout();
    // Steps of Login: the work after the service accepted, and the logout command run while the busy gate is
    // closed (menu commands let through for its duration).
    int LoginAccepted(bool bShowDialog);
    void LogoutWhileGateClosed();
    void RunPutOffFolderTree();
    void LogoutEndedSession();
    void TellUploadSessionEnded();
    // The saved login: "KsalikFlg" and the scrambled number "Body" in the registry store, the passwords in the
    // desktop's secret store. ReadAutoLoginInfo answers true when the dialog must be shown.
    bool ReadAutoLoginInfo(QString& pstrTelNo, QString& pstrPassword, QString& pstrMsgPassword);
    bool WriteAutoLoginInfo();
    bool InitAutoLoginInfo();
    // The login kept for the next installed version (installer's exit request).
    void WriteReserveLoginInfo();
    bool InitReserveLoginInfo();
    // Tells the user, once per run, that no secret store answers and passwords are not saved.
    void TellSecretStoreUnavailable();
    bool bSecretStoreToldUnavailable = false;

    // ---- Polling (src/app/Form1Polling.cpp) --------------------------------------------------------------------
    // 1 something new arrived, 0 nothing new, -1 the check failed or the user was logged out.
    int HttpCheckNewArrivedMail();
    bool HttpCheckUserInformation();

    // ---- Connection state and offline alert (src/app/Form1Connection.cpp) ---------------------------------------
    void SetConnectionStatus(bool bStatus, const QString& pstrFuncName, const QString& pstrErrMsg);
    void ShowAlertMsgFrm();
    void UpdateAlertMsgFrm();
    void CloseAlertMsgFrm();
    bool IsShowAlertMsgFrm() const;
    // The alert window closed; with its exit button (bExit) the program ends.
    void AlertMsgFrm_Closed(bool bExit);
    AlertMsgFrm* pAlertMsgFrm = nullptr;

    // ---- Account information area (src/app/Form1AccountInfo.cpp) -----------------------------------------------
    void setUserInfomatinDisp();
    void setTimeLimit();
    void setPoint();
    void setUserInfomationClear();
    // True when the usage time limit lies before the service's current day.
    bool checkTimeLimit() const;
    void setStatusAutoInfo(bool bIsValue);
    void SetInfoVisible(bool bFlg);

    // ---- Outgoing faxes and adapter (src/fax) ----------------------------------------------------------------
    // Outgoing faxes (Form1SendFax.cpp). The waiting-fax folder is the registry store's "SendPath".
    QString GetWaitSendFaxFolder() const;
    int GetCountWaitSendFax();
    // True when a waiting fax was made before the present moment.
    bool CheckNoSendFileInFaxFolder();
    bool SendFaxFolderUpload();
    bool SendFaxFolderUploadPass();
    // Runs what was put off while a pass or a refresh ran, once nothing runs any more.
    void RunPutOffWork();
    // nHistoryChk and bIsDemo are always 1 and change nothing.
    bool SendFaxFileUpload(const QString& pstrTelNo, const QString& pstrReserveDate, const QString& pstrFullPath,
                           int nHistoryChk, int bIsDemo);
    bool SendFaxFolderDelete();
    // The fax-send progress window (Form1FaxProgress.cpp).
    QPointer<FaxSendProgressFrm> pFaxSendProgressFrm;
    void ShowFaxSendProgressFrm();
    void UpdateFaxSendProgressFrm(int nState, const QString& pstrTelNumber, const QString& pstrEndTime);
    void CloseFaxSendProgressFrm();
    bool IsShowFaxSendProgressFrm() const;
    // The adapter (Form1Adapter.cpp; its messages in Form1AdapterMessages.cpp).
    bool UpdateAdapterIni();
    void SetFaxAdapterEnabled(bool bEnabled);
    // Whether the adapter program file exists.
    bool IsAdapterProgramPresent() const;
    bool CreateProcessAdapter();
    // The window is locked while the adapter starts, which takes the focus from what had it: given back once the
    // adapter's first state unlocks the window, unless that has gone.
    void RestoreFocusAfterAdapterStart();
    QPointer<QWidget> pFocusBeforeAdapterStart;
    // "temp_adapter/<telephone number>": the waiting-fax folder below the send folder.
    QString GetAdapterTempDir() const;
    // The adapter's line number ("PSTN NO") when logged in and the program exists, else the default.
    QString GetPstnNo(const QString& pstrDefault) const;
    void UpdateLocalRecvFaxName();
    // Faxes the adapter received, forwarded to the service (Form1ForwardLocal.cpp).
    bool ForwardLocalRecvFax();
    bool ForwardLocalRecvFaxPass();
    // The status window (Form1StatusWindow.cpp).
    QPointer<StatusFrm> pStatusFrm;
    bool ShowStatusFrm();
    bool UpdateStatusFrm();
    void CloseStatusFrm();
    bool IsShowStatusFrm() const;

    // ---- Fax printing (src/fax/Form1FaxPrint.cpp) -------------------------------------------------------------
    // True when the default printer has a name; otherwise false, with bShowMsg after telling the user.
    bool PrintCheck(bool bShowMsg);
    // A new print folder's full path in the work folder (not yet made).
    QString GetPrintFolderName();
    bool GetAutoPrintInfo_Flag() const;
    // The paper size for the print component: the chosen size, or "" for each fax's own size.
    QString GetAutoPrintInfo_Size() const;
    // One job of the print component on the folder, with the polling timer stopped meanwhile.
    bool FaxPrint(const QString& pstrFolder);
    // The unread TIFF faxes of the received-fax list, printed and marked opened.
    bool AutoPrint();
    // The pages an automatic print could not read, into the log.
    void ReportUnreadablePages(const QString& unreadable);
    // The selected faxes of the list, printed and marked read.
    bool SelectFilePrint(QTreeWidget* pMailListLV);

    // ---- Server folders (src/server_folders) -----------------------------------------------------------------
    // Refresh of the three service folders and the filling of the list from them.
    bool UpdateServerFolderInfo(int nGetMethod);
    bool SetServerFolderInfo(int nGetMethod);
    bool SetSVFolderInfo(stDataList* pstrList, int nGetMethod, int nSelFolder);
    bool SetSVMailLV(const stDataList* pstrList, int nCount, QTreeWidget* pMailListLV);
    void SetSubItemToListView(QTreeWidget* pMailListLV, const QString& pstrFilePath, const QString& pstrReceive_id,
                              const QString& pstrSend_detail_id, const QString& pstrDate, const QString& pstrName,
                              const QString& pstrResult, const QString& pstrSize, bool bUnread, bool bBold);
    void SetMailLVItemName();
    void setStatusListCount();
    // The service client's list of a server folder and its count; nullptr for the other folders.
    stDataList* ServerFolderList(SEL_FOLDER nFolder, qint32** ppCount = nullptr);
    // A folder's label count: the folder's own list for the server folders, the folder's files for local ones.
    void UpdateUnReadCount(SEL_FOLDER nFolder);
    // nLocalUnread: the received folder's unread faxes when just counted, -1 to count them.
    void UpdateUnReadCount(const stDataList* pstrList, int nCount, SEL_FOLDER nFolder, int nLocalUnread = -1);
    // The selected rows, in list order.
    QList<QTreeWidgetItem*> SelectedMailRows() const;
    void SetIsreadtoListView(QTreeWidget* pMailListLV, bool bFlg);
    void SetIsreadtoDataList(QTreeWidget* pMailListLV, bool bFlg, stDataList* pstrList, int nCount);
    void SetSelectedItemsFont(QTreeWidget* pMailListLV, bool bBold);
    // The selected rows of the current service folder marked unread (true) or read (false): the rows' column and
    // font, the folder's service list and its label count.
    void MarkSelectedServerRows(bool bUnread);
    // Cells of the first selected row ("" when nothing is selected).
    QString GetReceive_idFromListView(QTreeWidget* pMailListLV) const;
    QString GetSend_detail_idFromListView(QTreeWidget* pMailListLV) const;
    QString GetFilepathFromListView(QTreeWidget* pMailListLV) const;
    QString GetFileFullPassLV(QTreeWidget* pMailListLV) const;
    bool SetSort(int nColNo, bool bAscending);
    bool MailLVSort(int nColNo, bool bAscending);
    void SetSortSymbol(int nColNo, bool bAscending);
    void SetCursel();
    void SetMailListLVEnable();
    // Opening and downloading.
    QString SetNewFileName(const QString& pstrReceive_id, SEL_FOLDER nFolder);
    QString GetAttachedFileHttp(const stDataList* pstrList, int nCount);
    QString GetMessageTextHttp(const QString& pstrReceive_id, const QString& pstrFilePath,
                               const QString& pstrSend_detail_id);
    // The viewer's title names the fax when it comes from a list (FaxViewerChoice); empty, the file's name does.
    bool OpenFile(const QString& pstrFullPath, const QString& pstrViewerTitle = QString());
    bool OpenUnOpenedMail(bool bFlg);
    // Deleting.
    bool DeleteServerMail();
    void SetDeletetoDataList(QTreeWidget* pMailListLV, stDataList* pstrList, qint32& nCount);
    // Automatic download.
    void AutoDownloadFile();
    void AutoDownloadFile(SEL_FOLDER nFolder);
    QString AutoDownloadFileExist(SEL_FOLDER nFolder, const QString& pstrReceive_id);
    bool GetAttachedFileForAutoDownload(SEL_FOLDER nFolder, const QString& pstrIdList);
    void AutoDownloadFileCleaning();
    void AutoDownloadFileCleaning(SEL_FOLDER nFolder);
    QString GetAutoDownloadUserDir(const QString& pstrBase) const;
    QString GetAutoDownloadFileDir(SEL_FOLDER nFolder) const;
    // Which server folders (index = folder number) arrived as a list in the latest refresh; the cleaning of the
    // automatic-download folders leaves the others alone.
    std::array<bool, 4> bSVFolderListed{};
    // Helpers of the operations above: a success reported to the connection state from inside a refresh (without
    // starting another one), showing a server folder, and marking the selected rows opened or unopened.
    void ReportServerSuccess(const QString& pstrFuncName);
    void ShowServerFolder(SEL_FOLDER nFolder);
    void MarkSelectedRows(bool bUnread);

    // ---- Local folders (src/local_folders) -------------------------------------------------------------------
    // The folders of the account made at login: send, waiting-fax, receive, account folder (each when missing);
    // the account folder becomes pstrCurLocalFolder. False, with the folder logged, when one cannot be made.
    bool CreateLocalFolder();
    // The tree rebuilt from the disk; the current folder is kept.
    // bShowRoot false: the caller shows another folder at once, so the list is not filled from the root first.
    void ResetFolderTV(bool bShowRoot = true);
    void SetLocalTV();
    // Refills a node's children from its folder, depth first; the node ends collapsed.
    void SetLocalTVOnSelectNode(QTreeWidgetItem* node);
    // The folder of the selected tree node; "" when no node is selected.
    QString GetSelectLocalTVFullPath() const;
    // The folder a tree node stands for.
    QString LocalTreeNodeFolder(const QTreeWidgetItem* node) const;
    bool ShowCreateFolderDlg();
    bool ShowRenameFolderDlg();
    bool ShowDeleteFolderMsg();
    // Work files: every file directly in the work folder (logout); subfolders stay.
    bool DeleteTempFile();
    // The folder the current local folder shows (the adapter's folders, or the selected tree folder).
    QString CurrentLocalFolderPath() const;
    bool SetLocalMailLV(const QString& pstrFolder);
    // Adds rows of the filling until it is done (true) or the time is spent (false).
    bool FillLocalMailRows(LocalListFill& fill, qint64 nBudgetMs);
    void ContinueLocalMailLV(const std::shared_ptr<LocalListFill>& fill);
    // The filling of a local folder still going on in the event loop, if any.
    std::shared_ptr<LocalListFill> localListFill;
    // How long a filling runs at once, and then in each slice, before the window answers again.
    qint64 nLocalFillFirstSliceMs = 50;
    qint64 nLocalFillNextSliceMs = 30;
    // The column and direction the list was last sorted by.
    int nListSortCol = 5;
    bool bListSortAscending = false;
    // The unread faxes among the files the last SetLocalMailLV listed.
    int nListedUnreadCount = 0;
    void SetSubItemLV(const QString& pstrFullPath, const QString& pstrId, const QString& pstrDate,
                      const QString& pstrTelNo, const QString& pstrFileName, const QString& pstrSize,
                      const QString& pstrFlags, bool bBold);
    bool FileNameIsDivided(const QString& pstrFullPath, QString& pstrId, QString& pstrDate, QString& pstrTelNo,
                           QString& pstrFileName, QString& pstrSize) const;
    static QString ChgFileSize(qint64 lSize);
    static bool IsUnReadLocalFile(const QString& pstrPath);
    int GetUnReadLocalFileCount(const QString& pstrFolder) const;
    static bool GetReadLocalFileName(const QString& pstrPath, bool bRead, QString& pstrNewPath, QString& pstrNewName);
    bool SetReadLocalFile(const QString& pstrPath, bool bRead) const;
    bool SetReadSelectLocalFile(bool bRead);
    // 0 nothing selected, 1 all selected read, 2 all selected unread, 3 mixed.
    int IsReadSelectLocalFile() const;
    bool ShowFileReNameDlg();
    // Opening a row of a local folder: an adapter fax is marked read first, then the file opens.
    bool OpenSelectLocalFile();
    // The delete command in a local folder: the selected files to the trash, the counts and the list refreshed.
    void DeleteSelectLocalFiles();
    // Which edit commands are offered.
    void SetEditMenu();
    bool CopyClipboard();
    bool PasteClipboard();
    bool SelectMailDelete();
    bool SelectAllMail();
    // The keys of the message list; true when the key was taken and the list must not act on it too.
    bool MailListLV_KeyDown(QKeyEvent* event);
    void MailListLV_MenuKey();
    void SelectCurrentMailRowIfNone();

    // ---- Web pages (src/fax/Form1WebPages.cpp) ---------------------------------------------------------------
    // The send window (FAX作成) with the files among its documents, and the phone book with a number offered for a new
    // entry: both only while logged in, for the logged-in account.
    bool ShowFaxMaking(const QStringList& files, bool kept = false);
    bool ShowPhoneBook(const QString& number, const QString& name);
    Platform::FaxMakingHost FaxMakingHostForAccount();
    // ---- Requests of the user's own programs (src/fax/Form1FaxRequests.cpp) ------------------------------------
    // tessela-send's faxes and the files of a second start.
    void OnFaxRequest(const QJsonObject& request, const Platform::FaxRequestServer::Answer& answer);
    // Documents given to the program (a second start, the file manager's entry): the send window takes them, at
    // once while logged in, else once somebody logs in, the main window coming up for the login.
    void OfferFaxFiles(const QStringList& files);
    QStringList m_pendingFaxFiles;
    void ShowPendingFaxFiles();
    // The fax printer's jobs kept for this user: into the send window while logged in, their title as the subject.
    void TakePrintJobs();

    bool OpenWebMail(int nKind);
    bool OpenFileFaxSend();
    // The send-list address for the progress window; "" when not logged in.
    QString GetFaxSendInfoURL() const;
    // The launcher page of the latest opening of a page that carries the user's identity; made when first needed.
    WebLauncherPage* pWebLauncher = nullptr;
    void RemoveWebLauncher();

public Q_SLOTS:
    // Tray icon and its menu.
    void notifyIcon_DoubleClick();
    void TaskTrayLogOut_Click();
    void TaskTrayFaxSendReserveMnuItm_Click();
    void TaskTrayMsgOpen_Click();
    void TaskTrayShowMnuItm_Click();
    void AppEndMnuItm_Click();
    // The end of the desktop session (SIGTERM, the session's end): the exit sequence without questions and
    // whatever runs or is open, keeping the waiting faxes. The caller then ends the process.
    void EndForSession();
    // What every way out leaves behind: no published window, no work folder or launcher page, the adapter told
    // to end.
    void ReleaseForExit();

    // Tool bar.
    void toolBarMenu_ButtonClick(QAction* button);

    // File menu.
    void mnuF_Open_Click();
    void mnuF_FaxSend_Click();
    void mnuF_Update_Click();
    void mnuF_AnotherLogin_Click();
    void mnuF_Logout_Click();
    void mnuF_Send_Click();
    void mnuF_Print_Click();
    void mnuF_Close_Click();
    void mnuF_MakeFax_Click();
    void cmnuE_PhoneBook_Click();
    // Edit menu (the context menus share these).
    void mnuE_Copy_Click();
    void mnuE_Paste_Click();
    void mnuE_Delete_Click();
    void mnuE_FileName_Click();
    void mnuE_Open_Click();
    void mnuE_UnOpened_Click();
    void mnuE_SelAll_Click();
    void mnuE_MakeFolder_Click();
    void mnuE_RenameFolder_Click();
    void mnuE_EraseFolder_Click();
    // Settings and help menus.
    void mnuS_Env_Click();
    void mnuS_Fax_Click();
    void mnuH_Help_Click();
    void mnuH_Ver_Click();

    // Folder labels, tree and list.
    void lblMessage_Click();
    void lblMSRecvFax_Click();
    void lblMSSendFax_Click();
    void lblRecvFax_Click();
    void lblWaitSendFax_Click();
    void lblSendFax_Click();
    void LocalFolderTV_AfterSelect();
    void LocalTV_Click();
    void LocalFolderTV_MouseDown(const QPoint& pos);
    void MailListLV_DoubleClick();
    void MailListLV_ColumnClick(int column);
    void MailListLV_MouseUp();

    // The stop link of the processing panel.
    void lklEnd_LinkClicked();
    // One tick of the polling timer.
    void CheckArrivedMailTmr_Elapsed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Layout: builds every control of the window (the window's own look and the regions).
    void InitializeComponent();
    void BuildMainMenu();
    void BuildContextMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildFolderKeys();
    void BuildNoticeKey();
    void BuildTrayIcon();
    void BuildFaxMakingCommands();
    void LayoutRegions();

    void Form1_Load();
    void Form1_Closing();
    // The list's greyed look while offline.
    void ApplyMailListLook();
    void OnWindowMessage(quint32 message, quint32 wParam, qint32 lParam);
    void HandleUserStatus(quint32 wParam, qint32 lParam);
    void HandleUserKestrel(quint32 wParam);

    Platform::MessageEndpoint m_endpoint;
    Platform::FaxRequestServer m_faxRequests;
    bool m_loaded = false;
    // The list's viewport, watched for the release of a mouse button.
    QObject* m_mailListViewport = nullptr;
};

} // namespace KestrelApp
