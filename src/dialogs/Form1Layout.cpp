#include "app/Form1.h"
#include "dialogs/ClickableLabel.h"
#include "dialogs/MailListDelegate.h"
#include "dialogs/MainWindowImages.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace KestrelApp {

namespace {

// Client area at start, and the window's limits.
constexpr int kClientWidth = 734;
constexpr int kClientHeight = 531;
constexpr int kMinWidth = 535;
constexpr int kMinHeight = 265;
constexpr int kMaxWidth = 1280;
constexpr int kMaxHeight = 1024;

// Regions inside the central area.
constexpr int kLeftWidth = 180;
constexpr int kGap = 4;
constexpr int kLineHeight = 24;
constexpr int kFolderPanelHeight = 92;

constexpr int kProcessingWidth = 400;
constexpr int kProcessingHeight = 90;

const int kStatusPanelWidths[4] = {446, 95, 115, 80};

ClickableLabel* folderLabel(const QString& text, QWidget* parent)
{
    auto* label = new ClickableLabel(text, parent);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Midlight);
    label->setForegroundRole(QPalette::WindowText);
    label->setIndent(16);
    label->setFixedHeight(22);
    return label;
}

QFrame* folderPanel(const QString& heading, QLabel*& headingLabel, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    headingLabel = new QLabel(heading, panel);
    headingLabel->setAutoFillBackground(true);
    headingLabel->setBackgroundRole(QPalette::Dark);
    headingLabel->setForegroundRole(QPalette::BrightText);
    headingLabel->setFixedHeight(22);
    headingLabel->setIndent(4);
    QFont bold = headingLabel->font();
    bold.setBold(true);
    headingLabel->setFont(bold);
    layout->addWidget(headingLabel);
    return panel;
}

} // namespace

void Form1::InitializeComponent()
{
    setWindowTitle(QStringLiteral("Tessela for Kestrel"));
    setWindowIcon(MainWindowImages::trayOnline());
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxWidth, kMaxHeight);

    BuildMainMenu();
    BuildToolBar();
    BuildStatusBar();

    auto* central = new QWidget(this);
    setCentralWidget(central);

    // Login line and folder header.
    lblLoginTelNo = new QLabel(central);
    lblLoginTelNo->setObjectName(QStringLiteral("lblLoginTelNo"));
    lblLoginTelNo->setAutoFillBackground(true);
    lblLoginTelNo->setFrameShape(QFrame::Panel);
    lblLoginTelNo->setFrameShadow(QFrame::Sunken);
    lblLoginTelNo->setIndent(4);

    FolderNameLbl = new QLabel(central);
    FolderNameLbl->setObjectName(QStringLiteral("FolderNameLbl"));
    FolderNameLbl->setAutoFillBackground(true);
    FolderNameLbl->setFrameShape(QFrame::Panel);
    FolderNameLbl->setFrameShadow(QFrame::Sunken);
    // Room for the state picture at the left edge.
    FolderNameLbl->setContentsMargins(22, 0, 0, 0);
    picStatus1 = new QLabel(FolderNameLbl);
    picStatus1->setPixmap(MainWindowImages::statusOnline());
    picStatus1->setGeometry(3, 3, 18, 18);
    picStatus1->hide();
    picStatus2 = new QLabel(FolderNameLbl);
    picStatus2->setPixmap(MainWindowImages::statusOffline());
    picStatus2->setGeometry(3, 3, 18, 18);
    picStatus2->hide();

    lklFolderInfo = new QLabel(central);
    lklFolderInfo->setObjectName(QStringLiteral("lklFolderInfo"));
    lklFolderInfo->setTextFormat(Qt::RichText);
    lklFolderInfo->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lklFolderInfo->setOpenExternalLinks(false);
    lklFolderInfo->hide();

    // Service folders.
    pnlServerFolder = folderPanel(QStringLiteral("Kestrelセンターフォルダ"), lblServerFolder, central);
    lblMessage = folderLabel(QStringLiteral("メッセージ"), pnlServerFolder);
    lblMSRecvFax = folderLabel(QStringLiteral("受信FAX"), pnlServerFolder);
    lblMSSendFax = folderLabel(QStringLiteral("FAX送信履歴"), pnlServerFolder);
    for (QLabel* label :
         {static_cast<QLabel*>(lblMessage), static_cast<QLabel*>(lblMSRecvFax), static_cast<QLabel*>(lblMSSendFax)})
        pnlServerFolder->layout()->addWidget(label);
    connect(lblMessage, &ClickableLabel::clicked, this, &Form1::lblMessage_Click);
    connect(lblMSRecvFax, &ClickableLabel::clicked, this, &Form1::lblMSRecvFax_Click);
    connect(lblMSSendFax, &ClickableLabel::clicked, this, &Form1::lblMSSendFax_Click);

    // Local folders.
    pnlLocalFolder = folderPanel(QStringLiteral("Kestrelローカルフォルダ"), lblLocalFolder, central);
    lblRecvFax = folderLabel(QStringLiteral("受信FAX"), pnlLocalFolder);
    lblWaitSendFax = folderLabel(QStringLiteral("送信待ちFAX"), pnlLocalFolder);
    lblSendFax = folderLabel(QStringLiteral("送信FAX"), pnlLocalFolder);
    for (QLabel* label :
         {static_cast<QLabel*>(lblRecvFax), static_cast<QLabel*>(lblWaitSendFax), static_cast<QLabel*>(lblSendFax)})
        pnlLocalFolder->layout()->addWidget(label);
    connect(lblRecvFax, &ClickableLabel::clicked, this, &Form1::lblRecvFax_Click);
    connect(lblWaitSendFax, &ClickableLabel::clicked, this, &Form1::lblWaitSendFax_Click);
    connect(lblSendFax, &ClickableLabel::clicked, this, &Form1::lblSendFax_Click);

    // Local folder tree.
    LocalFolderTV = new QTreeWidget(central);
    LocalFolderTV->setObjectName(QStringLiteral("LocalFolderTV"));
    LocalFolderTV->setHeaderHidden(true);
    LocalFolderTV->setColumnCount(1);
    LocalFolderTV->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LocalFolderTV, &QTreeWidget::currentItemChanged, this, [this] { LocalFolderTV_AfterSelect(); });
    connect(LocalFolderTV, &QTreeWidget::itemClicked, this, [this] { LocalTV_Click(); });
    connect(LocalFolderTV, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        LocalFolderTV_MouseDown(pos);
        // Only a node under the pointer gets the folder menu.
        if (LocalFolderTV->itemAt(pos))
            OrgFolderCMenu->popup(LocalFolderTV->viewport()->mapToGlobal(pos));
    });

    // Message list: the first five columns carry the program's own data and are never shown.
    MailListLV = new QTreeWidget(central);
    MailListLV->setObjectName(QStringLiteral("MailListLV"));
    MailListLV->setColumnCount(9);
    MailListLV->setHeaderLabels({QStringLiteral("テキストワーク（コントロールが自動設定）"),
                                 QStringLiteral("ファイルフルパス名(ローカル用)"), QString(), QString(), QString(),
                                 QStringLiteral("日時"), QStringLiteral("電話番号"), QStringLiteral("ファイル名"),
                                 QStringLiteral("サイズ")});
    for (int column = 0; column < 5; ++column)
        MailListLV->setColumnHidden(column, true);
    MailListLV->setColumnWidth(5, 139);
    MailListLV->setColumnWidth(6, 126);
    MailListLV->setColumnWidth(7, 133);
    MailListLV->setColumnWidth(8, 82);
    MailListLV->headerItem()->setTextAlignment(8, Qt::AlignRight | Qt::AlignVCenter);
    MailListLV->setItemDelegate(new MailListDelegate(8, MailListLV));
    MailListLV->setRootIsDecorated(false);
    MailListLV->setItemsExpandable(false);
    MailListLV->setUniformRowHeights(true);
    MailListLV->setAllColumnsShowFocus(true);
    MailListLV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MailListLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    MailListLV->setSortingEnabled(false);
    MailListLV->header()->setSectionsClickable(true);
    MailListLV->header()->setStretchLastSection(false);
    MailListLV->setContextMenuPolicy(Qt::CustomContextMenu);
    MailListLV->installEventFilter(this);
    m_mailListViewport = MailListLV->viewport();
    m_mailListViewport->installEventFilter(this);
    connect(MailListLV, &QTreeWidget::itemDoubleClicked, this, [this] { MailListLV_DoubleClick(); });
    connect(MailListLV->header(), &QHeaderView::sectionClicked, this, &Form1::MailListLV_ColumnClick);
    connect(MailListLV, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { EditCMenu->popup(MailListLV->viewport()->mapToGlobal(pos)); });

    // Processing panel, laid over the whole window; its link sits inside the message.
    pnlProcessing = new QFrame(this);
    pnlProcessing->setObjectName(QStringLiteral("pnlProcessing"));
    pnlProcessing->setFrameShape(QFrame::Box);
    pnlProcessing->setLineWidth(2);
    pnlProcessing->setAutoFillBackground(true);
    pnlProcessing->resize(kProcessingWidth, kProcessingHeight);
    lblMsg = new QLabel(pnlProcessing);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblMsg->setWordWrap(true);
    lblMsg->setContentsMargins(8, 14, 8, 30);
    lblMsg->setGeometry(2, 2, kProcessingWidth - 4, kProcessingHeight - 4);
    lklEnd = new QLabel(lblMsg);
    lklEnd->setObjectName(QStringLiteral("lklEnd"));
    lklEnd->setTextFormat(Qt::RichText);
    lklEnd->setText(QStringLiteral("<a href=\"#stop\">中断はココをクリック</a>"));
    lklEnd->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lklEnd->setAlignment(Qt::AlignCenter);
    lklEnd->setGeometry(0, kProcessingHeight - 34, kProcessingWidth - 4, 22);
    connect(lklEnd, &QLabel::linkActivated, this, [this] { lklEnd_LinkClicked(); });
    pnlProcessing->hide();

    BuildContextMenus();
    BuildTrayIcon();

    // Window size at start, centred on the screen.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Form1::BuildStatusBar()
{
    statusBar1 = statusBar();
    statusBar1->setObjectName(QStringLiteral("statusBar1"));
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(statusBar1);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(0);
        panel->setFixedWidth(kStatusPanelWidths[i]);
        statusBar1->addWidget(panel);
        statusBarPanels[static_cast<size_t>(i)] = panel;
    }
}

// The regions get their places from the central area as it is when the window is first shown; from the
// first activation on the resize rule moves them.
void Form1::LayoutRegions()
{
    const QSize area = centralWidget()->size();
    const int listLeft = kLeftWidth + kGap;
    const int top = kLineHeight + 2;
    lblLoginTelNo->setGeometry(0, 0, kLeftWidth, kLineHeight);
    FolderNameLbl->setGeometry(listLeft, 0, area.width() - listLeft, kLineHeight);
    lklFolderInfo->setGeometry(FolderNameLbl->geometry());
    pnlServerFolder->setGeometry(0, top, kLeftWidth, kFolderPanelHeight);
    pnlLocalFolder->setGeometry(0, top + kFolderPanelHeight + 2, kLeftWidth, kFolderPanelHeight);
    const int treeTop = top + 2 * (kFolderPanelHeight + 2);
    LocalFolderTV->setGeometry(0, treeTop, kLeftWidth, std::max(0, area.height() - treeTop));
    MailListLV->setGeometry(listLeft, top, area.width() - listLeft, std::max(0, area.height() - top));
}

} // namespace KestrelApp
