#include "app/Form1.h"
#include "app/RecvNotificationFrm.h"
#include "dialogs/ClickableLabel.h"
#include "dialogs/Contrast.h"
#include "dialogs/FontScale.h"
#include "dialogs/MailListDelegate.h"
#include "dialogs/MainWindowImages.h"
#include "server_folders/MailListView.h"

#include <QAction>
#include <QFontMetrics>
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

#include <array>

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

ClickableLabel* folderLabel(const QString& text, QWidget* parent, const QLabel* heading)
{
    auto* label = new ClickableLabel(text, parent);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Midlight);
    label->setForegroundRole(QPalette::WindowText);
    // The label is drawn on the palette's light shades, which a dark palette may keep light while its text is light.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     readableOn({palette.color(QPalette::Midlight), palette.color(QPalette::Light)}));
    label->setPalette(palette);
    label->setIndent(16);
    label->setFixedHeight(scaled(22, fontScale(label->font())));
    label->setCheckable(true);
    // The two panels both have a "受信FAX": the panel's heading tells them apart.
    label->setAccessibleDescription(heading->text());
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
    // White on the palette's dark shade is pale grey in a light palette: the text takes whichever of black and white
    // reads on it.
    QPalette palette = headingLabel->palette();
    palette.setColor(QPalette::BrightText, readableOn({palette.color(QPalette::Dark)}));
    headingLabel->setPalette(palette);
    headingLabel->setFixedHeight(scaled(22, fontScale(headingLabel->font())));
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
    lblMessage = folderLabel(QStringLiteral("メッセージ"), pnlServerFolder, lblServerFolder);
    lblMSRecvFax = folderLabel(QStringLiteral("受信FAX"), pnlServerFolder, lblServerFolder);
    lblMSSendFax = folderLabel(QStringLiteral("FAX送信履歴"), pnlServerFolder, lblServerFolder);
    for (QLabel* label :
         {static_cast<QLabel*>(lblMessage), static_cast<QLabel*>(lblMSRecvFax), static_cast<QLabel*>(lblMSSendFax)})
        pnlServerFolder->layout()->addWidget(label);
    connect(lblMessage, &ClickableLabel::clicked, this, &Form1::lblMessage_Click);
    connect(lblMSRecvFax, &ClickableLabel::clicked, this, &Form1::lblMSRecvFax_Click);
    connect(lblMSSendFax, &ClickableLabel::clicked, this, &Form1::lblMSSendFax_Click);

    // Local folders.
    pnlLocalFolder = folderPanel(QStringLiteral("Kestrelローカルフォルダ"), lblLocalFolder, central);
    lblRecvFax = folderLabel(QStringLiteral("受信FAX"), pnlLocalFolder, lblLocalFolder);
    lblWaitSendFax = folderLabel(QStringLiteral("送信待ちFAX"), pnlLocalFolder, lblLocalFolder);
    lblSendFax = folderLabel(QStringLiteral("送信FAX"), pnlLocalFolder, lblLocalFolder);
    for (QLabel* label :
         {static_cast<QLabel*>(lblRecvFax), static_cast<QLabel*>(lblWaitSendFax), static_cast<QLabel*>(lblSendFax)})
        pnlLocalFolder->layout()->addWidget(label);
    connect(lblRecvFax, &ClickableLabel::clicked, this, &Form1::lblRecvFax_Click);
    connect(lblWaitSendFax, &ClickableLabel::clicked, this, &Form1::lblWaitSendFax_Click);
    connect(lblSendFax, &ClickableLabel::clicked, this, &Form1::lblSendFax_Click);
    BuildFolderKeys();
    BuildNoticeKey();

    // Local folder tree.
    LocalFolderTV = new QTreeWidget(central);
    LocalFolderTV->setObjectName(QStringLiteral("LocalFolderTV"));
    LocalFolderTV->setAccessibleName(QStringLiteral("ローカルフォルダの一覧"));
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
    MailListLV = new MailListView(central);
    MailListLV->setObjectName(QStringLiteral("MailListLV"));
    MailListLV->setAccessibleName(QStringLiteral("メッセージの一覧"));
    MailListLV->setColumnCount(9);
    MailListLV->setHeaderLabels({QStringLiteral("テキストワーク（コントロールが自動設定）"),
                                 QStringLiteral("ファイルフルパス名(ローカル用)"), QString(), QString(), QString(),
                                 QStringLiteral("日時"), QStringLiteral("電話番号"), QStringLiteral("ファイル名"),
                                 QStringLiteral("サイズ")});
    for (int column = 0; column < 5; ++column)
        MailListLV->setColumnHidden(column, true);
    // The widths grow with a larger font. The date column holds the widest date in bold (an unread message's), which
    // in some fonts is wider than its usual width already at the default size.
    const double scale = fontScale(MailListLV->font());
    QFont bold = MailListLV->font();
    bold.setBold(true);
    const int dateWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("2026/12/31 23:59:59")) +
                          2 * MailListLV->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, MailListLV) + 8;
    MailListLV->setColumnWidth(5, std::max(scaled(139, scale), dateWidth));
    MailListLV->setColumnWidth(6, scaled(126, scale));
    MailListLV->setColumnWidth(7, scaled(133, scale));
    MailListLV->setColumnWidth(8, scaled(82, scale));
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
    // The headers take no focus: Alt+1 to Alt+4 in the list do what a click on the shown columns' headers does.
    MailListLV->setAccessibleDescription(QStringLiteral("Alt+1～Alt+4で列ごとに並べ替えます"));
    for (int column = 5; column < 9; ++column) {
        auto* sort = new QAction(MailListLV);
        sort->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + column - 5)));
        sort->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        MailListLV->addAction(sort);
        connect(sort, &QAction::triggered, this, [this, column] {
            if (g_bCMenuClickEnabled && MailListLV->isEnabled())
                MailListLV_ColumnClick(column);
        });
    }
    connect(MailListLV, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu key selects nothing with a mouse button first: the commands must follow the selection now.
        SetEditMenu();
        EditCMenu->popup(MailListLV->viewport()->mapToGlobal(pos));
    });

    // Processing panel, laid over the whole window; its link sits inside the message.
    pnlProcessing = new QFrame(this);
    pnlProcessing->setObjectName(QStringLiteral("pnlProcessing"));
    pnlProcessing->setFrameShape(QFrame::Box);
    pnlProcessing->setLineWidth(2);
    pnlProcessing->setAutoFillBackground(true);
    const double processingScale = fontScale(pnlProcessing->font());
    const int processingWidth = scaled(kProcessingWidth, processingScale);
    const int processingHeight = scaled(kProcessingHeight, processingScale);
    pnlProcessing->resize(processingWidth, processingHeight);
    lblMsg = new QLabel(pnlProcessing);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblMsg->setWordWrap(true);
    lblMsg->setContentsMargins(8, 14, 8, 30);
    lblMsg->setGeometry(2, 2, processingWidth - 4, processingHeight - 4);
    lklEnd = new QLabel(lblMsg);
    lklEnd->setObjectName(QStringLiteral("lklEnd"));
    lklEnd->setTextFormat(Qt::RichText);
    lklEnd->setText(QStringLiteral("<a href=\"#stop\">中断はココをクリック</a>"));
    lklEnd->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lklEnd->setAlignment(Qt::AlignCenter);
    lklEnd->setGeometry(0, processingHeight - scaled(34, processingScale), processingWidth - 4,
                        scaled(22, processingScale));
    connect(lklEnd, &QLabel::linkActivated, this, [this] { lklEnd_LinkClicked(); });
    pnlProcessing->hide();

    BuildContextMenus();
    BuildTrayIcon();
    BuildFaxMakingCommands();

    // Window size at start, centred on the screen; a larger font makes it larger, as far as the screen has room.
    const double windowScale = fontScale(font());
    QSize size(scaled(kClientWidth, windowScale), scaled(kClientHeight, windowScale) + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(QSize(kClientWidth, kClientHeight));
    resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Ctrl+1 to Ctrl+6 choose the folders in the order they are shown, and the arrow keys move between them, so that
// a keyboard alone reaches every folder as a click does.
void Form1::BuildFolderKeys()
{
    const std::array<ClickableLabel*, 6> folders = {lblMessage, lblMSRecvFax,   lblMSSendFax,
                                                    lblRecvFax, lblWaitSendFax, lblSendFax};
    for (size_t i = 0; i < folders.size(); ++i) {
        ClickableLabel* label = folders[i];
        auto* choose = new QAction(this);
        choose->setObjectName(QStringLiteral("folderKey%1").arg(i + 1));
        choose->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + int(i))));
        choose->setShortcutContext(Qt::WindowShortcut);
        addAction(choose);
        connect(choose, &QAction::triggered, label, [label] {
            if (label->isEnabled())
                label->click();
        });
        connect(label, &ClickableLabel::stepRequested, this, [folders, i](int step) {
            const int count = int(folders.size());
            folders[static_cast<size_t>((int(i) + step + count) % count)]->click();
        });
    }
}

// The arrival notice takes no focus when it shows, so that it never takes the keyboard from what the user types;
// F6 in the main window moves the keyboard into it.
void Form1::BuildNoticeKey()
{
    auto* toNotice = new QAction(this);
    toNotice->setObjectName(QStringLiteral("noticeKey"));
    toNotice->setShortcut(QKeySequence(Qt::Key_F6));
    toNotice->setShortcutContext(Qt::WindowShortcut);
    addAction(toNotice);
    connect(toNotice, &QAction::triggered, this, [this] {
        if (pRecvNotificationFrm && !pRecvNotificationFrm->IsDisposed())
            pRecvNotificationFrm->TakeKeyboard();
    });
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
        panel->setFixedWidth(scaled(kStatusPanelWidths[i], fontScale(panel->font())));
        statusBar1->addWidget(panel);
        statusBarPanels[static_cast<size_t>(i)] = panel;
    }
}

// The regions get their places from the central area as it is when the window is first shown; from the
// first activation on the resize rule moves them.
void Form1::LayoutRegions()
{
    const QSize area = centralWidget()->size();
    const double scale = fontScale(font());
    const int leftWidth = scaled(kLeftWidth, scale);
    const int lineHeight = scaled(kLineHeight, scale);
    const int panelHeight = scaled(kFolderPanelHeight, scale);
    const int listLeft = leftWidth + kGap;
    const int top = lineHeight + 2;
    lblLoginTelNo->setGeometry(0, 0, leftWidth, lineHeight);
    FolderNameLbl->setGeometry(listLeft, 0, area.width() - listLeft, lineHeight);
    lklFolderInfo->setGeometry(FolderNameLbl->geometry());
    pnlServerFolder->setGeometry(0, top, leftWidth, panelHeight);
    pnlLocalFolder->setGeometry(0, top + panelHeight + 2, leftWidth, panelHeight);
    const int treeTop = top + 2 * (panelHeight + 2);
    LocalFolderTV->setGeometry(0, treeTop, leftWidth, std::max(0, area.height() - treeTop));
    MailListLV->setGeometry(listLeft, top, area.width() - listLeft, std::max(0, area.height() - top));
}

} // namespace KestrelApp
