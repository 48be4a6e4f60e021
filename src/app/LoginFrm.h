#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace KestrelApp {

// The login dialog: telephone number and password, with the choices of what to save and whether to log in
// automatically. The controller fills the public fields before showing it and reads them afterwards.
class LoginFrm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int TelNoMaxLength = 13;
    static constexpr int PasswordMaxLength = 16;

    explicit LoginFrm(QWidget* owner = nullptr);
    ~LoginFrm() override;

    QString pstrMsgTelNo;
    QString pstrPWD;
    QString pstrMsgPWD;
    bool bSaveMsgTelNo = false;
    bool bSavePWD = false;
    bool bSaveMsgPWD = false;
    bool bAutoLogin = false;

    QLabel* TitleLbl = nullptr;
    QLabel* label1 = nullptr;
    QLineEdit* UserIdTxt = nullptr;
    QLabel* label2 = nullptr;
    QLineEdit* PasswordTxt = nullptr;
    QLabel* label3 = nullptr;
    QLineEdit* txtMsgPWD = nullptr;
    QCheckBox* chkTel = nullptr;
    QCheckBox* chkPwd = nullptr;
    QCheckBox* chkAutoLogin = nullptr;
    QCheckBox* chkMsgPwd = nullptr;
    QPushButton* LoginBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // bOpen false: nothing is shown and the answer is true (the automatic login). bOpen true: the controls are
    // filled from the public fields and the dialog runs modally; true when it closed with Login.
    bool ShowLoginFrm(bool bOpen);

    // Test hook: while set, ShowLoginFrm(true) fills the controls and hands the dialog to the driver instead of
    // running it; the driver types and clicks as a user would. A dialog the driver leaves open counts as
    // cancelled.
    using Driver = std::function<void(LoginFrm&)>;
    static void SetDriver(Driver driver);
    class ScopedDriver
    {
    public:
        explicit ScopedDriver(Driver driver) { SetDriver(std::move(driver)); }
        ~ScopedDriver() { SetDriver(nullptr); }
        ScopedDriver(const ScopedDriver&) = delete;
        ScopedDriver& operator=(const ScopedDriver&) = delete;
        void set(Driver driver) { SetDriver(std::move(driver)); }
    };

public Q_SLOTS:
    void LoginBtn_Click();
    void CancelBtn_Click();
    void chkTel_CheckedChanged();
    void chkPwd_CheckedChanged();
    void chkMsgPwd_CheckedChanged();
    void chkAutoLogin_CheckedChanged();

protected:
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void InitializeComponent();
    void LoginFrm_Load();
    // The title and the three boxes follow whether the dialog is the active window.
    void SetInputEnabled(bool bEnabled);

    bool m_closedWithLogin = false;
};

} // namespace KestrelApp
