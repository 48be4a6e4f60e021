// The options dialog: its frame, the rules that tie controls together, the choosers and the modal showing.
#include "dialogs/SetOptionFrm.h"
#include "dialogs/Announcement.h"
#include "dialogs/FontScale.h"

#include "dialogs/OptionChooser.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/RegCls.h"
#include "foundation/XmlCls.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace KestrelApp {

namespace {

// Runs a modal settings dialog from filled controls to stored values. The constructor makes the
// tab pages, has the Build functions put the controls on them, and then connects the buttons and
// the rules between controls. ShowSetOptionFrm is the way in: it keeps the settings objects and
// the login state in members the slots read later, fills the controls through SetData, sets what
// is enabled, and waits in exec or in the installed driver. OK closes the dialog only when OkProc
// agrees, and values go back through GetData only after that. The driver is one static slot shared
// by every instance in the process.
SetOptionFrm::Driver& driverSlot()
{
    static SetOptionFrm::Driver driver;
    return driver;
}

// The method name is put behind the class name, so "ShowSetOptionFrm" is logged as
// "KestrelApp::SetOptionFrm::ShowSetOptionFrm".
void logLine(const char* method, const QString& message, bool mark)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::SetOptionFrm::") + QLatin1String(method), message,
                              mark);
}

// Writes the end line from its destructor, so every early return of the traced method is logged as
// well. Only the pointer to the name is kept, so pass a string literal.
struct Trace
{
    explicit Trace(const char* m) : method(m) { logLine(method, QStringLiteral("▽Start"), true); }
    ~Trace() { logLine(method, QStringLiteral("▲End"), true); }
    const char* method;
};

// Tabs appear in the order of the calls, because each call appends. The tab widget takes over the
// page and deletes it with itself.
QWidget* page(QTabWidget* tabs, const QString& caption, const char* name)
{
    auto* widget = new QWidget(tabs);
    widget->setObjectName(QLatin1String(name));
    tabs->addTab(widget, caption);
    return widget;
}

} // namespace

// Takes effect for every dialog shown afterwards. An empty function, as ScopedDriver leaves
// behind, brings back the normal modal wait.
void SetOptionFrm::SetDriver(Driver driver)
{
    driverSlot() = std::move(driver);
}

SetOptionFrm::SetOptionFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("SetOptionFrm"));
    setWindowTitle(QStringLiteral("環境設定"));
    setModal(true);

    tabControl1 = new QTabWidget(this);
    tabControl1->setObjectName(QStringLiteral("tabControl1"));
    tabControl1->setAccessibleName(QStringLiteral("環境設定のページ"));
    tabGeneral = page(tabControl1, QStringLiteral(" 全般 "), "tabGeneral");
    tabNotice = page(tabControl1, QStringLiteral("着信通知"), "tabNotice");
    tabFolder = page(tabControl1, QStringLiteral(" フォルダ "), "tabFolder");
    tabFax = page(tabControl1, QStringLiteral(" FAX送受信 "), "tabFax");
    tabPrint = page(tabControl1, QStringLiteral(" FAX印刷 "), "tabPrint");
    tabOther = page(tabControl1, QStringLiteral(" その他 "), "tabOther");
    tabOther2 = page(tabControl1, QStringLiteral(" その他2 "), "tabOther2");
    // These fill the control pointers and use the page pointers set above, so they must stay
    // between the two: the connects below and ConnectRules would otherwise get null senders.
    BuildGeneralPage();
    BuildNoticePage();
    BuildFolderPage();
    BuildFaxPage();
    BuildPrintPage();
    BuildOtherPage();
    BuildOther2Page();
    // Ctrl+Tab from inside a page turns the page with the focus left inside it: the new page is said by its name.
    connect(tabControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // With the focus on the tab bar a screen reader already reads the new tab, and a second
        // announcement would repeat it. The captions are padded with spaces for looks, so they are
        // trimmed before being spoken. Connecting after the pages are added keeps the first page
        // from being announced during construction.
        if (!tabControl1->tabBar()->hasFocus())
            Announce(this, tabControl1->tabText(index).trimmed() + QStringLiteral("のページ"));
    });

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, focus on this button does not take the default role away from OK.
    btnCancel->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    // OK closes only once its checks pass, so the box's own signals stay unconnected.
    connect(btnOK, &QPushButton::clicked, this, &SetOptionFrm::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &SetOptionFrm::btnCancel_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabControl1);
    layout->addWidget(buttons);
    // Every tab stays readable: with a larger font the dialog widens instead of hiding tabs behind scroll arrows.
    tabControl1->setUsesScrollButtons(false);
    tabControl1->setElideMode(Qt::ElideNone);
    tabControl1->setMinimumWidth(scaled(600, fontScale(font())));
    // The dialog follows the size its layout asks for and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnChange, &QPushButton::clicked, this, &SetOptionFrm::btnChange_Click);
    connect(btnDataFolderBrowse, &QPushButton::clicked, this, &SetOptionFrm::btnDataFolderBrowse_Click);
    connect(btnRecvFolderBrowse, &QPushButton::clicked, this, &SetOptionFrm::btnRecvFolderBrowse_Click);
    connect(btnSendFolderBrowse, &QPushButton::clicked, this, &SetOptionFrm::btnSendFolderBrowse_Click);
    connect(btnAutoDownloadBrowse, &QPushButton::clicked, this, &SetOptionFrm::btnAutoDownloadBrowse_Click);
    connect(btnRingToneBrowse, &QPushButton::clicked, this, &SetOptionFrm::btnRingToneBrowse_Click);
    connect(btnRingTonePlay, &QToolButton::clicked, this, &SetOptionFrm::btnRingTonePlay_Click);
    ConnectRules();
}

// Update and automatic printing are tied both ways: with both off, ticking printing ticks update,
// which in turn enables the two radio buttons, and unticking update clears printing. This cannot
// loop, because toggled is sent only on a real change.
void SetOptionFrm::ConnectRules()
{
    connect(UpdateAutomaticOperationChk, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            FaxPrintAutomaticOperationChk->setChecked(false);
        rdoUpdateAutomatic_New->setEnabled(on);
        rdoUpdateAutomatic_All->setEnabled(on);
    });
    connect(FaxPrintAutomaticOperationChk, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            UpdateAutomaticOperationChk->setChecked(true);
    });
    connect(IncomingIntervalChk, &QCheckBox::toggled, IncomingIntervalTxt, &QWidget::setEnabled);
    connect(MailIsConfirmedChk, &QCheckBox::toggled, pnlNotice, &QWidget::setEnabled);
    connect(RecvPopupDisplayChk, &QCheckBox::toggled, grpPopupDisplay, &QWidget::setEnabled);
    connect(RecvPopupDisplayRingToneIsSoundedChk, &QCheckBox::toggled, grpRingTone, &QWidget::setEnabled);
    connect(rdoPrintSizeSelect, &QRadioButton::toggled, cmbFaxPrintSize, &QWidget::setEnabled);
    connect(AutoDownloadChk, &QCheckBox::toggled, this, [this](bool on) {
        AutoDownloadFolderNameTxt->setEnabled(on);
        btnAutoDownloadBrowse->setEnabled(on);
    });
    // Each toggle replaces the port text with 443 or 80. ApplyRules leaves this rule out, so it
    // does not overwrite a port that has been loaded.
    connect(chkSSL, &QCheckBox::toggled, this,
            [this](bool on) { txtRecvSvrPortNo->setText(on ? QStringLiteral("443") : QStringLiteral("80")); });
    connect(StatusChk, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            StatusTopChk->setChecked(false);
        StatusTopChk->setEnabled(on);
    });
}

// Needed besides ConnectRules because a box that is loaded with the state it already had sends no
// toggled signal, and its followers would keep their old state.
void SetOptionFrm::ApplyRules()
{
    // The state each follower takes from its box, as if every box had just been set.
    if (!UpdateAutomaticOperationChk->isChecked())
        FaxPrintAutomaticOperationChk->setChecked(false);
    rdoUpdateAutomatic_New->setEnabled(UpdateAutomaticOperationChk->isChecked());
    rdoUpdateAutomatic_All->setEnabled(UpdateAutomaticOperationChk->isChecked());
    IncomingIntervalTxt->setEnabled(IncomingIntervalChk->isChecked());
    pnlNotice->setEnabled(MailIsConfirmedChk->isChecked());
    grpPopupDisplay->setEnabled(RecvPopupDisplayChk->isChecked());
    grpRingTone->setEnabled(RecvPopupDisplayRingToneIsSoundedChk->isChecked());
    cmbFaxPrintSize->setEnabled(rdoPrintSizeSelect->isChecked());
    AutoDownloadFolderNameTxt->setEnabled(AutoDownloadChk->isChecked());
    btnAutoDownloadBrowse->setEnabled(AutoDownloadChk->isChecked());
    if (!StatusChk->isChecked())
        StatusTopChk->setChecked(false);
    StatusTopChk->setEnabled(StatusChk->isChecked());
}

// The order counts: ApplyRules may enable the download folder because its box is ticked, and the
// calls after it must then close that field again until btnChange_Click.
void SetOptionFrm::PrepareShow()
{
    FaxSendProgressChk->setEnabled(bAdapterUse);
    LocalRecvFaxForwardChk->setEnabled(bAdapterUse);
    ApplyRules();
    // Disabling a page locks everything on it, whatever the state of the single controls. OK and
    // Cancel lie outside the pages and keep working.
    if (!bType) {
        for (int i = 0; i < tabControl1->count(); ++i)
            tabControl1->widget(i)->setEnabled(false);
        grpAlert->setEnabled(false);
    }
    // The groups "変更" opens.
    grpLocalFolder->setEnabled(false);
    AutoDownloadChk->setEnabled(false);
    lblAutoDownloadFolder->setEnabled(false);
    AutoDownloadFolderNameTxt->setEnabled(false);
    btnAutoDownloadBrowse->setEnabled(false);
    grpConnection->setEnabled(false);
    m_changeOpened = false;
    tabControl1->setCurrentIndex(0);
}

// Opens the groups for the current showing only, since PrepareShow closes them again. The download
// folder and its button follow their check box instead of simply being enabled. Without a login,
// only the connection group opens.
void SetOptionFrm::btnChange_Click()
{
    if (bType) {
        grpLocalFolder->setEnabled(true);
        AutoDownloadChk->setEnabled(true);
        lblAutoDownloadFolder->setEnabled(true);
        AutoDownloadFolderNameTxt->setEnabled(AutoDownloadChk->isChecked());
        btnAutoDownloadBrowse->setEnabled(AutoDownloadChk->isChecked());
    }
    grpConnection->setEnabled(true);
    m_changeOpened = true;
}

// The chooser starts at the stored value, not at what is typed in the field. An empty answer
// leaves the text alone, and a chosen folder changes only the control until OK stores it.
void SetOptionFrm::BrowseFolder(QLineEdit* text, const QString& storedValue, const QString& title)
{
    OptionChooser::Request request;
    request.kind = OptionChooser::Request::Kind::Folder;
    request.title = title;
    request.startFolder = storedValue;
    const QString chosen = OptionChooser::Choose(this, request);
    if (!chosen.isEmpty())
        text->setText(chosen);
}

void SetOptionFrm::btnDataFolderBrowse_Click()
{
    // xmlData is null until ShowSetOptionFrm has run, and the chooser then gets an empty start
    // folder.
    BrowseFolder(FaxSendDataFolderNameTxt, xmlData ? xmlData->pstrFaxSendDataFolderName : QString(),
                 QStringLiteral("オリジナル保存フォルダ"));
}

void SetOptionFrm::btnRecvFolderBrowse_Click()
{
    BrowseFolder(FaxSendRecvWorkFolderNameTxt, xmlData ? xmlData->pstrFaxSendRecvWorkFolderName : QString(),
                 QStringLiteral("FAX受信フォルダ"));
}

void SetOptionFrm::btnSendFolderBrowse_Click()
{
    BrowseFolder(FaxSendSendWorkFolderNameTxt, xmlData ? xmlData->pstrFaxSendSendWorkFolderName : QString(),
                 QStringLiteral("FAX送信フォルダ"));
}

void SetOptionFrm::btnAutoDownloadBrowse_Click()
{
    BrowseFolder(AutoDownloadFolderNameTxt, xmlData ? xmlData->pstrAutoDownloadFolderName : QString(),
                 QStringLiteral("自動ダウンロードフォルダ"));
}

void SetOptionFrm::btnRingToneBrowse_Click()
{
    OptionChooser::Request request;
    request.kind = OptionChooser::Request::Kind::File;
    request.title = QStringLiteral("着信音選択");
    // Linux file names keep their letter case: the WAV pattern is given in both.
    request.filters = {QStringLiteral("wave ファイル (*.wav *.WAV)"), QStringLiteral("すべてのファイル (*)")};
    const QString current = RecvPopupDisplayRingToneFileNameTxt->text();
    const QString soundFolder = CommonFuncCls().GetSoundPath();
    // For "/sounds/ring.wav" the chooser opens in "/sounds" if that folder exists, otherwise in
    // the application's sound folder. A missing folder thus never becomes the starting point.
    if (current.isEmpty()) {
        request.startFolder = soundFolder;
    } else {
        const QString folder = QFileInfo(current).absolutePath();
        request.startFolder = QFileInfo(folder).isDir() ? folder : soundFolder;
    }
    const QString chosen = OptionChooser::Choose(this, request);
    if (!chosen.isEmpty())
        RecvPopupDisplayRingToneFileNameTxt->setText(chosen);
}

// Plays the file named in the field at this moment, so a choice can be heard before OK. An empty
// field does nothing, and a path to a folder gets the same warning as a missing file.
void SetOptionFrm::btnRingTonePlay_Click()
{
    const QString file = RecvPopupDisplayRingToneFileNameTxt->text();
    if (file.isEmpty())
        return;
    if (QFileInfo(file).isFile()) {
        Platform::SoundPlayer::current().playWave(file);
        return;
    }
    Platform::MessageBox::ask(QStringLiteral("ファイルが見つかりません。選択されたファイルを確認してください。"),
                              QStringLiteral("Tessela"), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
}

// A false from OkProc leaves the dialog open for correction. Accepting only ends the wait; the
// storing is done afterwards in ShowSetOptionFrm.
void SetOptionFrm::btnOK_Click()
{
    if (OkProc())
        accept();
}

void SetOptionFrm::btnCancel_Click()
{
    CancelProc();
}

void SetOptionFrm::CancelProc()
{
    reject();
}

// Returns false when loading fails, the user cancels, the login has changed or GetData fails. The
// addresses of both arguments stay in members after the return, so the objects must outlive any
// later use of the slots.
bool SetOptionFrm::ShowSetOptionFrm(XmlCls& settings, RegCls& registry, bool loggedIn)
{
    const Trace trace("ShowSetOptionFrm");
    xmlData = &settings;
    regData = &registry;
    bType = loggedIn;
    // Cleared first, so showing the same dialog twice leaves four sizes and not eight.
    cmbFaxPrintSize->clear();
    cmbFaxPrintSize->addItems({QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("B4"), QStringLiteral("B5")});
    if (!SetData(settings, registry))
        return false;
    PrepareShow();
    // The size must be final before the move, which centres by width and height. On a free area of
    // 1920 by 1040 at the origin, the centre is (959, 519), and a dialog of 640 by 500 goes to
    // (639, 269).
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    // A driver that neither accepts nor rejects then counts as a cancel, instead of leaving the
    // result of an earlier showing in force.
    setResult(QDialog::Rejected);
    if (const Driver& driver = driverSlot())
        driver(*this);
    else
        exec();
    if (result() != QDialog::Accepted)
        return false;
    // Asked after the dialog has closed and before GetData, so values entered under one login are
    // not written into the settings of another.
    if (StillCurrent && !StillCurrent()) {
        Platform::MessageBox::ask(
            QStringLiteral("設定画面を開いている間にログインの状態が変わったため、設定は保存されませんでした。"),
            QStringLiteral("Tessela"), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
        return false;
    }
    if (!GetData(settings, registry))
        return false;
    // Reached only after GetData has succeeded. The port is written as decimal text.
    registry.WriteValue(QLatin1String(RegValue::SSLFlag), registry.pstrSSLFlag);
    registry.WriteValue(QLatin1String(RegValue::PortNo), QString::number(registry.nPortNo));
    return true;
}

} // namespace KestrelApp
