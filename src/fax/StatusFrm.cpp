/*
 * Shows the state of client and adapter as coloured marks in a small window of fixed size, and
 * keeps the window's position in the status file. UpdateStatus repaints from the two numbers it is
 * given. Each move by the user restarts a single-shot timer, and its timeout writes the position.
 * Two flags tell the program's own actions from the user's: PlaceAt and CloseByProgram set theirs
 * before calling Qt, and moveEvent and closeEvent read them.
 */
#include "fax/StatusFrm.h"

#include "fax/FaxImages.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/XmlStatusCls.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace KestrelApp {

namespace {

const QString kOk = QStringLiteral("○");
const QString kNg = QStringLiteral("×");
// A move is over once the window has stood still this long (the desktop reports every step of a drag).
constexpr int kMoveSettleMs = 400;

// A label fills its background with the Window colour only while auto fill is on, so it is
// switched on here. UpdateStatus switches it off again for the large mark, which keeps just the
// text colour.
void paint(QLabel* label, const QColor& background, const QColor& text = Qt::black)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

QLabel* markLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(28, 22);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

const QColor StatusFrm::SpringGreen(0, 255, 127);
const QColor StatusFrm::Pink(255, 192, 203);
const QColor StatusFrm::LightYellow(255, 255, 128);

StatusFrm::StatusFrm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("状態"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // An accepted close also deletes the object, so the window must live on the heap and a plain
    // pointer to it is no longer valid afterwards. An ignored close leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);

    picStatus = new QLabel(this);
    picStatus->setPixmap(FaxImages::Status());
    lblStatus = new QLabel(this);
    lblStatus->setAlignment(Qt::AlignCenter);
    QFont big = lblStatus->font();
    big.setPixelSize(40);
    big.setBold(true);
    lblStatus->setFont(big);
    lblStatus->setMinimumWidth(48);

    lblTessela = new QLabel(QStringLiteral("Tessela"), this);
    lblFerrox = new QLabel(QStringLiteral("Ferrox"), this);
    for (QLabel* label : {lblTessela, lblFerrox}) {
        label->setFixedHeight(22);
        label->setMargin(2);
    }
    lblTesselaMark = markLabel(this);
    lblFerroxMark = markLabel(this);

    auto* marks = new QGridLayout;
    marks->setSpacing(2);
    marks->addWidget(lblTessela, 0, 0);
    marks->addWidget(lblTesselaMark, 0, 1);
    marks->addWidget(lblFerrox, 1, 0);
    marks->addWidget(lblFerroxMark, 1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(picStatus);
    layout->addWidget(lblStatus);
    layout->addLayout(marks);

    m_moveEnd = new QTimer(this);
    m_moveEnd->setSingleShot(true);
    m_moveEnd->setInterval(kMoveSettleMs);
    connect(m_moveEnd, &QTimer::timeout, this, &StatusFrm::StoreMovedPosition);

    // The first state goes in before the size is fixed, so that sizeHint measures the labels with
    // their marks.
    UpdateStatus(ClientLoggedOut, 0);
    setFixedSize(sizeHint());
}

StatusFrm::~StatusFrm() = default;

// The large mark is ○ only when client and adapter are both up. With client 2 and adapter 1 it is
// a red ×, while the small marks show × on light yellow and ○ on green. A client value other than
// 1 or 2 is painted pink, like logged out.
void StatusFrm::UpdateStatus(int clientState, int adapterState)
{
    const bool adapterUp = adapterState == 1;
    if (clientState == ClientOnline && adapterUp) {
        lblStatus->setText(kOk);
        paint(lblStatus, palette().color(QPalette::Window), Qt::blue);
    } else {
        lblStatus->setText(kNg);
        paint(lblStatus, palette().color(QPalette::Window), Qt::red);
    }
    lblStatus->setAutoFillBackground(false);

    QColor client = Pink;
    if (clientState == ClientOnline)
        client = SpringGreen;
    else if (clientState == ClientOffline)
        client = LightYellow;
    lblTesselaMark->setText(clientState == ClientOnline ? kOk : kNg);
    paint(lblTesselaMark, client);
    paint(lblTessela, client);

    const QColor adapter = adapterUp ? SpringGreen : Pink;
    lblFerroxMark->setText(adapterUp ? kOk : kNg);
    paint(lblFerroxMark, adapter);
    paint(lblFerrox, adapter);
}

void StatusFrm::SetKeepOnTop(bool onTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Both are read before the flag changes, since the window is hidden afterwards and isVisible
    // would answer false.
    const bool shown = isVisible();
    const QPoint at = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing the flags hides the window; it comes back where it was.
    if (shown) {
        PlaceAt(at);
        show();
    }
}

void StatusFrm::PlaceAt(const QPoint& topLeft)
{
    m_placing = true;
    move(topLeft);
    m_placing = false;
}

void StatusFrm::CloseByProgram()
{
    // Set before close(), because closeEvent runs inside that call. It is not reset, as the
    // accepted close ends the window's life.
    m_programClose = true;
    close();
}

void StatusFrm::closeEvent(QCloseEvent* event)
{
    if (!m_programClose) {
        // While the file says the window is to be shown, the close box does nothing.
        int x = 0;
        int y = 0;
        int view = 0;
        int top = 0;
        // view starts at 0, so a read that does not fill it in lets the window close.
        XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top);
        if (view == 1) {
            event->ignore();
            return;
        }
    }
    // Keeps StoreMovedPosition from running between the accepted close and the deletion.
    m_moveEnd->stop();
    event->accept();
}

void StatusFrm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Starting a running timer begins its interval again: steps at 0, 100 and 200 ms lead to a
    // single write at about 600 ms. Moves of a window not yet shown are not the user's and do not
    // count.
    if (!m_placing && isVisible())
        m_moveEnd->start();
}

void StatusFrm::StoreMovedPosition()
{
    // Neither view nor top is -1 after a good read, so a view still at -1 shows that nothing was
    // read.
    constexpr int kUnread = -1;
    int x = 0;
    int y = 0;
    int view = kUnread;
    int top = kUnread;
    XmlStatusCls status;
    status.Kestrel_StatusXmlRead(x, y, view, top);
    // An unreadable file (already shown in a box) is not overwritten with guesses.
    if (view == kUnread) {
        CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::StatusFrm::StatusFrm_Move"),
                                  QStringLiteral("the status file cannot be read; the position is not stored"), false);
        return;
    }
    // view and top go back as just read, so a move changes only the position. The locals x and y
    // hide the window's own functions, hence this->.
    status.Kestrel_StatusXmlWrite(this->x(), this->y(), view, top);
}

} // namespace KestrelApp
