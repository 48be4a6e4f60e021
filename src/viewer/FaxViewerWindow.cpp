#include "viewer/FaxViewerWindow.h"

#include "foundation/CommonFuncCls.h"
#include "platform/Clock.h"
#include "platform/DesktopOpener.h"
#include "platform/FaxPrintCom.h"
#include "platform/MessageBox.h"
#include "platform/OpenedFolder.h"
#include "viewer/CachedBars.h"
#include "viewer/FaxDocument.h"
#include "viewer/FaxPageColumn.h"
#include "viewer/FaxPdfWriter.h"
#include "viewer/FaxThumbnails.h"
#include "viewer/FaxTiffWriter.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <future>

namespace KestrelApp::Viewer {

namespace {

void log(const char* method, const QString& message, bool mark)
{
    CommonFuncCls().OutPutLog(QString(), QStringLiteral("KestrelApp::FaxViewerWindow::") + QLatin1String(method),
                              message, mark);
}

// The "▽Start" and "▲End" lines around an operation.
class Logged
{
public:
    explicit Logged(const char* method) : m_method(method) { log(m_method, QStringLiteral("▽Start"), true); }
    // Being a destructor, it writes the end line on every return path.
    ~Logged() { log(m_method, QStringLiteral("▲End"), true); }
    Logged(const Logged&) = delete;
    Logged& operator=(const Logged&) = delete;

private:
    const char* m_method;
};

// Runs the work on a thread of its own while this thread hands its events to their handlers (through the clock):
// opening, saving and printing a fax take as long as its file makes them, and the window answers meanwhile.
template <class Work> auto offWindowThread(Work work)
{
    auto running = std::async(std::launch::async, std::move(work));
    Platform::Clock& clock = Platform::Clock::current();
    while (running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        clock.processEvents();
    return running.get();
}

std::unique_ptr<FaxDocument> openDocument(const QString& path)
{
    QThread* window = QThread::currentThread();
    return offWindowThread([path, window] {
        auto document = std::make_unique<FaxDocument>(path);
        // Its pictures are delivered where the window is.
        document->moveToThread(window);
        return document;
    });
}

} // namespace

FaxViewerWindow::FaxViewerWindow(const QString& path, const Platform::FaxViewerHost& host)
    : m_document(openDocument(path)), m_host(host)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FaxViewerWindow"));
    const QString name = host.title.isEmpty() ? QFileInfo(path).fileName() : host.title;
    setWindowTitle(name.isEmpty() ? caption() : name + QStringLiteral(" - ") + caption());
    buildActions();
    buildPages();
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        resize(std::min(900, available.width() * 9 / 10), available.height() * 9 / 10);
    }
}

FaxViewerWindow::~FaxViewerWindow() = default;

QString FaxViewerWindow::caption()
{
    return QStringLiteral("FAXビューア");
}

void FaxViewerWindow::buildActions()
{
    // The commands in groups, a bar each, which fill the row as far as the window is wide and go on in the next
    // (flowToolBars): at a large font every command stays in sight, none behind a bar's "»".
    QToolBar* bar = nullptr;
    const auto group = [this, &bar](const QString& title, const char* name) {
        bar = new CachedToolBar(title, this);
        addToolBar(bar);
        bar->setObjectName(QLatin1String(name));
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_toolBars.append(bar);
    };
    group(QStringLiteral("ページ送り"), "FaxViewerPageBar");
    // Short names on the bar, so it fits a narrow window; the tip says it in full with its key.
    const auto add = [this, &bar](const QString& text, const QString& tip, const QList<QKeySequence>& keys, auto slot,
                                  bool pages = true) {
        auto* action = new QAction(text, this);
        action->setShortcuts(keys);
        action->setToolTip(keys.isEmpty() ? tip
                                          : tip + QStringLiteral(" (") +
                                                keys.front().toString(QKeySequence::NativeText) + QLatin1Char(')'));
        connect(action, &QAction::triggered, this, slot);
        bar->addAction(action);
        addAction(action);
        if (pages)
            m_pageActions.append(action);
        return action;
    };
    add(QStringLiteral("前へ"), QStringLiteral("前のページ"), {QKeySequence(Qt::Key_PageUp)},
        [this] { m_column->showPage(m_column->currentPage() - 1, -1); });
    add(QStringLiteral("次へ"), QStringLiteral("次のページ"), {QKeySequence(Qt::Key_PageDown)},
        [this] { m_column->showPage(m_column->currentPage() + 1); });
    // Home and End go to the first and last page from anywhere in the window; they are not on the bar.
    auto* first = new QAction(QStringLiteral("最初のページ"), this);
    first->setShortcut(QKeySequence(Qt::Key_Home));
    connect(first, &QAction::triggered, this, [this] { m_column->showPage(0); });
    auto* last = new QAction(QStringLiteral("最後のページ"), this);
    last->setShortcut(QKeySequence(Qt::Key_End));
    connect(last, &QAction::triggered, this, [this] { m_column->showPage(m_document->pageCount() - 1, -1); });
    addActions({first, last});
    m_pageActions << first << last;
    group(QStringLiteral("表示"), "FaxViewerZoomBar");
    add(QStringLiteral("幅に合わせる"), QStringLiteral("ページの幅に合わせる"), {QKeySequence(Qt::CTRL | Qt::Key_1)},
        [this] { m_column->setFit(FaxPageColumn::Fit::Width); });
    add(QStringLiteral("全体表示"), QStringLiteral("ページ全体を表示"), {QKeySequence(Qt::CTRL | Qt::Key_2)},
        [this] { m_column->setFit(FaxPageColumn::Fit::Page); });
    add(QStringLiteral("拡大"), QStringLiteral("拡大"), {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { m_column->zoomBy(1.25); });
    add(QStringLiteral("縮小"), QStringLiteral("縮小"), {QKeySequence::ZoomOut}, [this] { m_column->zoomBy(0.8); });
    group(QStringLiteral("回転"), "FaxViewerTurnBar");
    add(QStringLiteral("左回転"), QStringLiteral("選んだページを左へ90°回転"), {QKeySequence(Qt::CTRL | Qt::Key_L)},
        [this] { turnChosen(-1); });
    add(QStringLiteral("右回転"), QStringLiteral("選んだページを右へ90°回転"), {QKeySequence(Qt::CTRL | Qt::Key_R)},
        [this] { turnChosen(1); });
    add(QStringLiteral("180°回転"), QStringLiteral("選んだページを180°回転"), {QKeySequence(Qt::CTRL | Qt::Key_U)},
        [this] { turnChosen(2); });
    group(QStringLiteral("ファイル"), "FaxViewerFileBar");
    add(QStringLiteral("印刷"), QStringLiteral("表示どおりに印刷"), {QKeySequence::Print}, [this] { printPages(); });
    add(QStringLiteral("PDF保存"), QStringLiteral("表示どおりにPDFファイルとして保存"), {QKeySequence::Save},
        [this] { chooseAndSavePdf(); });
    add(
        QStringLiteral("アプリで開く"), QStringLiteral("デスクトップの既定のアプリで開く"),
        {QKeySequence(Qt::CTRL | Qt::Key_O)}, [this] { openWithDesktop(); }, false);
    auto* close = new QAction(QStringLiteral("閉じる"), this);
    close->setShortcuts({QKeySequence::Close, QKeySequence(Qt::Key_Escape)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

void FaxViewerWindow::buildPages()
{
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_problem = new QLabel(central);
    m_problem->setObjectName(QStringLiteral("FaxViewerProblem"));
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->setContentsMargins(8, 6, 8, 6);
    m_problem->setBackgroundRole(QPalette::ToolTipBase);
    m_problem->setForegroundRole(QPalette::ToolTipText);
    m_problem->setAutoFillBackground(true);
    right->addWidget(m_problem);
    setCentralWidget(central);

    m_pageLabel = new QLabel(this);
    m_zoomLabel = new QLabel(this);
    statusBar()->addWidget(m_pageLabel, 1);
    statusBar()->addPermanentWidget(m_zoomLabel);

    if (!m_document->isFax()) {
        // Nothing to show but why.
        auto* why = new QLabel(m_document->problem(), central);
        why->setObjectName(QStringLiteral("FaxViewerNotFax"));
        why->setAlignment(Qt::AlignCenter);
        why->setWordWrap(true);
        right->addWidget(why, 1);
        row->addLayout(right, 1);
        m_problem->hide();
        for (QAction* action : std::as_const(m_pageActions))
            action->setEnabled(false);
        m_pageLabel->setText(m_document->problem());
        return;
    }

    m_thumbnails = new FaxThumbnails(*m_document, central);
    m_thumbnails->setObjectName(QStringLiteral("FaxViewerThumbnails"));
    m_thumbnails->setAccessibleName(QStringLiteral("ページの一覧"));
    m_column = new FaxPageColumn(*m_document, central);
    m_column->setObjectName(QStringLiteral("FaxViewerPages"));
    m_column->setAccessibleName(QStringLiteral("FAXのページ"));
    right->addWidget(m_column, 1);
    row->addWidget(m_thumbnails);
    row->addLayout(right, 1);
    setTabOrder(m_column, m_thumbnails);

    connect(m_column, &FaxPageColumn::currentPageChanged, this, [this](int page) {
        const QSignalBlocker quiet(m_thumbnails);
        if (page >= 0 && !m_thumbnails->selectionModel()->isRowSelected(page, QModelIndex()))
            m_thumbnails->setCurrentRow(page, QItemSelectionModel::ClearAndSelect);
        updateStatus();
    });
    connect(m_thumbnails, &QListWidget::currentRowChanged, this, [this](int page) {
        if (page >= 0)
            m_column->showPage(page);
    });
    connect(m_column, &FaxPageColumn::zoomChanged, this, &FaxViewerWindow::updateStatus);
    connect(m_column, &FaxPageColumn::pagePainted, m_thumbnails, &FaxThumbnails::start);
    // A page found unreadable, by the column or by its picture, leaves both and is named in the problem line.
    connect(m_column, &FaxPageColumn::pageFailed, this, [this] {
        for (int i = 0; i < m_document->pageCount(); ++i)
            m_thumbnails->refresh(i);
        updateProblem();
    });
    connect(m_thumbnails, &FaxThumbnails::pageFailed, this, [this] {
        m_column->relayout();
        updateProblem();
    });
    m_thumbnails->setCurrentRow(0);
    updateProblem();
    updateStatus();
    m_column->setFocus();
}

void FaxViewerWindow::flowToolBars()
{
    // Each bar asks for its whole width; where the row has no room left for it, it begins the next row.
    const int room = contentsRect().width() - 2 * style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
    int used = 0;
    for (QToolBar* bar : std::as_const(m_toolBars)) {
        const int wanted = bar->sizeHint().width();
        const bool breaks = used > 0 && used + wanted > room;
        if (breaks != toolBarBreak(bar)) {
            if (breaks)
                insertToolBarBreak(bar);
            else
                removeToolBarBreak(bar);
        }
        used = (breaks ? 0 : used) + wanted;
    }
}

void FaxViewerWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    flowToolBars();
}

void FaxViewerWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The bars know their new widths once their buttons have taken the new font or style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        QMetaObject::invokeMethod(this, &FaxViewerWindow::flowToolBars, Qt::QueuedConnection);
}

void FaxViewerWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    flowToolBars();
    if (!m_shownOnce && m_column) {
        m_shownOnce = true;
        m_column->relayout();
        m_column->showPage(0);
    }
}

void FaxViewerWindow::refreshPages()
{
    // Pages found unreadable while saving or printing leave the column and the pictures too.
    if (m_column) {
        for (int i = 0; i < m_document->pageCount(); ++i) {
            if (m_document->isDecoded(i) && !m_document->isReadable(i))
                m_thumbnails->refresh(i);
        }
        m_column->relayout();
    }
    updateProblem();
}

void FaxViewerWindow::updateProblem()
{
    const QString problem = m_document->problem();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
}

void FaxViewerWindow::updateStatus()
{
    if (!m_column)
        return;
    const int page = m_column->currentPage();
    m_pageLabel->setText(page < 0 ? QStringLiteral("表示できるページがありません")
                                  : QStringLiteral("%1 / %2 ページ").arg(page + 1).arg(m_document->pageCount()));
    // The page area's description is the page shown: a screen reader says it when it changes while the area has
    // the focus, as the status line says it to the eye.
    if (m_column->accessibleDescription() != m_pageLabel->text())
        m_column->setAccessibleDescription(m_pageLabel->text());
    // 100% is the paper's own size on a screen of 96 dots per inch.
    m_zoomLabel->setText(QStringLiteral("%1%").arg(std::lround(m_column->zoom() / 96.0 * 100)));
}

// Turns are quarter turns to the right, so -1 is a left turn and 2 is upside down. All chosen
// pages are turned before a single relayout.
void FaxViewerWindow::turnChosen(int quarterTurns)
{
    if (!m_column || m_busy)
        return;
    // Kept before the layout changes, so the reader stays on the same page afterwards.
    const int current = m_column->currentPage();
    for (int page : m_thumbnails->chosenPages()) {
        m_document->turn(page, quarterTurns);
        m_thumbnails->refresh(page);
    }
    m_column->relayout();
    m_column->showPage(current);
}

bool FaxViewerWindow::savePdf(const QString& path)
{
    if (!m_document->isFax() || m_busy)
        return false;
    const Logged logged("SavePdf");
    setBusy(true);
    FaxPdfWriter writer;
    FaxDocument* document = m_document.get();
    const bool ok = offWindowThread([&writer, path, document] {
        return writer.write(path, document->pageCount(), [document](int i) { return document->pageForPdf(i); });
    });
    setBusy(false);
    refreshPages();
    if (!ok) {
        log("SavePdf", path + QStringLiteral(": ") + writer.errorString(), false);
        warn(QStringLiteral("PDFファイルを保存できませんでした。\n%1\n%2")
                 .arg(QDir::toNativeSeparators(path), writer.errorString()));
    }
    return ok;
}

void FaxViewerWindow::chooseAndSavePdf()
{
    if (!m_document->isFax() || m_busy)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // completeBaseName drops only the last suffix: scan.01.tif suggests scan.01.pdf.
    const QString suggested =
        QDir(folder).filePath(QFileInfo(m_document->path()).completeBaseName() + QStringLiteral(".pdf"));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("PDFで保存"), suggested, QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty())
        savePdf(path);
}

bool FaxViewerWindow::printPages()
{
    if (!m_document->isFax() || m_busy)
        return false;
    const Logged logged("Print");
    setBusy(true);
    QString error;
    bool ok = false;
    // A folder of the viewer's own for this one job: the print component prints every TIFF of a folder.
    const QString base = m_host.workFolder.isEmpty() ? QDir::tempPath() : m_host.workFolder;
    QString why;
    const Platform::OpenedFolder baseFolder = Platform::OpenedFolder::makePath(base, &why);
    const Platform::OpenedFolder folder = baseFolder.makeUniqueChild(QStringLiteral("ViewerPrint"), &why);
    FaxTiffWriter writer;
    if (!folder.isOpen()) {
        log("Print", why, false);
        error = QStringLiteral("印刷用のフォルダを作成できませんでした。（%1）").arg(QDir::toNativeSeparators(base));
    } else if (FaxDocument* document = m_document.get(); !offWindowThread([&writer, &folder, document] {
                   return writer.write(folder.filePath(QStringLiteral("fax.tif")), document->pageCount(),
                                       [document](int i) { return document->turnedPage(i); });
               })) {
        error = writer.errorString();
    } else if (m_host.print) {
        ok = m_host.print(folder.path(), error);
    } else {
        Platform::FaxPrintCom& component = Platform::FaxPrintCom::current();
        ok = component.FaxPrintRun(folder.path(), QString());
        if (!ok)
            error = component.lastError();
    }
    if (folder.isOpen()) {
        QString left;
        if (!baseFolder.removeChild(QFileInfo(folder.path()).fileName(), &left))
            log("Print", left, false);
    }
    setBusy(false);
    refreshPages();
    if (!ok && !error.isEmpty()) {
        log("Print", error, false);
        warn(error);
    }
    return ok;
}

bool FaxViewerWindow::openWithDesktop()
{
    const QString path = m_document->path();
    // Judged by how the desktop's opener ends, as the main window opens a file: it fails when no program is
    // associated with the file's type. The opener is watched while events go on, and the window may close meanwhile.
    const QPointer<FaxViewerWindow> self(this);
    QString error;
    if (Platform::OpenWithAssociatedProgram(path, &error))
        return true;
    log("OpenWithDesktop", QStringLiteral("cannot open ") + path + QStringLiteral(": ") + error, false);
    if (self)
        warn(Platform::NoAssociatedProgramMessage(path));
    return false;
}

// Callers must follow true with false on every path, since a missed false would leave the window
// unable to close.
void FaxViewerWindow::setBusy(bool busy)
{
    m_busy = busy;
    for (QAction* action : std::as_const(m_pageActions))
        action->setEnabled(!busy && m_document->isFax());
    // Queued, not called directly: savePdf() and printPages() still use the window after this
    // returns.
    if (!busy && m_closeAfterBusy)
        QTimer::singleShot(0, this, &QWidget::close);
}

void FaxViewerWindow::warn(const QString& text)
{
    Platform::MessageBox::ask(this, text, caption(), Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
}

void FaxViewerWindow::closeEvent(QCloseEvent* event)
{
    // A print or a save in progress runs on this window's pages: the window closes once it has finished.
    if (m_busy) {
        m_closeAfterBusy = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace KestrelApp::Viewer
