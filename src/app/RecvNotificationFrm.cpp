#include "app/RecvNotificationFrm.h"

#include "app/Form1.h"
#include "app/NoticeFolderOpen.h"
#include "app/NoticeImages.h"
#include "dialogs/ClickableLabel.h"
#include "dialogs/FontScale.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/SysMsgCls.h"
#include "foundation/XmlCls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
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
ClickableLabel* pictureButton(QWidget* parent, const char* objectName, const QString& name, const QPixmap& picture,
                              const QRect& geometry)
{
    auto* button = new ClickableLabel(QString(), parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(name);
    // A picture carries no text document, so it can be a tab stop at no cost.
    button->setFocusPolicy(Qt::StrongFocus);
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

// The caption labels its button, so that a screen reader takes it for the button's and not for the notice's text.
QLabel* caption(QWidget* parent, const char* objectName, const QString& text, const QRect& geometry, double scale,
                QWidget* button)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(button);
    label->setObjectName(QLatin1String(objectName));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setPixelSize(scaled(11, scale));
    label->setFont(font);
    label->setGeometry(geometry);
    label->setEnabled(false);
    return label;
}

// The notice is a notification to assistive tools, not a plain window: a screen reader speaks a notification, with
// its description, the moment it shows, though it takes no focus (an alert event alone is not spoken).
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(RecvNotificationFrm::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

// What arrived, in the words of the desktop's notification and in the order of the buttons.
QString arrivalText(bool fax, bool sendResult, bool voice)
{
    QStringList lines;
    if (voice)
        lines << QStringLiteral("新着のメッセージがあります。");
    if (fax)
        lines << QStringLiteral("新着のFAXがあります。");
    if (sendResult)
        lines << QStringLiteral("新着の送信履歴があります。");
    return lines.join(QLatin1Char(' '));
}

} // namespace

RecvNotificationFrm::RecvNotificationFrm()
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The factory is global to the process, so the static initialiser installs it with the first
    // notice and skips it for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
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
    setAccessibleName(QStringLiteral("着信のお知らせ"));
    // The pictures keep their size; the window and its captions grow with a larger font.
    const double scale = fontScale(font());
    const auto px = [scale](int pixels) { return scaled(pixels, scale); };
    const auto box = [&px](int x, int y, int w, int h) { return QRect(px(x), px(y), px(w), px(h)); };
    setFixedSize(px(ClientWidth), px(ClientHeight));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(224, 224, 224));
    // The grey is the notice's own, so its captions take a text colour of their own too: a dark desktop palette's
    // light text would vanish on it. The greyed caption of a kind that did not arrive still reads (4.7:1).
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(96, 96, 96));
    setPalette(palette);

    picLogo = new QLabel(this);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setPixmap(NoticeImages::logo());
    picLogo->setGeometry(px(6), px(5), 96, 18);

    lblClose = new ClickableLabel(QString(), this);
    lblClose->setObjectName(QStringLiteral("lblClose"));
    lblClose->setPixmap(NoticeImages::close());
    lblClose->setGeometry(px(ClientWidth) - 20, 6, 14, 14);
    lblClose->setAccessibleName(QStringLiteral("閉じる"));
    lblClose->setFocusPolicy(Qt::StrongFocus);
    connect(lblClose, &ClickableLabel::clicked, this, &RecvNotificationFrm::lblClose_Click);

    // Three buttons in a row, each with its caption below: voice messages, received faxes, send results.
    constexpr int top = 28;
    constexpr int size = 44;
    const int lefts[3] = {9, 67, 125};
    VoicePictBox = pictureButton(this, "VoicePictBox", QStringLiteral("メッセージ"), NoticeImages::voice(),
                                 box(lefts[0], top, size, size));
    lblVoice = caption(this, "lblVoice", QStringLiteral("メッセージ"), box(lefts[0] - 7, top + size + 4, size + 14, 16),
                       scale, VoicePictBox);
    FaxPictBox =
        pictureButton(this, "FaxPictBox", QStringLiteral("FAX"), NoticeImages::fax(), box(lefts[1], top, size, size));
    lblFax = caption(this, "lblFax", QStringLiteral("FAX"), box(lefts[1] - 7, top + size + 4, size + 14, 16), scale,
                     FaxPictBox);
    MailPictBox = pictureButton(this, "MailPictBox", QStringLiteral("送信履歴"), NoticeImages::sendResult(),
                                box(lefts[2], top, size, size));
    lblMail = caption(this, "lblMail", QStringLiteral("送信履歴"), box(lefts[2] - 7, top + size + 4, size + 14, 16),
                      scale, MailPictBox);
    EMailPictBox = pictureButton(this, "EMailPictBox", QStringLiteral("メール"), NoticeImages::email(),
                                 box(lefts[2], top, size, size));
    lblEMail = caption(this, "lblEMail", QStringLiteral("メール"), box(lefts[2] - 7, top + size + 4, size + 14, 16),
                       scale, EMailPictBox);
    EMailPictBox->hide();
    lblEMail->hide();

    connect(VoicePictBox, &ClickableLabel::clicked, this, &RecvNotificationFrm::VoicePictBox_Click);
    connect(FaxPictBox, &ClickableLabel::clicked, this, &RecvNotificationFrm::FaxPictBox_Click);
    connect(MailPictBox, &ClickableLabel::clicked, this, &RecvNotificationFrm::MailPictBox_Click);
    setTabOrder(VoicePictBox, FaxPictBox);
    setTabOrder(FaxPictBox, MailPictBox);
    setTabOrder(MailPictBox, lblClose);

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

// Read again at each step of the rise, so a panel that changes the area meanwhile moves the target
// too.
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
        setAccessibleDescription(arrivalText(bRecvFax, bRecvRet, bRecvVoice));
    } catch (const std::exception& e) {
        SysMsgCls().LocalMsaage(QString::fromLocal8Bit(e.what()));
        return false;
    }
    logEnd("RecvKindSet");
    return true;
}

void RecvNotificationFrm::TakeKeyboard()
{
    sayArrivalNoMore();
    raise();
    activateWindow();
    for (ClickableLabel* button : {VoicePictBox, FaxPictBox, MailPictBox, lblClose}) {
        if (button->isEnabled() && button->isVisible()) {
            button->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

void RecvNotificationFrm::sayArrivalNoMore()
{
    // A screen reader presents a window that becomes active with its description: the arrival it spoke as the
    // notice showed would be heard twice. Cleared before the activation reaches the reader (F6), or as it comes (a
    // click).
    if (!accessibleDescription().isEmpty())
        setAccessibleDescription(QString());
}

void RecvNotificationFrm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        sayArrivalNoMore();
    QFrame::changeEvent(event);
}

// Moves first and adds afterwards, so the first call leaves the window below the area. With a
// height of 99 the step is 99 / 15 = 6: the calls raise it by 0, 6, 12 and so on to 102, the first
// value not below 99, where the timer stops. That is the direct call plus 17 ticks of 20 ms, about
// a third of a second.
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

// DialogResult stays None, which tells a timeout from a click.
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
    // Set before close(), because closing leads to deletion. Escape takes this path too and so
    // also counts as Cancel.
    DialogResult = Result::Cancel;
    hide();
    close();
    logEnd("lblClose_Click");
}

// NoticeOpenFolder() activates the notice before the main window, which needs the notice still
// visible, so hiding comes after it. With no form, or after a logged exception, the notice still
// closes with OK.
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

void RecvNotificationFrm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        lblClose_Click();
        return;
    }
    QFrame::keyPressEvent(event);
}

void RecvNotificationFrm::closeEvent(QCloseEvent* event)
{
    // Also when the desktop closes it: nothing may tick on a closed window.
    StopTimers();
    QFrame::closeEvent(event);
    // Deletion follows later from the event loop, and until then a QPointer to the window is not
    // null; m_disposed tells that it already counts as gone.
    if (event->isAccepted())
        m_disposed = true;
}

// The QPointer is null when the window has already deleted itself, and deleting null does nothing.
// Otherwise the window goes directly, without closeEvent(); its timers are children and go with
// it.
RecvNotificationFrmRef::~RecvNotificationFrmRef()
{
    delete m_window.data();
}

} // namespace KestrelApp
