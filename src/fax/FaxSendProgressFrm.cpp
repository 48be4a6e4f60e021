/*
 * Shows how far a fax has got on its way out, with the service's list of sent faxes below it, and
 * keeps that list fresh by a timer. A state set by the caller picks the status text and the strip
 * that moves; state 3 also sets the timer's interval and loads the page. A load stops the timer,
 * covers the page and fetches on a pool thread; back on the window thread, the page's text decides
 * whether the timer starts again. The public number, time, address and interval must be filled
 * before state 3 is set, as that call puts them to use.
 */
#include "fax/FaxSendProgressFrm.h"

#include "fax/FaxImages.h"
#include "fax/SendListPage.h"
#include "foundation/CommonFuncCls.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace KestrelApp {

namespace {

// These replace the number and time in the states other than 3, so that those of an earlier fax do
// not stay beside the progress of a new one.
const QString kNoNumber = QStringLiteral("-----------");
const QString kNoTime = QStringLiteral("----/--/-- --:--:--");

// A heading with a rule after it.
QWidget* titledRule(const QString& title, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, box);
    auto* rule = new QFrame(box);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(label);
    layout->addWidget(rule, 1);
    return box;
}

QLabel* picture(const QPixmap& pixmap, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Six steps of 150 ms make a round of 900 ms. The timer only moves m_phase and asks for a repaint;
// it is not started here, so a new strip is blank.
FaxAnimationStrip::FaxAnimationStrip(QWidget* parent) : QWidget(parent)
{
    setFixedSize(72, 16);
    m_timer = new QTimer(this);
    m_timer->setInterval(150);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 6;
        update();
    });
}

// Starting and stopping both go back to the first dot. The repaint matters on stopping too:
// paintEvent then draws nothing, which wipes the dots.
void FaxAnimationStrip::SetRunning(bool running)
{
    if (running)
        m_timer->start();
    else
        m_timer->stop();
    m_phase = 0;
    update();
}

bool FaxAnimationStrip::IsRunning() const
{
    return m_timer->isActive();
}

void FaxAnimationStrip::paintEvent(QPaintEvent*)
{
    if (!IsRunning())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The centres lie 12 pixels apart from 6 on, so the last is at 6 + 5 * 12 = 66 and ends at
    // 69.5, inside the fixed width of 72. The count must match the 6 at which m_phase wraps.
    for (int i = 0; i < 6; ++i) {
        p.setBrush(i == m_phase ? QColor(30, 110, 220) : QColor(180, 200, 230));
        p.drawEllipse(QPointF(6 + i * 12, height() / 2.0), 3.5, 3.5);
    }
}

SendListView::SendListView(QWidget* parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    // Otherwise a click on a link would make the browser go there and replace the list.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant SendListView::loadResource(int, const QUrl&)
{
    // Neither the page's images nor its style sheets are fetched: a page must not reach local files.
    return {};
}

FaxSendProgressFrm::FaxSendProgressFrm(QWidget* parent)
    : QWidget(parent, Qt::Window), m_page(std::make_shared<SendListPage>())
{
    setWindowTitle(QStringLiteral("FAX送信状況"));
    // Closing deletes the window, so a plain pointer to it kept elsewhere must not be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    picMaking = new FaxAnimationStrip(frame);
    picReserving = new FaxAnimationStrip(frame);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(picture(FaxImages::Document(), frame));
    pictures->addWidget(picMaking);
    pictures->addWidget(picture(FaxImages::Adapter(), frame));
    pictures->addWidget(picReserving);
    pictures->addWidget(picture(FaxImages::Centre(), frame));

    lblStatus = new QLabel(QStringLiteral("FAXファイル作成完了"), frame);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblTelNumber = new QLabel(QStringLiteral("00000000000"), frame);
    lblEndTime = new QLabel(kNoTime, frame);
    auto* details = new QGridLayout;
    details->addWidget(new QLabel(QStringLiteral("送信先："), frame), 0, 0);
    details->addWidget(lblTelNumber, 0, 1);
    details->addWidget(new QLabel(QStringLiteral("送信予約日時："), frame), 1, 0);
    details->addWidget(lblEndTime, 1, 1);
    details->setColumnStretch(1, 1);

    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addLayout(pictures);
    frameLayout->addWidget(lblStatus);
    frameLayout->addLayout(details);

    webBrowser = new SendListView(this);
    webBrowser->setMinimumSize(420, 220);
    // A child of the browser but in no layout: it lies over the page, and its size has to be set
    // by hand. It is made before the event filter goes in, because eventFilter uses it without a
    // check.
    lblOverlay = new QLabel(webBrowser);
    lblOverlay->setAlignment(Qt::AlignCenter);
    lblOverlay->setAutoFillBackground(true);
    lblOverlay->hide();
    webBrowser->installEventFilter(this);

    btnUpdate = new QPushButton(QStringLiteral("表示更新"), this);
    connect(btnUpdate, &QPushButton::clicked, this, &FaxSendProgressFrm::btnUpdate_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUpdate);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titledRule(QStringLiteral("Ferroxによる送信処理"), this));
    layout->addWidget(frame);
    layout->addWidget(titledRule(QStringLiteral("FAX送信一覧"), this));
    layout->addWidget(webBrowser, 1);
    layout->addLayout(buttons);

    ViewStTimer = new QTimer(this);
    // Only the interval is set here; the timer first runs once a load has ended.
    ViewStTimer->setInterval(kDefaultInterval);
    connect(ViewStTimer, &QTimer::timeout, this, &FaxSendProgressFrm::ViewStTimer_Tick);
    // The signal arrives through this thread's event loop, so PageFetched may touch the widgets
    // although the fetch ran elsewhere. One connection serves every load, as each future goes to
    // the same watcher.
    connect(&m_fetch, &QFutureWatcher<FetchedPage>::finished, this, &FaxSendProgressFrm::PageFetched);
}

FaxSendProgressFrm::~FaxSendProgressFrm() = default;

void FaxSendProgressFrm::SetStatusText(const QString& text, bool error)
{
    lblStatus->setText(text);
    QPalette palette = lblStatus->palette();
    // Black is set outright too, or the red of an earlier failure would stay on the next text.
    palette.setColor(QPalette::WindowText, error ? Qt::red : Qt::black);
    lblStatus->setPalette(palette);
}

void FaxSendProgressFrm::SetDestination(const QString& number, const QString& time)
{
    lblTelNumber->setText(number);
    lblEndTime->setText(time);
}

void FaxSendProgressFrm::SetState(int nState)
{
    try {
        switch (nState) {
        case 0:
            SetStatusText(QString(), false);
            break;
        case 1:
            SetStatusText(QStringLiteral("FAXデータ作成中......"), false);
            break;
        case 2:
            SetStatusText(QStringLiteral("FAX送信予約処理中......"), false);
            break;
        case 3:
            SetStatusText(QStringLiteral("FAX送信予約処理が完了しました。"), false);
            break;
        case 4:
            SetStatusText(QStringLiteral("FAXデータ作成が完了しました。"), false);
            break;
        case 5:
            // Returns before m_state, the text and the strips are touched, so a timed reload
            // leaves the state shown as it was.
            ReloadPage();
            return;
        case -1:
            SetStatusText(QStringLiteral("【エラー】FAXデータ作成処理に失敗しました。"), true);
            break;
        case -2:
            SetStatusText(QStringLiteral("【エラー】FAX送信予約処理に失敗しました。"), true);
            break;
        default:
            // An unknown number changes nothing, not even m_state.
            return;
        }
        m_state = nState;
        // At most one strip moves; a finished or failed step stops both.
        picMaking->SetRunning(nState == 1);
        picReserving->SetRunning(nState == 2);
        if (nState == 3) {
            SetDestination(pstrTelNumber, pstrEndTime);
            // The reload decides from the page whether the timer keeps running, so its interval comes first.
            ViewStTimer->setInterval(lInterval > 0 ? lInterval : kDefaultInterval);
            ReloadPage();
        } else {
            SetDestination(kNoNumber, kNoTime);
        }
    } catch (const std::exception& e) {
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::FaxSendProgressFrm::SetState"),
                                  QString::fromLocal8Bit(e.what()), false);
    }
}

void FaxSendProgressFrm::ReloadPage()
{
    // Counted even when the request only joins a running load, since showEvent compares this
    // number to learn whether a load was asked for.
    ++m_reloads;
    // One at a time: asked for while one runs, the page is fetched once more after it.
    if (m_reloading) {
        m_reloadAgain = true;
        return;
    }
    m_reloading = true;
    m_reloadAgain = false;
    // The interval counts from the end of a load, not its start: with 10000 ms and a fetch of 3 s,
    // timed loads begin about 13 s apart.
    ViewStTimer->stop();
    bError = true;
    lblOverlay->setText(QStringLiteral("更新中"));
    lblOverlay->setGeometry(webBrowser->rect());
    lblOverlay->show();

    auto promise = std::make_shared<QPromise<FetchedPage>>();
    m_fetch.setFuture(promise->future());
    promise->start();
    // The task holds the page object, a copy of the address and the promise, but not this, so it
    // can end after the window is gone. The promise sits in a shared pointer because QPromise
    // itself cannot be copied.
    QThreadPool::globalInstance()->start([page = m_page, url = pstrURL, promise] {
        FetchedPage fetched;
        fetched.arrived = page->Fetch(url, fetched.html, fetched.error);
        promise->addResult(std::move(fetched));
        promise->finish();
    });
}

void FaxSendProgressFrm::PageFetched()
{
    m_reloading = false;
    btnUpdate->setEnabled(true);
    // result() may be asked only when there is one; a future that ended without a result is
    // handled as a page that did not arrive.
    const FetchedPage fetched = m_fetch.future().resultCount() > 0 ? m_fetch.future().result() : FetchedPage{};
    if (fetched.arrived) {
        webBrowser->setHtml(fetched.html);
        Navigated(false);
        DocumentCompleted(webBrowser->toPlainText());
    } else {
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::FaxSendProgressFrm::webBrowser_Navigate"),
                                  fetched.error, false);
        bError = false;
        Navigated(true);
    }
    // However many requests came during the load, one more load answers them all. It clears the
    // flag and stops the timer that may just have been started above.
    if (m_reloadAgain)
        ReloadPage();
}

void FaxSendProgressFrm::Navigated(bool failed)
{
    if (failed) {
        lblOverlay->setText(QStringLiteral("オフライン"));
        // The timer runs after a failure whatever the last page said, so loading is tried again,
        // and the overlay stays over the old page until one arrives.
        if (!ViewStTimer->isActive())
            ViewStTimer->start();
    } else {
        lblOverlay->hide();
    }
}

// "send_on" is looked for first and wins if both marks are there. A page with neither mark keeps
// the timer going as well; only "send_off" alone ends the timed reloads.
void FaxSendProgressFrm::DocumentCompleted(const QString& bodyText)
{
    // The page says whether a send is still on its way.
    if (bodyText.contains(QLatin1String("send_on"))) {
        if (!ViewStTimer->isActive())
            ViewStTimer->start();
    } else if (bodyText.contains(QLatin1String("send_off"))) {
        ViewStTimer->stop();
    } else if (!ViewStTimer->isActive()) {
        ViewStTimer->start();
    }
}

void FaxSendProgressFrm::ViewStTimer_Tick()
{
    SetState(5);
}

void FaxSendProgressFrm::btnUpdate_Click()
{
    // Pressable again once the page has come.
    btnUpdate->setEnabled(false);
    ReloadPage();
}

void FaxSendProgressFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        // Showing the window starts loading its page, once the window is on the screen.
        // A state that reloads before that makes this load unnecessary.
        const int reloads = m_reloads;
        // If the window is shown with the count at 0 and state 3 is set before the event loop runs
        // again, the count is 1 when the shot fires and nothing more is loaded. With this as
        // context, the shot is dropped if the window is deleted first.
        QTimer::singleShot(0, this, [this, reloads] {
            if (m_reloads == reloads)
                ReloadPage();
        });
    }
}

bool FaxSendProgressFrm::eventFilter(QObject* watched, QEvent* event)
{
    // The browser already has its new size when this event comes. The event is passed on, so the
    // browser still handles it.
    if (watched == webBrowser && event->type() == QEvent::Resize)
        lblOverlay->setGeometry(webBrowser->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace KestrelApp
