/*
 * Builds the offline warning window and keeps its duration line current. The constructor lays out
 * all widgets once. After that, the owner sets lTime and bTimeVisible and calls ShowAlertMsgFrm or
 * UpdateAlertMsgFrm, which copy them to the label. Button, title bar and code all close through
 * done(), which reports by closedWith whether the user chose to end the program.
 */
#include "app/AlertMsgFrm.h"

#include "dialogs/MainWindowImages.h"
#include "foundation/CommonFuncCls.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace KestrelApp {

namespace {

QLabel* line(const QString& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

void logError(const char* method, const std::exception& e)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::AlertMsgFrm::") + QLatin1String(method),
                              QString::fromLocal8Bit(e.what()), false);
}

} // namespace

AlertMsgFrm::AlertMsgFrm(QWidget* owner) : QDialog(owner)
{
    InitializeComponent();
}

AlertMsgFrm::~AlertMsgFrm() = default;

void AlertMsgFrm::InitializeComponent()
{
    setObjectName(QStringLiteral("AlertMsgFrm"));
    setWindowTitle(QStringLiteral("警告"));
    // Qt::Window replaces the dialog window type, so the alert is an ordinary top-level window
    // that can be minimized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    // Closing destroys the object, so a pointer to it must not be used after closedWith; a new
    // alert needs a new instance.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* root = new QVBoxLayout(this);

    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setFrameShape(QFrame::Box);
    lblTime->setMargin(4);
    root->addWidget(lblTime);

    auto* group = new QGroupBox(this);
    auto* groupLines = new QVBoxLayout(group);
    // Sentences are split by hand: the labels do not wrap, so a longer string widens the whole
    // window.
    for (const QString& text :
         {QStringLiteral("オフライン状態（Kestrelサーバーに接続できない状態）が長時間"),
          QStringLiteral("続いています。"), QStringLiteral("インターネットに接続できることを確認してください。"),
          QStringLiteral("インターネットの接続に問題がない場合は、以下の手順に従って"),
          QStringLiteral("Tesselaを再起動してください。")})
        groupLines->addWidget(line(text, group, true));
    root->addWidget(group);

    for (const QString& text :
         {QStringLiteral("１．インターネット接続の確認方法"),
          QStringLiteral("例1　ブラウザ（Internet Explorerなど）でいつも使用しているページを開きます。"),
          QStringLiteral("例2　メールの受信操作を行います。"),
          QStringLiteral("上記の操作が正しくできる場合は、ステップ２に進んでください。"),
          QStringLiteral("（インターネットに接続できない場合は、このソフトウェアは使用できません）"),
          QStringLiteral("２．Tesselaの再起動"),
          QStringLiteral("①以下の『Tesselaを終了する』ボタンを押し、このソフトウェアを終了します。")})
        root->addWidget(line(text, this));

    // The blank in the sentence holds the program's icon.
    auto* iconRow = new QHBoxLayout;
    // With no spacing the two labels read as one sentence; the icon's own 6-pixel margins make the
    // gap.
    iconRow->setSpacing(0);
    iconRow->addWidget(line(QStringLiteral("②デスクトップ画面にあるTesselaアイコン"), this));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(MainWindowImages::trayOnline().pixmap(16, 16));
    icon->setContentsMargins(6, 0, 6, 0);
    iconRow->addWidget(icon);
    iconRow->addWidget(line(QStringLiteral("をダブルクリックしてこのソフトウェア"), this));
    iconRow->addStretch();
    root->addLayout(iconRow);
    root->addWidget(line(QStringLiteral("を起動し、ログイン操作を行ってください。"), this));

    btShutdown = new QPushButton(QStringLiteral("Tesselaを終了する"), this);
    btShutdown->setObjectName(QStringLiteral("btShutdown"));
    // In a QDialog, Enter presses an auto-default button; switched off, a stray Enter cannot end
    // the program.
    btShutdown->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btShutdown);
    buttons->addStretch();
    root->addLayout(buttons);
    // The window follows the layout's size hint, so it shrinks or grows when lblTime is hidden or
    // shown, and the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(btShutdown, &QPushButton::clicked, this, &AlertMsgFrm::btShutdown_Click);
}

bool AlertMsgFrm::ShowAlertMsgFrm(QWidget* owner)
{
    try {
        // Only remembered here; the Qt parent stays the one given to the constructor.
        pParetForm = owner;
        // Refreshed before show() so that no old duration appears. It catches its own exceptions,
        // so a failure there still lets the window open.
        UpdateAlertMsgFrm();
        show();
        raise();
        activateWindow();
        return true;
    } catch (const std::exception& e) {
        logError("ShowAlertMsgFrm", e);
        return false;
    }
}

void AlertMsgFrm::UpdateAlertMsgFrm()
{
    try {
        lblTime->setVisible(bTimeVisible);
        if (bTimeVisible)
            lblTime->setText(DurationText(lTime));
        // Paints at once instead of waiting for the event loop.
        repaint();
    } catch (const std::exception& e) {
        logError("UpdateAlertMsgFrm", e);
    }
}

// 59 gives "59分", 60 gives "1時間0分" and 125 gives "2時間5分".
QString AlertMsgFrm::DurationText(qint32 minutes)
{
    QString text = QStringLiteral("オフラインの継続時間：");
    if (minutes < 60)
        return text + QString::number(minutes) + QStringLiteral("分");
    return text + QString::number(minutes / 60) + QStringLiteral("時間") + QString::number(minutes % 60) +
           QStringLiteral("分");
}

void AlertMsgFrm::btShutdown_Click()
{
    done(QDialog::Accepted);
}

void AlertMsgFrm::done(int result)
{
    // Closed by the button, the title bar or the controller: the controller learns how.
    QDialog::done(result);
    // Deletion on close is deferred to the event loop, so the object still exists while the signal
    // is sent.
    Q_EMIT closedWith(result == QDialog::Accepted);
}

} // namespace KestrelApp
