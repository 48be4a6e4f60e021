#include "app/RecvNotificationFrm.h"

#include "app/Form1.h"
#include "app/NoticeFolderOpen.h"
#include "app/NoticeImages.h"
#include "dialogs/ClickableLabel.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/SysMsgCls.h"
#include "foundation/XmlCls.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <limits>

namespace KestrelApp {

namespace {

QString name(const char* method)
{
    return QStringLiteral("KestrelApp::RecvNotificationFrm::") + QLatin1String(method);
}

void logStart(const char* method)
{
    CommonFuncCls().OutPutLog(QString(), name(method), QStringLiteral("▽Start"), true);
}

void logEnd(const char* method)
{
    CommonFuncCls().OutPutLog(QString(), name(method), QStringLiteral("▲End"), true);
}

void logError(const char* method, const QString& message)
{
    CommonFuncCls().OutPutLog(QString(), name(method), message, false);
}

// A picture button: white, framed, with a hand cursor; greyed and deaf to clicks while disabled.
ClickableLabel* pictureButton(QWidget* parent, const char* objectName, const QPixmap& picture, const QRect& geometry)
{
    auto* button = new ClickableLabel(QString(), parent);
    button->setObjectName(QLatin1String(objectName));
    button->setPixmap(picture);
    button->setAlignment(Qt::AlignCenter);
    button->setFrameStyle(QFrame::Box | QFrame::Plain);
    button->setAutoFillBackground(true);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(240, 240, 240));
    button->setPalette(palette);
    button->setGeometry(geometry);
    button->setEnabled(false);
    return button;
}

QLabel* caption(QWidget* parent, const char* objectName, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setGeometry(geometry);
    label->setEnabled(false);
    return label;
}

} // namespace

RecvNotificationFrm::RecvNotificationFrm()
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    InitializeComponent();
}

RecvNotificationFrm::~RecvNotificationFrm() = default;

void RecvNotificationFrm::InitializeComponent()
{
    setObjectName(QStringLiteral("RecvNotificationFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A notice must not take the keyboard from whatever the user is typing into, nor end the program.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Tessela"));
    setFixedSize(ClientWidth, ClientHeight);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(palette);

    picLogo = new QLabel(this);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setPixmap(NoticeImages::logo());
    picLogo->setGeometry(6, 5, 96, 18);

    lblClose = new ClickableLabel(QString(), this);
    lblClose->setObjectName(QStringLiteral("lblClose"));
    lblClose->setPixmap(NoticeImages::close());
    lblClose->setGeometry(ClientWidth - 20, 6, 14, 14);
    connect(lblClose, &ClickableLabel::clicked, this, &RecvNotificationFrm::lblClose_Click);

    // Three buttons in a row, each with its caption below: voice messages, received faxes, send results.
    constexpr int top = 28;
    constexpr int size = 44;
    const int lefts[3] = {9, 67, 125};
    VoicePictBox = pictureButton(this, "VoicePictBox", NoticeImages::voice(), QRect(lefts[0], top, size, size));
    lblVoice =
        caption(this, "lblVoice", QStringLiteral("メッセージ"), QRect(lefts[0] - 7, top + size + 4, size + 14, 16));
    FaxPictBox = pictureButton(this, "FaxPictBox", NoticeImages::fax(), QRect(lefts[1], top, size, size));
    lblFax = caption(this, "lblFax", QStringLiteral("FAX"), QRect(lefts[1] - 7, top + size + 4, size + 14, 16));
    MailPictBox = pictureButton(this, "MailPictBox", NoticeImages::sendResult(), QRect(lefts[2], top, size, size));
    lblMail = caption(this, "lblMail", QStringLiteral("送信履歴"), QRect(lefts[2] - 7, top + size + 4, size + 14, 16));
    EMailPictBox = pictureButton(this, "EMailPictBox", NoticeImages::email(), QRect(lefts[2], top, size, size));
    lblEMail = caption(this, "lblEMail", QStringLiteral("メール"), QRect(lefts[2] - 7, top + size + 4, size + 14, 16));
    EMailPictBox->hide();
    lblEMail->hide();

    connect(VoicePictBox, &ClickableLabel::clicked, this, &RecvNotificationFrm::VoicePictBox_Click);
    connect(FaxPictBox, &ClickableLabel::clicked, this, &RecvNotificationFrm::FaxPictBox_Click);
    connect(MailPictBox, &ClickableLabel::clicked, this, &RecvNotificationFrm::MailPictBox_Click);

    ScrollTmr = new QTimer(this);
    ScrollTmr->setObjectName(QStringLiteral("ScrollTmr"));
    ScrollTmr->setInterval(ScrollInterval);
    connect(ScrollTmr, &QTimer::timeout, this, &RecvNotificationFrm::ScrollUpWindow);

    AutoCloseStTmr = new QTimer(this);
    AutoCloseStTmr->setObjectName(QStringLiteral("AutoCloseStTmr"));
    AutoCloseStTmr->setSingleShot(true);
    connect(AutoCloseStTmr, &QTimer::timeout, this, &RecvNotificationFrm::AutoCloseStTmr_Tick);

    // Invisible until its first move, so it never flashes where the desktop first puts it.
    setWindowOpacity(0.0);
}

QRect RecvNotificationFrm::WorkingArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool RecvNotificationFrm::ShowRecvNotificationFrmByModeless(Form1* owner, const XmlCls* settings)
{
    logStart("ShowRecvNotificationFrmByModeless");
    try {
        pParetForm = owner;
        pXmlData = settings;
        const QRect area = WorkingArea();
        lRelateY = 0;
        move(area.x() + area.width() - width(), area.y() + area.height());
        show();
        ScrollUpWindow();
        ScrollTmr->start();
        if (pXmlData && pXmlData->nRecvPopupDisplayDeletion == 1) {
            // Seconds as the settings hold them; more than a timer can count waits as long as it can.
            const qint64 ms = std::clamp<qint64>(qint64(pXmlData->nRecvPopupDisplayDeletionTime) * 1000, 0,
                                                 std::numeric_limits<int>::max());
            AutoCloseStTmr->start(static_cast<int>(ms));
        }
    } catch (const std::exception& e) {
        logError("ShowRecvNotificationFrmByModeless", QString::fromLocal8Bit(e.what()));
        return false;
    }
    logEnd("ShowRecvNotificationFrmByModeless");
    return true;
}

bool RecvNotificationFrm::RecvKindSet(bool bRecvFax, bool bRecvRet, bool bRecvVoice, bool bRecvEMail)
{
    logStart("RecvKindSet");
    try {
        FaxPictBox->setEnabled(bRecvFax);
        lblFax->setEnabled(bRecvFax);
        MailPictBox->setEnabled(bRecvRet);
        lblMail->setEnabled(bRecvRet);
        VoicePictBox->setEnabled(bRecvVoice);
        lblVoice->setEnabled(bRecvVoice);
        EMailPictBox->setEnabled(bRecvEMail);
        lblEMail->setEnabled(bRecvEMail);
    } catch (const std::exception& e) {
        SysMsgCls().LocalMsaage(QString::fromLocal8Bit(e.what()));
        return false;
    }
    logEnd("RecvKindSet");
    return true;
}

void RecvNotificationFrm::ScrollUpWindow()
{
    try {
        const QRect area = WorkingArea();
        move(area.x() + area.width() - width(), area.y() + area.height() - lRelateY);
        if (lRelateY < height())
            lRelateY += height() / 15;
        else
            ScrollTmr->stop();
        setWindowOpacity(1.0);
    } catch (const std::exception& e) {
        ScrollTmr->stop();
        logError("ScrollUpWindow", QString::fromLocal8Bit(e.what()));
    }
}

void RecvNotificationFrm::StopTimers()
{
    ScrollTmr->stop();
    AutoCloseStTmr->stop();
}

void RecvNotificationFrm::AutoCloseStTmr_Tick()
{
    logStart("AutoCloseStTmr_Tick");
    StopTimers();
    hide();
    close();
    logEnd("AutoCloseStTmr_Tick");
}

void RecvNotificationFrm::lblClose_Click()
{
    logStart("lblClose_Click");
    StopTimers();
    DialogResult = Result::Cancel;
    hide();
    close();
    logEnd("lblClose_Click");
}

void RecvNotificationFrm::OpenMainWindow(const QString& tag, const char* method)
{
    logStart(method);
    try {
        if (pParetForm)
            NoticeOpenFolder(*pParetForm, nBeforeWindowState, tag, this);
    } catch (const std::exception& e) {
        logError(method, QString::fromLocal8Bit(e.what()));
    }
    StopTimers();
    DialogResult = Result::OK;
    hide();
    close();
    logEnd(method);
}

void RecvNotificationFrm::VoicePictBox_Click()
{
    OpenMainWindow(TagNewVoice, "VoicePictBox_Click");
}

void RecvNotificationFrm::FaxPictBox_Click()
{
    OpenMainWindow(TagNewFax, "FaxPictBox_Click");
}

void RecvNotificationFrm::MailPictBox_Click()
{
    OpenMainWindow(TagNewMail, "MailPictBox_Click");
}

void RecvNotificationFrm::closeEvent(QCloseEvent* event)
{
    // Also when the desktop closes it: nothing may tick on a closed window.
    StopTimers();
    QFrame::closeEvent(event);
    if (event->isAccepted())
        m_disposed = true;
}

RecvNotificationFrmRef::~RecvNotificationFrmRef()
{
    delete m_window.data();
}

} // namespace KestrelApp
