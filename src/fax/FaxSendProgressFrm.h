#pragma once

#include <QFutureWatcher>
#include <QString>
#include <QTextBrowser>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTimer;

namespace KestrelApp {

class SendListPage;

// The moving strip between two pictures of the progress window.
class FaxAnimationStrip : public QWidget
{
    Q_OBJECT
public:
    explicit FaxAnimationStrip(QWidget* parent = nullptr);
    void SetRunning(bool running);
    bool IsRunning() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer = nullptr;
    int m_phase = 0;
};

// The embedded send-list page: shown read-only. It follows no link and loads nothing the page refers to.
class SendListView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit SendListView(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

// "FAX送信状況": the progress of the fax being made and reserved, and the service's list of sent faxes,
// reloaded while the service reports a send in progress.
class FaxSendProgressFrm : public QWidget
{
    Q_OBJECT
public:
    explicit FaxSendProgressFrm(QWidget* parent = nullptr);
    ~FaxSendProgressFrm() override;

    // Shown with state 3 (a completed reservation).
    QString pstrTelNumber;
    QString pstrEndTime;
    // The send-list page.
    QString pstrURL;
    // Milliseconds between reloads in state 3; 0 or less means 10000.
    qint32 lInterval = 0;
    // True while the current page load has not failed.
    bool bError = true;
    QTimer* ViewStTimer = nullptr;

    // 0 idle, 1 making the fax data, 2 reserving, 3 reserved, 4 data made, 5 reload the page, -1 making failed,
    // -2 reserving failed.
    void SetState(int nState);
    int State() const { return m_state; }
    // Reloads the page: fetched beside the window thread, so the windows go on answering while the service takes
    // its time; one reload at a time (one asked for meanwhile follows it).
    void ReloadPage();
    bool IsReloading() const { return m_reloading; }

    QLabel* lblStatus = nullptr;
    QLabel* lblTelNumber = nullptr;
    QLabel* lblEndTime = nullptr;
    QLabel* lblOverlay = nullptr;
    FaxAnimationStrip* picMaking = nullptr;    // document to adapter
    FaxAnimationStrip* picReserving = nullptr; // adapter to centre
    SendListView* webBrowser = nullptr;
    QPushButton* btnUpdate = nullptr;

    static constexpr int kDefaultInterval = 10000;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnUpdate_Click();
    void ViewStTimer_Tick();
    void Navigated(bool failed);
    void DocumentCompleted(const QString& bodyText);
    void SetStatusText(const QString& text, bool error);
    void SetDestination(const QString& number, const QString& time);

    struct FetchedPage
    {
        bool arrived = false;
        QString html;
        QString error;
    };
    void PageFetched();

    // Shared with a fetch still running when the window closes.
    std::shared_ptr<SendListPage> m_page;
    QFutureWatcher<FetchedPage> m_fetch;
    bool m_reloading = false;
    bool m_reloadAgain = false;
    int m_state = 0;
    bool m_firstShow = true;
    int m_reloads = 0;
};

} // namespace KestrelApp
