/*
 * Builds the login dialog, runs it and hands the user's answers back through its public fields.
 * ShowLoginFrm copies the fields into the controls, LoginBtn_Click copies them back once both
 * required texts are present, and CancelBtn_Click empties the texts. The four check boxes form a
 * chain of telephone number, password, message password and automatic login: a ticked box needs
 * those before it, and the toggled handlers restore that after a change. The text boxes accept
 * input only while the dialog is the active window.
 */
#include "app/LoginFrm.h"

#include "dialogs/FontScale.h"
#include "foundation/CommonFuncCls.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace KestrelApp {

namespace {

// One driver is shared by all dialogs. As a local static it is built on first use, whatever the
// start-up order of other static objects.
LoginFrm::Driver& driverSlot()
{
    static LoginFrm::Driver driver;
    return driver;
}

QString name(const char* method)
{
    return QStringLiteral("KestrelApp::LoginFrm::") + QLatin1String(method);
}

void logLine(const char* method, const QString& text, bool mark = true)
{
    CommonFuncCls().OutPutLog(QString(), name(method), text, mark);
}

// The handler's "▽Start" and "▲End" lines.
class Trace
{
public:
    // The End line comes from the destructor, so it is written on early returns and exceptions
    // too. Handlers that set off other handlers give nested pairs in the log.
    explicit Trace(const char* method) : m_method(method) { logLine(m_method, QStringLiteral("▽Start")); }
    ~Trace() { logLine(m_method, QStringLiteral("▲End")); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

private:
    // Only the pointer is kept, so the text must outlive the object; the callers pass string
    // literals.
    const char* m_method;
};

// The banner's letters follow the user's font size; at the default it is 300 x 44.
QPixmap titleImage(double scale)
{
    QPixmap image(scaled(300, scale), scaled(44, scale));
    image.fill(QColor(0, 70, 140));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(scaled(22, scale));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Both texts are drawn in the full banner rectangle with one edge moved in: 14 pixels on the
    // left here, 12 on the right below, at the default scale.
    painter.drawText(image.rect().adjusted(scaled(14, scale), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Kestrel"));
    font.setPixelSize(scaled(12, scale));
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(0, 0, -scaled(12, scale), 0), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Tessela for Kestrel"));
    return image;
}

void warn(QObject* owner, const QString& text)
{
    Platform::MessageBox::ask(owner, text, QStringLiteral("Tessela"), Platform::MsgIcon::Warning,
                              Platform::MsgButtons::Ok);
}

} // namespace

void LoginFrm::SetDriver(Driver driver)
{
    // An empty driver, such as the nullptr ScopedDriver sends at its end, makes ShowLoginFrm run
    // the dialog itself again.
    driverSlot() = std::move(driver);
}

LoginFrm::LoginFrm(QWidget* owner) : QDialog(owner)
{
    // The controls must exist before LoginFrm_Load, which disables some of them.
    InitializeComponent();
    LoginFrm_Load();
}

LoginFrm::~LoginFrm() = default;

void LoginFrm::InitializeComponent()
{
    setObjectName(QStringLiteral("LoginFrm"));
    setWindowTitle(QStringLiteral("ログイン"));
    // A fixed frame with a title only: no close, minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    TitleLbl = new QLabel(this);
    TitleLbl->setObjectName(QStringLiteral("TitleLbl"));
    TitleLbl->setPixmap(titleImage(fontScale(font())));
    TitleLbl->setAccessibleName(QStringLiteral("Kestrel Tessela for Kestrel"));

    const auto textBox = [this](const char* objectName, int maxLength, bool hidden) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1String(objectName));
        // The limit also cuts text set by the program: a pstrPWD of 20 characters would appear,
        // and be read back, as its first 16.
        box->setMaxLength(maxLength);
        if (hidden)
            box->setEchoMode(QLineEdit::Password);
        return box;
    };
    label1 = new QLabel(QStringLiteral("「Kestrel」電話番号"), this);
    UserIdTxt = textBox("UserIdTxt", TelNoMaxLength, false);
    label2 = new QLabel(QStringLiteral("パスワード"), this);
    PasswordTxt = textBox("PasswordTxt", PasswordMaxLength, true);
    label3 = new QLabel(QStringLiteral("Msg PWD"), this);
    txtMsgPWD = textBox("txtMsgPWD", PasswordMaxLength, true);
    label1->setBuddy(UserIdTxt);
    label2->setBuddy(PasswordTxt);
    label3->setBuddy(txtMsgPWD);

    const auto checkBox = [this](const QString& text, const char* objectName) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QLatin1String(objectName));
        return box;
    };
    chkTel = checkBox(QStringLiteral("電話番号の保存"), "chkTel");
    chkPwd = checkBox(QStringLiteral("パスワードの保存"), "chkPwd");
    chkAutoLogin = checkBox(QStringLiteral("自動的にログイン"), "chkAutoLogin");
    chkMsgPwd = checkBox(QStringLiteral("Msg PWDの保存"), "chkMsgPwd");

    LoginBtn = new QPushButton(QStringLiteral("ログイン"), this);
    LoginBtn->setObjectName(QStringLiteral("LoginBtn"));
    // Enter in a text box presses this button. CancelBtn gives up autoDefault below so that it
    // does not become the default when it gets the focus.
    LoginBtn->setDefault(true);
    LoginBtn->setAutoDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(label1, 0, 0);
    fields->addWidget(UserIdTxt, 0, 1);
    fields->addWidget(label2, 1, 0);
    fields->addWidget(PasswordTxt, 1, 1);
    fields->addWidget(label3, 2, 0);
    fields->addWidget(txtMsgPWD, 2, 1);
    auto* checks = new QVBoxLayout;
    for (QCheckBox* box : {chkTel, chkPwd, chkAutoLogin, chkMsgPwd})
        checks->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(LoginBtn);
    buttons->addWidget(CancelBtn);
    auto* root = new QVBoxLayout(this);
    root->addWidget(TitleLbl);
    root->addLayout(fields);
    root->addLayout(checks);
    root->addLayout(buttons);
    // The dialog keeps to the size its layout asks for, so the user cannot resize it and the
    // hidden row takes no space.
    root->setSizeConstraint(QLayout::SetFixedSize);

    // The message password is never asked for.
    label3->hide();
    // The hidden box still carries pstrMsgPWD in and out, and the hidden check box below still
    // takes part in the rules.
    txtMsgPWD->hide();
    chkMsgPwd->hide();

    connect(LoginBtn, &QPushButton::clicked, this, &LoginFrm::LoginBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &LoginFrm::CancelBtn_Click);
    // toggled also fires when code changes a box, but not when the state stays the same. The
    // handlers rely on both: one change spreads to the other boxes and then dies out.
    connect(chkTel, &QCheckBox::toggled, this, &LoginFrm::chkTel_CheckedChanged);
    connect(chkPwd, &QCheckBox::toggled, this, &LoginFrm::chkPwd_CheckedChanged);
    connect(chkMsgPwd, &QCheckBox::toggled, this, &LoginFrm::chkMsgPwd_CheckedChanged);
    connect(chkAutoLogin, &QCheckBox::toggled, this, &LoginFrm::chkAutoLogin_CheckedChanged);
}

void LoginFrm::LoginFrm_Load()
{
    const Trace trace("LoginFrm_Load");
    // Input stays off until changeEvent sees the dialog become active.
    SetInputEnabled(false);
}

void LoginFrm::SetInputEnabled(bool bEnabled)
{
    for (QWidget* widget : {static_cast<QWidget*>(TitleLbl), static_cast<QWidget*>(UserIdTxt),
                            static_cast<QWidget*>(PasswordTxt), static_cast<QWidget*>(txtMsgPWD)})
        widget->setEnabled(bEnabled);
}

void LoginFrm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        const Trace trace("LoginFrm_Activated");
        // Must come before setFocus, because a disabled box cannot take the focus. The focus is
        // chosen anew at each activation: the telephone number while it is empty, otherwise the
        // password.
        SetInputEnabled(true);
        if (UserIdTxt->text().isEmpty())
            UserIdTxt->setFocus();
        else
            PasswordTxt->setFocus();
    } else {
        SetInputEnabled(false);
    }
}

// With bOpen false the fields are left untouched. Cancel and an exception both give false.
bool LoginFrm::ShowLoginFrm(bool bOpen)
{
    const Trace trace("ShowLoginFrm");
    if (!bOpen)
        return true;
    try {
        UserIdTxt->setText(pstrMsgTelNo);
        PasswordTxt->setText(pstrPWD);
        txtMsgPWD->setText(pstrMsgPWD);
        // Each box's rule runs as it is set, as if the user had clicked them in this order.
        chkTel->setChecked(bSaveMsgTelNo);
        chkPwd->setChecked(bSavePWD);
        chkMsgPwd->setChecked(bSaveMsgPWD);
        // Can tick boxes whose fields were false: if only bAutoLogin is true, all four boxes end
        // up ticked.
        chkAutoLogin->setChecked(bAutoLogin);
        // Cleared at each showing, so an earlier Login is not reported again.
        m_closedWithLogin = false;

        if (const Driver& driver = driverSlot()) {
            driver(*this);
            return m_closedWithLogin;
        }
        // The result of exec is not needed; m_closedWithLogin gives the answer for the driver's
        // path as well.
        exec();
        return m_closedWithLogin;
    } catch (const std::exception& e) {
        logLine("ShowLoginFrm", QString::fromLocal8Bit(e.what()), false);
        return false;
    }
}

// The public fields change only after both checks pass, so a refused click leaves them as they
// were. Texts are trimmed first: a password of spaces counts as empty, and spaces at the ends are
// not passed on.
void LoginFrm::LoginBtn_Click()
{
    const Trace trace("LoginBtn_Click");
    const QString telNo = UserIdTxt->text().trimmed();
    if (telNo.isEmpty()) {
        warn(this, QStringLiteral("「Kestrel」電話番号を入力してください。"));
        UserIdTxt->setFocus();
        return;
    }
    const QString password = PasswordTxt->text().trimmed();
    if (password.isEmpty()) {
        warn(this, QStringLiteral("「Kestrel」パスワードを入力してください。"));
        PasswordTxt->setFocus();
        return;
    }
    pstrMsgTelNo = telNo;
    pstrPWD = password;
    pstrMsgPWD = txtMsgPWD->text().trimmed();
    bSaveMsgTelNo = chkTel->isChecked();
    bSavePWD = chkPwd->isChecked();
    bSaveMsgPWD = chkMsgPwd->isChecked();
    bAutoLogin = chkAutoLogin->isChecked();
    m_closedWithLogin = true;
    QDialog::accept();
}

// Empties the three texts but leaves the four flags as they were.
void LoginFrm::CancelBtn_Click()
{
    const Trace trace("CancelBtn_Click");
    pstrMsgTelNo.clear();
    pstrPWD.clear();
    pstrMsgPWD.clear();
    m_closedWithLogin = false;
    // Must name the base class: the reject override calls this method, so a plain reject() would
    // recurse without end.
    QDialog::reject();
}

void LoginFrm::reject()
{
    // Escape answers as the Cancel button does.
    CancelBtn_Click();
}

// Unticking the first box of the chain clears the rest; ticking it changes nothing else. Clearing
// chkPwd already runs its own handler, so the later calls may find nothing to do.
void LoginFrm::chkTel_CheckedChanged()
{
    const Trace trace("chkTel_CheckedChanged");
    if (!chkTel->isChecked()) {
        chkPwd->setChecked(false);
        chkMsgPwd->setChecked(false);
        chkAutoLogin->setChecked(false);
    }
}

// Ticking pulls in the box before it in the chain, unticking clears the two after it.
void LoginFrm::chkPwd_CheckedChanged()
{
    const Trace trace("chkPwd_CheckedChanged");
    if (chkPwd->isChecked()) {
        chkTel->setChecked(true);
    } else {
        chkMsgPwd->setChecked(false);
        chkAutoLogin->setChecked(false);
    }
}

void LoginFrm::chkMsgPwd_CheckedChanged()
{
    const Trace trace("chkMsgPwd_CheckedChanged");
    if (chkMsgPwd->isChecked()) {
        chkTel->setChecked(true);
        chkPwd->setChecked(true);
    } else {
        chkAutoLogin->setChecked(false);
    }
}

// Ticking from an empty dialog ticks chkTel, then chkPwd, then chkMsgPwd, and their handlers find
// their own needs already met. Unticking leaves the other three alone.
void LoginFrm::chkAutoLogin_CheckedChanged()
{
    const Trace trace("chkAutoLogin_CheckedChanged");
    if (chkAutoLogin->isChecked()) {
        chkTel->setChecked(true);
        chkPwd->setChecked(true);
        chkMsgPwd->setChecked(true);
    }
}

} // namespace KestrelApp
