/*
 * Builds and runs a frameless box that shows the program's version and that of the fax adapter.
 * The constructor lays out the panel and fills in both version texts, but keeps the adapter line
 * hidden. ShowVersionInfoFrm reveals that line, fits and centres the window, then either waits
 * modally or hands the dialog to a driver set beforehand for the whole process. With no title bar
 * to close it, the event filter and the key handler do so.
 */
#include "dialogs/VersionInfoFrm.h"

#include "dialogs/FontScale.h"
#include "fax/AdapterProgram.h"
#include "platform/gui/DrawnPixmap.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace KestrelApp {

namespace {

// One slot for the process, created on first use. It starts empty, which ShowVersionInfoFrm reads
// as "wait modally".
VersionInfoFrm::Driver& driverSlot()
{
    static VersionInfoFrm::Driver driver;
    return driver;
}

// The mark fills a 56-pixel square from 4 to 60 in a height of 64; the word starts at 72 and its
// 148 pixels end at 220, the right edge.
QPixmap logo()
{
    return Platform::drawnPixmap(220, 64, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 100, 190));
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
        QFont mark = p.font();
        mark.setBold(true);
        mark.setPixelSize(38);
        p.setFont(mark);
        p.setPen(Qt::white);
        p.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, QStringLiteral("K"));
        // Copied from the painter after the bold mark font was set, so the word is bold too; only
        // the size drops from 38 to 30.
        QFont word = p.font();
        word.setPixelSize(30);
        p.setFont(word);
        p.setPen(QColor(30, 100, 190));
        p.drawText(QRectF(72, 4, 148, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tessela"));
    });
}

} // namespace

// Stays in force for later dialogs until replaced; an empty driver brings back the modal wait.
void VersionInfoFrm::SetDriver(Driver driver)
{
    driverSlot() = std::move(driver);
}

QString VersionInfoFrm::ProgramVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(TESSELA_VERSION_MAJOR)
        .arg(TESSELA_VERSION_MINOR)
        .arg(TESSELA_VERSION_PATCH)
        .arg(TESSELA_VERSION_TWEAK);
}

QString VersionInfoFrm::GetFaxAdapterVersion()
{
    return GetFaxAdapterVersion(AdapterProgram::DefaultProgramPath());
}

QString VersionInfoFrm::GetFaxAdapterVersion(const QString& programPath)
{
    const AdapterProgram::FileVersion version = AdapterProgram::ReadFileVersion(programPath);
    if (!QFileInfo(programPath).isFile() || !version.found)
        return QStringLiteral("x.x.x.x");
    return QStringLiteral("%1.%2.%3.%4").arg(version.major).arg(version.minor).arg(version.build).arg(version.revision);
}

VersionInfoFrm::VersionInfoFrm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("VersionInfoFrm"));
    // It has no title text: the name is what a screen reader announces when it opens.
    setAccessibleName(QStringLiteral("バージョン情報"));
    setModal(true);
    // A window of its own that the task bar leaves out: it belongs to the main window.
    setAttribute(Qt::WA_X11NetWmWindowTypeDialog);

    pnlBack = new QFrame(this);
    pnlBack->setObjectName(QStringLiteral("pnlBack"));
    pnlBack->setFrameShape(QFrame::Box);
    pnlBack->setAutoFillBackground(true);
    // Fixed colours for background and text together: under a dark theme, white alone could leave
    // light text on it. The notice gets the same palette below.
    QPalette white = pnlBack->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    white.setColor(QPalette::Text, Qt::black);
    pnlBack->setPalette(white);

    picLogo = new QLabel(pnlBack);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setPixmap(logo());
    picLogo->setAlignment(Qt::AlignCenter);
    picLogo->setAccessibleName(QStringLiteral("Tessela"));
    lblTitle = new QLabel(QStringLiteral("Tessela Version"), pnlBack);
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = new QLabel(QStringLiteral("X.X.X.X"), pnlBack);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblAdapterVersion = new QLabel(pnlBack);
    lblAdapterVersion->setObjectName(QStringLiteral("lblAdapterVersion"));
    lblAdapterVersion->setAlignment(Qt::AlignCenter);
    // Hidden until ShowVersionInfoFrm, which must therefore fit the height again.
    lblAdapterVersion->setVisible(false);
    txtNotice = new QTextEdit(pnlBack);
    txtNotice->setObjectName(QStringLiteral("txtNotice"));
    txtNotice->setReadOnly(true);
    txtNotice->setAccessibleName(QStringLiteral("警告"));
    txtNotice->setFrameShape(QFrame::NoFrame);
    txtNotice->setPalette(white);
    txtNotice->setPlainText(
        QStringLiteral("警告：このソフトウェアは著作権法および国際条約により保護されています。"
                       "このソフトウェアの全部または一部を無断で複製、改変、再配布することは禁じられています。"));
    const double scale = fontScale(font());
    txtNotice->setFixedHeight(scaled(64, scale));
    txtNotice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblMaker = new QLabel(QStringLiteral("Copyright (C) Norvale. All rights reserved."), pnlBack);
    lblMaker->setAlignment(Qt::AlignCenter);

    auto* panel = new QVBoxLayout(pnlBack);
    panel->setContentsMargins(20, 16, 20, 12);
    panel->setSpacing(6);
    panel->addWidget(picLogo);
    panel->addWidget(lblTitle);
    panel->addWidget(lblVersion);
    panel->addWidget(lblAdapterVersion);
    panel->addSpacing(6);
    panel->addWidget(txtNotice);
    panel->addWidget(lblMaker);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlBack);
    setFixedWidth(scaled(380, scale));

    // Has to come before the accessible name below, which reads the label's text and would
    // otherwise hold "X.X.X.X".
    lblVersion->setText(ProgramVersion());
    // The title and the number stand on two lines; a screen reader hears them as one text, the whole version line
    // (it passes over texts as short as either one alone when it reads out a dialog).
    lblTitle->setAccessibleName(lblTitle->text() + QLatin1Char(' ') + lblVersion->text());
    lblAdapterVersion->setText(QStringLiteral("( Ferrox Version %1 )").arg(GetFaxAdapterVersion()));

    // Presses on a text edit arrive at its viewport, hence the viewport here. The labels not
    // listed ignore presses, which Qt then passes on to pnlBack and its filter.
    for (QObject* part : {static_cast<QObject*>(pnlBack), static_cast<QObject*>(picLogo),
                          static_cast<QObject*>(lblVersion), static_cast<QObject*>(txtNotice->viewport())})
        part->installEventFilter(this);
    // The notice text takes the keyboard (a screen reader reads it from there); without a frame nobody would see it.
    txtNotice->installEventFilter(this);
}

bool VersionInfoFrm::eventFilter(QObject* watched, QEvent* event)
{
    // The frame follows the focus, and the event still goes on so that the text edit handles it as
    // usual.
    if (watched == txtNotice && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        txtNotice->setFrameShape(event->type() == QEvent::FocusIn ? QFrame::Box : QFrame::NoFrame);
        return QDialog::eventFilter(watched, event);
    }
    // Any mouse button closes the dialog, and true keeps the press from reaching the widget
    // clicked.
    if (event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void VersionInfoFrm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The order matters: the adapter line must be visible before adjustSize counts its height, and the
// size must be final before centring. Over a parent centred at (800, 450), a 380 by 300 dialog
// goes to (610, 300). With a hidden, minimized or absent parent no position is set here.
bool VersionInfoFrm::ShowVersionInfoFrm()
{
    lblAdapterVersion->setVisible(true);
    adjustSize();
    if (QWidget* over = parentWidget(); over && over->isVisible() && !over->isMinimized())
        move(over->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    if (const Driver& driver = driverSlot())
        driver(*this);
    else
        exec();
    return false;
}

} // namespace KestrelApp
