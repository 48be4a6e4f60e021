#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace KestrelApp {

// The offline alert: tells the user that the client has not reached the service for a long time, how long
// (when wanted), what to check, and offers to end the program so that it can be started again. Not modal; the
// controller places it and keeps it up to date while the client stays offline.
class AlertMsgFrm : public QDialog
{
    Q_OBJECT
public:
    explicit AlertMsgFrm(QWidget* owner = nullptr);
    ~AlertMsgFrm() override;

    // Minutes offline.
    qint32 lTime = 0;
    bool bTimeVisible = false;
    QWidget* pParetForm = nullptr;

    QLabel* lblTime = nullptr;
    QPushButton* btShutdown = nullptr;

    // Shows the window without making it modal and brings it to the front.
    bool ShowAlertMsgFrm(QWidget* owner);
    // The duration line from lTime and bTimeVisible.
    void UpdateAlertMsgFrm();

    // "オフラインの継続時間：" and the minutes, as hours and minutes from one hour on.
    static QString DurationText(qint32 minutes);

Q_SIGNALS:
    // The window has closed; bExit when its exit button closed it.
    void closedWith(bool bExit);

public Q_SLOTS:
    void btShutdown_Click();

protected:
    void done(int result) override;

private:
    void InitializeComponent();
};

} // namespace KestrelApp
