#include "app/Form1.h"

#include "app/AlertMsgFrm.h"
#include "app/Form1Log.h"
#include "dialogs/ClickableLabel.h"
#include "fax/AdapterProgram.h"
#include "foundation/RegCls.h"
#include "foundation/XmlStatusCls.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/PrintJobs.h"
#include "platform/Processes.h"
#include "platform/gui/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <exception>
#include <future>

namespace KestrelApp {

bool g_bFirstLoad = true;
bool g_bReStart = false;
bool g_bUnLoad = false;
bool g_bCMenuClickEnabled = true;

namespace {
constexpr int kInitialPollingInterval = 300000;
} // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    // Whether an adapter already runs takes reading every process's name; nothing of the window needs it, so it
    // is found while the window is built instead of before the window can show. (Where no thread can be
    // started, the scan runs where its answer is asked for.)
    std::future<bool> adapterRunning = std::async(&AdapterProgram::IsRunning);

    // The window and its controls.
    InitializeComponent();
    CheckArrivedMailTmr = new QTimer(this);
    CheckArrivedMailTmr->setObjectName(QStringLiteral("CheckArrivedMailTmr"));
    CheckArrivedMailTmr->setInterval(kInitialPollingInterval);
    connect(CheckArrivedMailTmr, &QTimer::timeout, this, &Form1::CheckArrivedMailTmr_Elapsed);

    setUserInfomationClear();

    g_bFirstLoad = true;
    g_bReStart = false;
    g_bUnLoad = false;
    g_bCMenuClickEnabled = true;
    bAutoLoginRun = true;
    bForwardLocalRecvFax = false;

    if (!GetRegisterWindowMessageID())
        Platform::MessageBox::ask(QStringLiteral("メッセージID取得エラー"), QStringLiteral("Tessela"),
                                  Platform::MsgIcon::None, Platform::MsgButtons::Ok);
    // The window's handle: other programs post to it from now on.
    connect(&m_endpoint, &Platform::MessageEndpoint::messageReceived, this, &Form1::OnWindowMessage);
    if (!m_endpoint.open())
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("KestrelApp::Form1::Form1"),
                        QStringLiteral("window message endpoint unavailable"));
    // The printer's jobs an earlier run offered in its send window, neither sent nor discarded there, wait again
    // for the login.
    {
        QString error;
        Platform::PrintJobs::restoreOffered(Platform::PrintJobs::openFolder(QDir::homePath(), &error));
    }
    if (!m_faxRequests.open([this](const QJsonObject& request, const Platform::FaxRequestServer::Answer& answer) {
            OnFaxRequest(request, answer);
        }))
        Form1Log::Error(pstrMsgTelNo, QStringLiteral("KestrelApp::Form1::Form1"),
                        QStringLiteral("fax request socket unavailable"));

    // The migration must see whether the user's key existed before the store is built, which creates it.
    RegCls::ChangePlaceofReg(pstrMsgTelNo);
    regData = std::make_unique<RegCls>();

    pstrMsgTelNo.clear();
    pstrPwd.clear();
    pstrMsgPwd.clear();
    bSaveMsgTelNo = bSavePwd = bSaveMsgPwd = bAutoLogin = false;
    blnIsAdapter = false;
    pstrCurLocalFolder = xmlData.pstrFaxSendDataFolderName;
    pTempRecvCenterMail = xmlData.nRecvCenterMail;
    pstrCurLoginOneTimeKey.clear();
    lLastNewArrivedMailCntUpdateTime = 0;
    pstrlLastNewArrivedMailCntUpdateTime.clear();
    nSortColNo = 5;
    bSortAscending = false;

    // An adapter already running was started by someone else; otherwise this instance starts it.
    bFax_adapter = !adapterRunning.get();
    pstrFaxAdapterPrg = AdapterProgram::DefaultProgramPath();
    hAdapterWnd = 0;
    nConnectCheckCount = 0;
    nBeforeWindowState = Qt::WindowNoState;

    UpdateAdapterIni();

    // The status file's first position is the middle of the primary screen, whoever reads the file first.
    XmlStatusCls::SetPrimaryScreenSizeSource([] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize();
    });

    // Texts that carry the service's name.
    TaskTrayMsgOpen->setText(QStringLiteral("WebKestrelを開く(&M)"));
    mnuF_Open->setText(QStringLiteral("WebKestrelを開く(&M)"));
    toolMsgOpen->setToolTip(QStringLiteral("WebKestrelを開く"));
    lblLocalFolder->setText(QStringLiteral("Kestrelローカルフォルダ"));
    lblServerFolder->setText(QStringLiteral("Kestrelセンターフォルダ"));
    notifyIcon2->setToolTip(QStringLiteral("Kestrel(ｵﾝﾗｲﾝ)"));
    notifyIcon3->setToolTip(QStringLiteral("Kestrel(ｵﾝﾗｲﾝ)"));
    notifyIcon1->setToolTip(QStringLiteral("Kestrel(ﾛｸﾞｱｳﾄ)"));
    notifyIcon->setToolTip(QStringLiteral("Kestrel(ﾛｸﾞｱｳﾄ)"));
    notifyIcon4->setToolTip(QStringLiteral("Kestrel(ｵﾌﾗｲﾝ)"));
    setWindowTitle(QStringLiteral("Tessela for Kestrel"));

    panelInfo->setVisible(true);
    mnuH_manual->setVisible(false);
}

Form1::~Form1()
{
    // The alerts are children (a closed one may still be waiting for its deletion): left to the base destructor,
    // their end would reach this object's handler after this object has stopped being a Form1.
    qDeleteAll(findChildren<AlertMsgFrm*>(Qt::FindDirectChildrenOnly));
}

Platform::WindowHandle Form1::Handle() const
{
    return m_endpoint.handle();
}

bool Form1::GetRegisterWindowMessageID()
{
    const struct
    {
        quint32* id;
        const char* name;
    } names[] = {
        {&lWM_TS_OPEN, "WM_TS_OPEN"},
        {&lWM_User_KESTREL, "WM_USER_KESTREL"},
        {&lWM_User_START, "WM_USER_START"},
        {&lWM_User_STATUS, "WM_USER_STATUS"},
        {&lWM_User_CONFIG, "WM_USER_CONFIG"},
        {&lWM_User_EXIT, "WM_USER_EXIT"},
        {&lWM_User_CONNECT_CHK, "WM_USER_CONNECT_CHK"},
        {&lWM_User_FERROX_Enabled, "WM_USER_FERROX_Enabled"},
        {&lWM_INST_EXIT, "WM_INST_EXIT"},
        {&lWM_APP_ferroxHWND, "WM_APP_ferroxHWND"},
        {&lWM_APP_EXIT, "WM_APP_EXIT"},
        {&lWM_APP_CONFIG, "WM_APP_CONFIG"},
        {&lWM_APP_CONNECT_CHK, "WM_APP_CONNECT_CHK"},
        {&lWM_APP_FERROX_Enabled, "WM_APP_FERROX_Enabled"},
        {&lWM_APP_STATUS, "WM_APP_STATUS"},
    };
    bool all = true;
    for (const auto& entry : names) {
        *entry.id = Platform::registerWindowMessage(QLatin1String(entry.name));
        all = all && *entry.id != 0;
    }
    return all;
}

void Form1::SetDispMode(bool bIsShow)
{
    Form1Log::Start("SetDispMode");
    try {
        if (bIsShow) {
            const Qt::WindowStates kept =
                windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
            setWindowState(kept | nBeforeWindowState);
            if (!isVisible())
                show();
            raise();
            activateWindow();
        } else {
            hide();
        }
    } catch (const std::exception& e) {
        Form1Log::Error(pstrMsgTelNo, Form1Log::Name("SetDispMode"), QString::fromLocal8Bit(e.what()));
        return;
    }
    Form1Log::End("SetDispMode");
}

void Form1::ShowProcessingMsg(const QString& pstrMsg, bool bEndVisible)
{
    pnlProcessing->move((width() - pnlProcessing->width()) / 2, (height() - pnlProcessing->height()) / 2);
    pnlProcessing->setEnabled(true);
    pnlProcessing->setVisible(true);
    pnlProcessing->raise();
    lblMsg->setText(pstrMsg);
    lklEnd->setVisible(bEndVisible);
    repaint();
}

void Form1::HideProcessingMsg()
{
    pnlProcessing->setVisible(false);
    repaint();
}

void Form1::ClickingEnabled(bool bEnabled, bool bCMenuEnabled)
{
    toolBarMenu->setEnabled(bEnabled);
    lblMSRecvFax->setEnabled(bEnabled);
    lblMSSendFax->setEnabled(bEnabled);
    lblMessage->setEnabled(bEnabled);
    LocalFolderTV->setEnabled(bEnabled);
    mnuF_Update->setEnabled(bEnabled);
    mnuF_Send->setEnabled(bEnabled);
    if (bEnabled) {
        if (!blnIsLogIn) {
            mnuF_Update->setEnabled(false);
            mnuF_Send->setEnabled(false);
        } else if (!blnIsOnline) {
            mnuF_Send->setEnabled(false);
            ApplyMailListLook();
        }
    }
    // The options' reactions open and close the gate themselves, so the dialog is not offered inside an operation.
    mnuS_Env->setEnabled(bCMenuEnabled);
    g_bCMenuClickEnabled = bCMenuEnabled;
    // An activation that waited for the operation runs once it has returned to the event loop.
    if (bCMenuEnabled && bActivationPutOff)
        QTimer::singleShot(0, this, &Form1::RunPutOffActivation);
    if (bCMenuEnabled && bFolderTreePutOff)
        QTimer::singleShot(0, this, &Form1::RunPutOffFolderTree);
}

void Form1::ApplyMailListLook()
{
    const bool serverFolder = nSelFolder == SEL_FOLDER::MSRecvFax || nSelFolder == SEL_FOLDER::MSSendFax ||
                              nSelFolder == SEL_FOLDER::MSMessage;
    const bool greyed = serverFolder && blnIsLogIn && !blnIsOnline && xmlData.nAutoDownload != 1;
    // Offline the list is greyed in fixed colours, its grey text still readable (4.7:1); otherwise it follows the
    // palette, light or dark.
    QPalette palette = MailListLV->palette();
    const QPalette normal = QApplication::palette(MailListLV);
    const QColor text = greyed ? QColor(110, 110, 110) : normal.color(QPalette::Active, QPalette::Text);
    const QColor base = greyed ? QColor(245, 245, 245) : normal.color(QPalette::Active, QPalette::Base);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Base, base);
    }
    MailListLV->setPalette(palette);
    MailListLV->setEnabled(!greyed);
}

bool Form1::GetAutoUpdateInfo() const
{
    return xmlData.nUpdateAutomaticOperation == 1;
}

} // namespace KestrelApp
