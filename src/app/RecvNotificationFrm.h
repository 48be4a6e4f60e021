#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QString>

class QLabel;
class QTimer;

namespace KestrelApp {

class ClickableLabel;
class Form1;
class XmlCls;

// The arrival notice: a small always-on-top window that rises from the bottom right corner of the working area
// and offers one button per kind that arrived; a button opens the main window on that service folder. It has no
// parent window (the main window is usually hidden in the tray when it shows) and deletes itself when closed.
class RecvNotificationFrm : public QFrame
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 178;
    static constexpr int ClientHeight = 99;
    static constexpr int ScrollInterval = 20;

    // How the window was closed.
    enum class Result {
        None,
        OK,     // a kind button
        Cancel, // the close picture
    };

    RecvNotificationFrm();
    ~RecvNotificationFrm() override;

    Form1* pParetForm = nullptr;
    const XmlCls* pXmlData = nullptr;
    // The main window's size state to restore when a button opens it.
    Qt::WindowStates nBeforeWindowState = Qt::WindowNoState;
    // How many pixels of the window have risen above the bottom of the working area.
    qint32 lRelateY = 0;
    Result DialogResult = Result::None;

    QTimer* ScrollTmr = nullptr;
    QTimer* AutoCloseStTmr = nullptr;

    QLabel* picLogo = nullptr;
    ClickableLabel* lblClose = nullptr;
    ClickableLabel* VoicePictBox = nullptr;
    QLabel* lblVoice = nullptr;
    ClickableLabel* FaxPictBox = nullptr;
    QLabel* lblFax = nullptr;
    ClickableLabel* MailPictBox = nullptr;
    QLabel* lblMail = nullptr;
    // Never shown: the controller always announces no e-mail.
    ClickableLabel* EMailPictBox = nullptr;
    QLabel* lblEMail = nullptr;

    // Places the window just below the working area, shows it without taking the focus and starts the rise and,
    // when the settings ask for it, the automatic close.
    bool ShowRecvNotificationFrmByModeless(Form1* owner, const XmlCls* settings);
    // Enables the button and caption of each announced kind; the others stay greyed and cannot be clicked. What
    // arrived becomes the notice's accessible description, which a screen reader speaks as the notice shows: set the
    // kinds before showing it.
    bool RecvKindSet(bool bRecvFax, bool bRecvRet, bool bRecvVoice, bool bRecvEMail);

    // Takes the keyboard, on the first kind that arrived (the close picture when none did). The arrival, said as
    // the notice showed, is not said again as it becomes the active window: the buttons say what arrived.
    void TakeKeyboard();

    // The primary screen's working area (without panels and docks) in which the window rises.
    static QRect WorkingArea();
    // Closed (by whoever): it is about to be deleted and counts as gone.
    bool IsDisposed() const { return m_disposed; }

public Q_SLOTS:
    // One step of the rise: every ScrollInterval ms while ScrollTmr runs.
    void ScrollUpWindow();
    void AutoCloseStTmr_Tick();
    void lblClose_Click();
    void VoicePictBox_Click();
    void FaxPictBox_Click();
    void MailPictBox_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitializeComponent();
    void StopTimers();
    void sayArrivalNoMore();
    // A kind button: opens the main window on the folder the marker names, then closes this window.
    void OpenMainWindow(const QString& tag, const char* method);

    bool m_disposed = false;
};

// The controller's hold on its notice window: empty once the window is closed (also when it closed by itself),
// and the window is closed with the controller.
class RecvNotificationFrmRef
{
public:
    RecvNotificationFrmRef() = default;
    ~RecvNotificationFrmRef();
    RecvNotificationFrmRef(const RecvNotificationFrmRef&) = delete;
    RecvNotificationFrmRef& operator=(const RecvNotificationFrmRef&) = delete;

    RecvNotificationFrmRef& operator=(RecvNotificationFrm* window)
    {
        m_window = window;
        return *this;
    }
    RecvNotificationFrm* get() const { return m_window.data(); }
    RecvNotificationFrm* operator->() const { return m_window.data(); }
    explicit operator bool() const { return !m_window.isNull(); }

private:
    QPointer<RecvNotificationFrm> m_window;
};

} // namespace KestrelApp
