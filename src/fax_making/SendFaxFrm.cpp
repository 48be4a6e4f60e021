/*
 * Lets the user put together a fax, preview it and queue it for sending. The document list is
 * itself the record: each item carries its path, kind and page count, a worker reads the document,
 * and the result is written back to the item, from which totals and page pictures are rebuilt.
 * Preview and sending share one path: the input is checked, copied into a request and made into a
 * file by a worker, one at a time. Flags shared with the workers stop them when the window goes.
 * Documents held by the host are also tracked by path, apart from the list, so closing can ask
 * about those still unsent.
 */
#include "fax_making/SendFaxFrm.h"

#include "fax_making/FaxJobs.h"
#include "fax_making/FaxMaker.h"
#include "fax_making/PageThumbnails.h"
#include "fax_making/PhoneBook.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/OpenedFolder.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStringListModel>
#include <QVBoxLayout>

#include <utility>

namespace KestrelApp::FaxMaking {

namespace {

// Each item of the document list holds its whole document under these roles, so moving or deleting
// the item takes the data with it. The id finds an item again after a worker returns, when its row
// may have changed.
constexpr int IdRole = Qt::UserRole;
constexpr int PathRole = Qt::UserRole + 1;
constexpr int PhotoRole = Qt::UserRole + 2;
// Number of pages, or -1 while the document is being read. updateCount() and check() depend on
// that negative value.
constexpr int PagesRole = Qt::UserRole + 3;
constexpr int ThumbsRole = Qt::UserRole + 4;
// The path a kept document was given by, for the host's letGo; empty for the user's own files.
constexpr int KeptRole = Qt::UserRole + 5;
// Pages drawn small per document; the rest are counted.
constexpr int MostThumbnails = 60;

const QString Caption = QStringLiteral("Tessela");

QString kindText(bool photo)
{
    return photo ? QStringLiteral("写真") : QStringLiteral("文字");
}

// A negative page count gives the loading text. Otherwise a.pdf with 3 pages, not as a photo,
// reads a.pdf（3ページ・文字）.
QString documentText(const QString& path, int pages, bool photo)
{
    const QString name = QFileInfo(path).fileName();
    if (pages < 0)
        return QStringLiteral("%1（読み込み中…）").arg(name);
    return QStringLiteral("%1（%2ページ・%3）").arg(name).arg(pages).arg(kindText(photo));
}

// A thumbnail with a thin frame, so a white page stands out on the list.
QPixmap framed(const QImage& page)
{
    // A null page becomes a grey sheet in A4 proportions: 72 * 297 / 210 gives 101 pixels in
    // height, multiplying first so the integer division loses little. Other pages are converted to
    // RGB32 so that the grey frame can be painted whatever format they came in.
    QImage image =
        page.isNull() ? QImage(SendFaxFrm::ThumbnailWidth, SendFaxFrm::ThumbnailWidth * 297 / 210, QImage::Format_RGB32)
                      : page.convertToFormat(QImage::Format_RGB32);
    if (page.isNull())
        image.fill(Qt::lightGray);
    QPainter painter(&image);
    painter.setPen(Qt::darkGray);
    // A one-pixel outline reaches one pixel beyond the width and height given, so both are reduced
    // by 1. On a 72-pixel page the right edge then falls on column 71, the last one.
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    painter.end();
    return QPixmap::fromImage(image);
}

// Gives the paths of the local files among the dragged URLs. Web addresses are left out, and
// missing data or data without URLs gives an empty list, which both drag handlers take as nothing
// to accept.
QStringList localFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

} // namespace

// The window has no parent and deletes itself once a close is accepted, so code that runs an event
// loop must check that it still exists afterwards. build() comes before refreshCompletion(), which
// needs the two input fields.
SendFaxFrm::SendFaxFrm(const Platform::FaxMakingHost& host) : QWidget(nullptr, Qt::Window), m_host(host)
{
    setObjectName(QStringLiteral("SendFaxFrm"));
    setWindowTitle(QStringLiteral("FAX作成"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    build();
    refreshCompletion();
}

// The workers hold their own shared pointers to these flags, so they can still read them after the
// window is gone. m_stop stays null until the first fax or preview is started.
SendFaxFrm::~SendFaxFrm()
{
    m_closing->store(true);
    if (m_stop)
        m_stop->store(true);
}

void SendFaxFrm::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildDestination());
    layout->addWidget(buildDocuments(), 1);
    layout->addWidget(buildOptions());

    auto* statusRow = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgMaking"));
    m_progress->setVisible(false);
    m_progress->setMaximumWidth(200);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_progress);
    layout->addLayout(statusRow);

    auto* buttons = new QHBoxLayout;
    m_preview = new QPushButton(QStringLiteral("プレビュー(&V)"), this);
    m_preview->setObjectName(QStringLiteral("btnPreview"));
    m_send = new QPushButton(QStringLiteral("送信(&S)"), this);
    m_send->setObjectName(QStringLiteral("btnSend"));
    m_send->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_preview);
    buttons->addStretch(1);
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_preview, &QPushButton::clicked, this, [this] { start(true); });
    connect(m_send, &QPushButton::clicked, this, [this] { start(false); });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    // Esc is キャンセル, as in the program's dialogs.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Both calls read widgets from all three parts above, so they come last. With no documents
    // they show a total of 0 pages and disable the buttons that need a selection.
    updateCount();
    selectionChanged();
    resize(760, 720);
}

QWidget* SendFaxFrm::buildDestination()
{
    auto* box = new QGroupBox(QStringLiteral("送信先"), this);
    auto* form = new QGridLayout(box);
    m_number = new QLineEdit(box);
    m_number->setObjectName(QStringLiteral("txtFaxNumber"));
    m_number->setPlaceholderText(QStringLiteral("例：03-1234-5678"));
    m_number->setMaxLength(40);
    m_name = new QLineEdit(box);
    m_name->setObjectName(QStringLiteral("txtFaxName"));
    m_name->setMaxLength(80);
    m_book = new QPushButton(QStringLiteral("電話帳(&B)…"), box);
    m_book->setObjectName(QStringLiteral("btnPhoneBook"));
    auto* numberLabel = new QLabel(QStringLiteral("FAX番号(&N)："), box);
    numberLabel->setBuddy(m_number);
    auto* nameLabel = new QLabel(QStringLiteral("宛名(&M)："), box);
    nameLabel->setBuddy(m_name);
    form->addWidget(numberLabel, 0, 0);
    form->addWidget(m_number, 0, 1);
    form->addWidget(m_book, 0, 2);
    form->addWidget(nameLabel, 1, 0);
    form->addWidget(m_name, 1, 1, 1, 2);
    // The click is passed on as a signal. This window does not open the phone book itself; a
    // chosen entry comes back through setDestination().
    connect(m_book, &QPushButton::clicked, this, &SendFaxFrm::phoneBookRequested);
    return box;
}

QWidget* SendFaxFrm::buildDocuments()
{
    auto* box = new QGroupBox(QStringLiteral("送信する文書"), this);
    auto* layout = new QGridLayout(box);
    m_documents = new QListWidget(box);
    m_documents->setObjectName(QStringLiteral("lstDocuments"));
    m_documents->setIconSize(QSize(32, 45));
    m_documents->setAccessibleName(QStringLiteral("送信する文書"));
    m_pages = new QListWidget(box);
    m_pages->setObjectName(QStringLiteral("lstPages"));
    m_pages->setViewMode(QListView::IconMode);
    // The icon area is 72 by 144 pixels, which leaves room for pages longer than the usual
    // 101-pixel sheet before they are scaled down.
    m_pages->setIconSize(QSize(ThumbnailWidth, ThumbnailWidth * 2));
    m_pages->setResizeMode(QListView::Adjust);
    // Pages cannot be dragged about, because their order follows from the document list.
    m_pages->setMovement(QListView::Static);
    m_pages->setSpacing(4);
    m_pages->setMinimumHeight(150);
    m_pages->setAccessibleName(QStringLiteral("FAXのページ"));
    m_pages->setFocusPolicy(Qt::StrongFocus);

    auto* side = new QVBoxLayout;
    m_add = new QPushButton(QStringLiteral("追加(&A)…"), box);
    m_add->setObjectName(QStringLiteral("btnAddDocument"));
    m_remove = new QPushButton(QStringLiteral("削除(&D)"), box);
    m_remove->setObjectName(QStringLiteral("btnRemoveDocument"));
    m_up = new QPushButton(QStringLiteral("上へ(&U)"), box);
    m_up->setObjectName(QStringLiteral("btnDocumentUp"));
    m_down = new QPushButton(QStringLiteral("下へ(&W)"), box);
    m_down->setObjectName(QStringLiteral("btnDocumentDown"));
    m_kind = new QComboBox(box);
    m_kind->setObjectName(QStringLiteral("cmbKind"));
    // The order matters: kindChanged() and selectionChanged() take index 0 as text and index 1 as
    // photo.
    m_kind->addItem(QStringLiteral("文字（くっきり白黒）"));
    m_kind->addItem(QStringLiteral("写真（濃淡を網点で）"));
    auto* kindLabel = new QLabel(QStringLiteral("原稿の種類(&K)："), box);
    kindLabel->setBuddy(m_kind);
    side->addWidget(m_add);
    side->addWidget(m_remove);
    side->addWidget(m_up);
    side->addWidget(m_down);
    side->addSpacing(8);
    side->addWidget(kindLabel);
    side->addWidget(m_kind);
    side->addStretch(1);
    m_count = new QLabel(box);
    m_count->setObjectName(QStringLiteral("lblPageCount"));

    layout->addWidget(m_documents, 0, 0);
    layout->addLayout(side, 0, 1, 2, 1);
    layout->addWidget(m_pages, 1, 0);
    layout->addWidget(m_count, 2, 0, 1, 2);
    layout->setRowStretch(1, 1);

    connect(m_add, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QStringLiteral("送信する文書を選択"), QString(),
            QStringLiteral(
                "文書と画像 (*.pdf *.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif *.webp);;すべてのファイル (*)"));
        // A cancelled file dialog returns an empty list, and then nothing is added.
        addFiles(files);
    });
    connect(m_remove, &QPushButton::clicked, this, &SendFaxFrm::removeSelected);
    connect(m_up, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveSelected(1); });
    // activated comes only from the user's choice, not from setCurrentIndex(). That lets
    // selectionChanged() set the box to match another document without starting a new reading.
    connect(m_kind, &QComboBox::activated, this, &SendFaxFrm::kindChanged);
    connect(m_documents, &QListWidget::currentRowChanged, this, &SendFaxFrm::selectionChanged);
    return box;
}

QWidget* SendFaxFrm::buildOptions()
{
    auto* row = new QWidget(this);
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* quality = new QGroupBox(QStringLiteral("画質"), row);
    auto* q = new QVBoxLayout(quality);
    // Radio buttons exclude one another within the same parent. Quality and sending time have
    // separate group boxes so that a choice in one does not clear the other.
    m_standard = new QRadioButton(QStringLiteral("標準（204×98）(&T)"), quality);
    m_standard->setObjectName(QStringLiteral("optStandard"));
    m_fine = new QRadioButton(QStringLiteral("ファイン（204×196）(&F)"), quality);
    m_fine->setObjectName(QStringLiteral("optFine"));
    m_fine->setChecked(true);
    q->addWidget(m_standard);
    q->addWidget(m_fine);

    auto* when = new QGroupBox(QStringLiteral("送信日時"), row);
    auto* w = new QGridLayout(when);
    m_now = new QRadioButton(QStringLiteral("すぐに送信(&I)"), when);
    m_now->setObjectName(QStringLiteral("optNow"));
    m_now->setChecked(true);
    m_reserve = new QRadioButton(QStringLiteral("予約送信(&R)："), when);
    m_reserve->setObjectName(QStringLiteral("optReserve"));
    m_time = new QDateTimeEdit(when);
    m_time->setObjectName(QStringLiteral("dtReserve"));
    m_time->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm"));
    m_time->setCalendarPopup(true);
    // The suggested time is one hour ahead, because check() refuses a reserved time that is not
    // later than now.
    m_time->setDateTime(Platform::Clock::current().now().addSecs(3600));
    m_time->setEnabled(false);
    w->addWidget(m_now, 0, 0, 1, 2);
    w->addWidget(m_reserve, 1, 0);
    w->addWidget(m_time, 1, 1);
    connect(m_reserve, &QRadioButton::toggled, m_time, &QWidget::setEnabled);

    m_cover = new QGroupBox(QStringLiteral("送付状を付ける(&C)"), row);
    m_cover->setObjectName(QStringLiteral("grpCover"));
    // Unchecking the group disables the fields in it but leaves their text, so switching the cover
    // page off and on again loses nothing.
    m_cover->setCheckable(true);
    m_cover->setChecked(false);
    auto* c = new QFormLayout(m_cover);
    // Starts with the sender name stored for the account; start() stores a changed name when the
    // cover page is used.
    m_sender = new QLineEdit(PhoneBook::senderName(m_host.accountFolder), m_cover);
    m_sender->setObjectName(QStringLiteral("txtSender"));
    m_sender->setMaxLength(80);
    m_subject = new QLineEdit(m_cover);
    m_subject->setObjectName(QStringLiteral("txtSubject"));
    m_subject->setMaxLength(120);
    m_message = new QPlainTextEdit(m_cover);
    m_message->setObjectName(QStringLiteral("txtMessage"));
    m_message->setTabChangesFocus(true);
    m_message->setMaximumHeight(80);
    c->addRow(QStringLiteral("送信者名(&E)："), m_sender);
    c->addRow(QStringLiteral("件名(&J)："), m_subject);
    c->addRow(QStringLiteral("メッセージ(&G)："), m_message);
    connect(m_cover, &QGroupBox::toggled, this, &SendFaxFrm::updateCount);

    layout->addWidget(quality, 0, 0);
    layout->addWidget(when, 1, 0);
    layout->addWidget(m_cover, 0, 1, 2, 1);
    layout->setColumnStretch(1, 1);
    return row;
}

// Collects the words for both fields from the phone book and then the history, each number and
// name once. The contacts are copied into the handlers, so a later change to the phone book is
// offered only after another call.
void SendFaxFrm::refreshCompletion()
{
    PhoneBook book(m_host.accountFolder);
    book.load(nullptr);
    QList<Platform::FaxContact> contacts = book.entries();
    contacts.append(m_host.history);
    QStringList numbers;
    QStringList names;
    for (const Platform::FaxContact& contact : contacts) {
        if (!contact.number.isEmpty() && !numbers.contains(contact.number))
            numbers.append(contact.number);
        if (!contact.name.isEmpty() && !names.contains(contact.name))
            names.append(contact.name);
    }
    const auto complete = [this, contacts](QLineEdit* field, const QStringList& words, bool byNumber) {
        auto* completer = new QCompleter(words, field);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        if (QCompleter* old = field->completer())
            old->deleteLater();
        field->setCompleter(completer);
        // Choosing a number fills in the name, and choosing a name fills in the number. The first
        // match wins, so a phone book entry goes before a history entry with the same number. If
        // the match has no name, the name field is emptied.
        connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
                [this, contacts, byNumber](const QString& chosen) {
                    for (const Platform::FaxContact& contact : contacts) {
                        if ((byNumber ? contact.number : contact.name) == chosen) {
                            (byNumber ? m_name : m_number)->setText(byNumber ? contact.name : contact.number);
                            return;
                        }
                    }
                });
    };
    complete(m_number, numbers, true);
    complete(m_name, names, false);
}

void SendFaxFrm::setDestination(const Platform::FaxContact& contact)
{
    m_number->setText(contact.number);
    m_name->setText(contact.name);
}

// Text made of spaces only counts as empty. Once a subject has been filled in, a later offer does
// not replace it.
void SendFaxFrm::offerSubject(const QString& subject)
{
    if (m_subject->text().trimmed().isEmpty())
        m_subject->setText(subject.trimmed());
}

void SendFaxFrm::addFiles(const QStringList& files, bool kept)
{
    for (const QString& file : files)
        addDocument(file, kept);
}

// The flag must be set before close(), which leads to mayClose(). If the question is already open,
// that close is refused, but the flag is read again after the answer and the window then closes.
void SendFaxFrm::closeKeeping()
{
    m_keepOnClose = true;
    close();
}

// Adds the document at once with the loading text and leaves the reading to a worker. A file given
// twice gets two items with separate ids.
void SendFaxFrm::addDocument(const QString& path, bool kept)
{
    const int id = m_nextId++;
    auto* item = new QListWidgetItem(documentText(path, -1, false), m_documents);
    item->setData(IdRole, id);
    // The absolute path is used for reading. The path as given is stored apart for kept documents,
    // because the host is told of them by that same string.
    item->setData(PathRole, QFileInfo(path).absoluteFilePath());
    if (kept) {
        item->setData(KeptRole, path);
        if (!m_kept.contains(path))
            m_kept.append(path);
    }
    item->setData(PhotoRole, false);
    item->setData(PagesRole, -1);
    item->setToolTip(QFileInfo(path).absoluteFilePath());
    // Selecting the item runs selectionChanged(), which reads the photo role, so the roles are set
    // first. readDocument() below needs them as well.
    m_documents->setCurrentItem(item);
    readDocument(id);
    updateCount();
}

// Path and kind are copied before the worker starts, since items and widgets may be used only in
// the window's own thread. The kind travels with the result so that documentRead() can recognise
// an outdated one.
void SendFaxFrm::readDocument(int id)
{
    QListWidgetItem* item = itemOf(id);
    if (!item)
        return;
    const QString path = item->data(PathRole).toString();
    const bool photo = item->data(PhotoRole).toBool();
    const auto stop = m_closing;
    FaxJobs::run<PageThumbnails::Result>(
        this, [path, photo, stop] { return PageThumbnails::make(path, photo, ThumbnailWidth, MostThumbnails, *stop); },
        [this, id, photo](PageThumbnails::Result result) {
            documentRead(id, photo, result.pageCount, result.thumbnails, result.error);
        });
}

void SendFaxFrm::documentRead(int id, bool photo, int pageCount, const QList<QImage>& thumbnails, const QString& error)
{
    QListWidgetItem* item = itemOf(id);
    // Gone meanwhile, or its kind changed since: a newer reading is on its way.
    if (!item || item->data(PhotoRole).toBool() != photo)
        return;
    // A negative count means that the document could not be read, and it leaves the list. If it
    // was a kept document it stays in m_kept, so closing still asks about it. The warning comes
    // last because its box handles events while open, and by then the list is consistent.
    if (pageCount < 0) {
        delete item;
        updateCount();
        showPages();
        warn(error, m_documents);
        return;
    }
    // This is the full page count, while the thumbnails are limited. For an 80-page document
    // showPages() has at most 60 pictures and fills the rest with grey sheets.
    item->setData(PagesRole, pageCount);
    QVariantList images;
    for (const QImage& image : thumbnails)
        images.append(image);
    item->setData(ThumbsRole, images);
    if (!thumbnails.isEmpty())
        item->setIcon(QIcon(framed(thumbnails.first())));
    item->setText(documentText(item->data(PathRole).toString(), pageCount, photo));
    updateCount();
    showPages();
}

// Rebuilds the page list from the document items, numbering straight through the fax. With a cover
// page and documents of 3 and 2 pages, the cover is 1, the first document 2 to 4 and the second 5
// to 6. A document still being read has a count of -1 and adds no pages.
void SendFaxFrm::showPages()
{
    m_pages->clear();
    int number = m_cover->isChecked() ? 1 : 0;
    if (m_cover->isChecked()) {
        auto* cover = new QListWidgetItem(QStringLiteral("1 送付状"), m_pages);
        QImage sheet(ThumbnailWidth, ThumbnailWidth * 297 / 210, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        painter.setPen(Qt::black);
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        painter.drawText(sheet.rect().adjusted(2, 6, -2, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("送付状"));
        // Lines that suggest text: on a sheet 101 pixels high they run from y = 24 to y = 90 in
        // steps of 6, which makes 12.
        for (int y = 24; y < sheet.height() - 8; y += 6)
            painter.drawLine(8, y, sheet.width() - 8, y);
        painter.end();
        cover->setIcon(QIcon(framed(sheet)));
    }
    for (int row = 0; row < m_documents->count(); ++row) {
        const QListWidgetItem* document = m_documents->item(row);
        const int pages = document->data(PagesRole).toInt();
        const QVariantList images = document->data(ThumbsRole).toList();
        for (int i = 0; i < pages; ++i) {
            ++number;
            auto* page = new QListWidgetItem(QString::number(number), m_pages);
            // Beyond the drawn thumbnails a null image is passed, which framed() turns into a grey
            // sheet.
            page->setIcon(QIcon(framed(i < images.size() ? images[i].value<QImage>() : QImage())));
            page->setToolTip(QStringLiteral("%1 の%2ページ目")
                                 .arg(QFileInfo(document->data(PathRole).toString()).fileName())
                                 .arg(i + 1));
        }
    }
}

// Adds up the pages, the cover included, and takes a document being read as 0. With a cover, one
// document of 3 pages and one at -1, it shows 4 pages and the loading note.
void SendFaxFrm::updateCount()
{
    int total = m_cover->isChecked() ? 1 : 0;
    bool reading = false;
    for (int row = 0; row < m_documents->count(); ++row) {
        const int pages = m_documents->item(row)->data(PagesRole).toInt();
        reading = reading || pages < 0;
        total += std::max(pages, 0);
    }
    m_count->setText(reading ? QStringLiteral("合計 %1 ページ（読み込み中）").arg(total)
                             : QStringLiteral("合計 %1 ページ").arg(total));
    // sender() is the cover box only when its toggled signal led here, and then the page list has
    // to gain or lose the cover. Other callers call showPages() themselves where the pages change.
    if (sender() == m_cover)
        showPages();
}

// Returns null when the document was removed while a worker was busy with it, so callers must
// check the result.
QListWidgetItem* SendFaxFrm::itemOf(int id) const
{
    for (int row = 0; row < m_documents->count(); ++row) {
        if (m_documents->item(row)->data(IdRole).toInt() == id)
            return m_documents->item(row);
    }
    return nullptr;
}

// A step of -1 moves up and 1 moves down; a step past either end does nothing, as from row 0 to
// -1.
void SendFaxFrm::moveSelected(int step)
{
    const int row = m_documents->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= m_documents->count())
        return;
    // takeItem() hands the item over without deleting it, and insertItem() gives it back to the
    // list. Its id goes along, so a reading in progress still finds it. Taking it out also moves
    // the selection, which is therefore set again below.
    QListWidgetItem* item = m_documents->takeItem(row);
    m_documents->insertItem(target, item);
    m_documents->setCurrentRow(target);
    showPages();
}

void SendFaxFrm::removeSelected()
{
    const int row = m_documents->currentRow();
    if (row < 0)
        return;
    // The list no longer owns an item that was taken out, so it is deleted here. A kept document's
    // path stays in m_kept.
    delete m_documents->takeItem(row);
    updateCount();
    showPages();
    // The down button depends on the number of rows as well as the current one, so the buttons are
    // worked out again after the removal.
    selectionChanged();
}

void SendFaxFrm::kindChanged()
{
    QListWidgetItem* item = m_documents->currentItem();
    if (!item)
        return;
    const bool photo = m_kind->currentIndex() == 1;
    if (item->data(PhotoRole).toBool() == photo)
        return;
    // The new kind is stored before the reading starts, because readDocument() takes it from the
    // item and documentRead() drops results for the other kind. The count of -1 keeps the fax from
    // being made until the new reading is in.
    item->setData(PhotoRole, photo);
    item->setData(PagesRole, -1);
    item->setText(documentText(item->data(PathRole).toString(), -1, photo));
    readDocument(item->data(IdRole).toInt());
    updateCount();
}

// Enables the buttons that act on the selected document and shows its kind. While a fax is being
// made they stay disabled whatever is selected, which is why setBusy() calls this too.
void SendFaxFrm::selectionChanged()
{
    const int row = m_documents->currentRow();
    const bool any = row >= 0 && !m_busy;
    m_remove->setEnabled(any);
    m_up->setEnabled(any && row > 0);
    m_down->setEnabled(any && row < m_documents->count() - 1);
    m_kind->setEnabled(any);
    if (QListWidgetItem* item = m_documents->currentItem())
        m_kind->setCurrentIndex(item->data(PhotoRole).toBool() ? 1 : 0);
}

void SendFaxFrm::warn(const QString& text, QWidget* focus)
{
    Platform::MessageBox::ask(this, text, Caption, Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
    if (focus)
        focus->setFocus();
}

// Stops at the first problem, warns and puts the focus where it can be solved. On success number
// holds the result of faxNumber(), which is empty only when the input was refused. Previews go
// through the same checks, including the one on the reserved time.
bool SendFaxFrm::check(QString& number)
{
    QString error;
    number = faxNumber(m_number->text(), error);
    if (number.isEmpty()) {
        warn(error, m_number);
        return false;
    }
    if (m_documents->count() == 0) {
        warn(QStringLiteral("送信する文書を追加して下さい。"), m_add);
        return false;
    }
    for (int row = 0; row < m_documents->count(); ++row) {
        if (m_documents->item(row)->data(PagesRole).toInt() < 0) {
            warn(QStringLiteral("文書を読み込んでいます。しばらくお待ち下さい。"), m_documents);
            return false;
        }
    }
    // A time equal to now is refused as well.
    if (m_reserve->isChecked() && m_time->dateTime() <= Platform::Clock::current().now()) {
        warn(QStringLiteral("予約日時に過ぎた日時は指定できません。"), m_time);
        return false;
    }
    return true;
}

// Copies the input into a plain value that a worker can use without touching widgets. The cover
// gets the number as typed, only trimmed, while the number from check() is handed to the maker
// separately.
Request SendFaxFrm::request() const
{
    Request request;
    for (int row = 0; row < m_documents->count(); ++row) {
        const QListWidgetItem* item = m_documents->item(row);
        request.documents.append({item->data(PathRole).toString(), item->data(PhotoRole).toBool()});
    }
    request.fine = m_fine->isChecked();
    request.cover.enabled = m_cover->isChecked();
    request.cover.toName = m_name->text().trimmed();
    request.cover.toNumber = m_number->text().trimmed();
    request.cover.fromName = m_sender->text().trimmed();
    request.cover.fromNumber = m_host.ownNumber;
    request.cover.subject = m_subject->text().trimmed();
    request.cover.message = m_message->toPlainText();
    request.cover.date = Platform::Clock::current().now();
    return request;
}

// Makes the preview or the fax on a worker and leaves the rest to finished(). Only one runs at a
// time, since a call while busy returns at once.
void SendFaxFrm::start(bool preview)
{
    if (m_busy)
        return;
    QString number;
    if (!check(number))
        return;
    if (m_cover->isChecked() && m_sender->text().trimmed() != PhoneBook::senderName(m_host.accountFolder))
        PhoneBook::setSenderName(m_host.accountFolder, m_sender->text().trimmed(), nullptr);
    const Request made = request();
    // The field shows no seconds but may hold some, so they are dropped: 15:00:42 becomes
    // 15:00:00. A preview takes the current time even when a reservation is chosen.
    const QDateTime time = !preview && m_reserve->isChecked()
                               ? QDateTime(m_time->date(), QTime(m_time->time().hour(), m_time->time().minute()))
                               : Platform::Clock::current().now();
    const QString folderPath = preview ? m_host.workFolder : m_host.waitingFolder;
    // Each run has its own flag, so a stop meant for an earlier run cannot end this one.
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_sending.clear();
    // Notes which documents are in this fax, because more may be added while it is made. For a
    // preview the list stays empty.
    for (int row = 0; !preview && row < m_documents->count(); ++row)
        m_sending.append(m_documents->item(row)->data(IdRole).toInt());
    setBusy(true);
    m_status->setText(preview ? QStringLiteral("プレビューを作成中です…") : QStringLiteral("FAXデータを作成中です…"));
    // The host is told 1 here, and later 4 when the fax is queued or -1 when it failed. Previews
    // and stopped runs report no outcome.
    if (!preview && m_host.progress)
        m_host.progress(1);
    QPointer<QProgressBar> bar(m_progress);
    const auto stop = m_stop;
    FaxJobs::run<FaxMaker::Result>(
        this,
        [made, time, number, folderPath, stop, bar, preview] {
            QString error;
            Platform::OpenedFolder folder = Platform::OpenedFolder::open(folderPath, &error);
            // A folder that cannot be opened comes back as a failed result, so finished() reports
            // it like any other failure.
            if (!folder.isOpen()) {
                FaxMaker::Result failed;
                failed.error = preview ? QStringLiteral("プレビュー用のフォルダを開けません（%1）").arg(error)
                                       : QStringLiteral("送信待ちフォルダを開けません（%1）").arg(error);
                return failed;
            }
            return FaxMaker::make(made, folder, time, number, true, *stop, [bar](int done, int total) {
                QMetaObject::invokeMethod(
                    bar.data(),
                    [bar, done, total] {
                        if (bar) {
                            // Setting a maximum ends the moving display that setBusy() started
                            // with the range 0 to 0; from here the bar shows done out of total.
                            bar->setMaximum(total);
                            bar->setValue(done);
                        }
                    },
                    Qt::QueuedConnection);
            });
        },
        [this, preview](FaxMaker::Result result) {
            finished(preview, result.ok, result.stopped, result.path, result.error);
        });
}

// Frees the window again and then acts on the outcome: a stop ends quietly, a failure is shown, a
// preview goes to the host with the documents left in the list, and a queued fax takes its
// documents with it.
void SendFaxFrm::finished(bool preview, bool ok, bool stopped, const QString& path, const QString& error)
{
    setBusy(false);
    m_status->clear();
    const QList<int> sending = std::exchange(m_sending, {});
    if (stopped)
        return;
    if (!ok) {
        if (!preview && m_host.progress)
            m_host.progress(-1);
        warn(error, m_documents);
        return;
    }
    if (preview) {
        if (m_host.preview)
            m_host.preview(path);
        return;
    }
    if (m_host.progress)
        m_host.progress(4);
    // The fax is queued: its documents are sent, the kept ones let go, and the program takes it from here.
    QStringList sent;
    // Goes by id because rows may have shifted. If documents 1 and 2 were sent and 3 arrived
    // meanwhile, 1 and 2 are deleted and 3 stays.
    for (const int id : sending) {
        QListWidgetItem* item = itemOf(id);
        if (!item)
            continue;
        const QString kept = item->data(KeptRole).toString();
        if (!kept.isEmpty()) {
            sent.append(kept);
            // Must happen before close() below, or mayClose() would ask about documents that have
            // just been sent.
            m_kept.removeAll(kept);
        }
        delete item;
    }
    letGo(sent);
    // Copied before close(), because the window deletes itself after closing and the host is
    // called last, without using a member.
    const auto queued = m_host.queued;
    // Documents that came while the fax was made are not in it: the window stays with them.
    if (m_documents->count() == 0) {
        close();
    } else {
        updateCount();
        showPages();
        selectionChanged();
    }
    if (queued)
        queued(path);
}

// キャンセル is not in the list below: it stays usable as the way to stop the making.
void SendFaxFrm::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* widget :
         {static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_book),
          static_cast<QWidget*>(m_documents), static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_standard),
          static_cast<QWidget*>(m_fine), static_cast<QWidget*>(m_cover), static_cast<QWidget*>(m_now),
          static_cast<QWidget*>(m_reserve), static_cast<QWidget*>(m_preview), static_cast<QWidget*>(m_send)})
        widget->setEnabled(!busy);
    // The time field has its own rule, since it may be enabled again only when the reservation is
    // chosen.
    m_time->setEnabled(!busy && m_reserve->isChecked());
    m_progress->setVisible(busy);
    // A range of 0 to 0 makes the bar show activity without an amount until the first progress
    // arrives. It also clears the figures of the previous run.
    m_progress->setRange(0, 0);
    setAcceptDrops(!busy);
    selectionChanged();
}

void SendFaxFrm::letGo(const QStringList& documents)
{
    if (!documents.isEmpty() && m_host.letGo)
        m_host.letGo(documents);
}

// Decides whether a close may go ahead. There is a question only when kept documents remain; yes
// discards them, no closes and leaves them with the host, and cancel normally keeps the window
// open.
bool SendFaxFrm::mayClose()
{
    // A close while the question is open (the fax being made was queued, the program closes its windows) waits
    // for the answer.
    if (m_asking) {
        m_closeAsked = true;
        return false;
    }
    if (m_keepOnClose || m_kept.isEmpty())
        return true;
    m_asking = true;
    m_closeAsked = false;
    // The message box handles events while it is open, so a fax may finish or new documents may
    // arrive. The copy fixes what the user was asked about.
    const QStringList asked = m_kept;
    const QPointer<SendFaxFrm> self(this);
    const Platform::MsgResult answer = Platform::MessageBox::ask(
        this,
        QStringLiteral("Tessela FAXに印刷された文書のうち、%1件を送信していません。\n\n破棄しますか？\n"
                       "「いいえ」を選ぶと文書を残し、次にTesselaを起動したときにもう一度表示します。")
            .arg(asked.size()),
        Caption, Platform::MsgIcon::Question, Platform::MsgButtons::YesNoCancel, Platform::MsgResult::No);
    // The window may have been deleted while the question was open, and then no member may be
    // touched.
    if (!self)
        return false;
    m_asking = false;
    // The program closing its windows meanwhile keeps them, whatever the answer.
    if (m_keepOnClose)
        return true;
    if (answer == Platform::MsgResult::Yes) {
        // What the question was about and was not sent meanwhile; a document printed meanwhile keeps the window.
        QStringList discarded;
        // If the question was about a and b, a was sent meanwhile and c arrived, only b is
        // discarded. c is still in m_kept, so the window stays open.
        for (const QString& document : asked) {
            if (m_kept.removeAll(document) > 0)
                discarded.append(document);
        }
        // Runs from the last row to the first, because taking out a row moves the later ones up
        // and a forward loop would skip some.
        for (int row = m_documents->count() - 1; row >= 0; --row) {
            if (discarded.contains(m_documents->item(row)->data(KeptRole).toString()))
                delete m_documents->takeItem(row);
        }
        letGo(discarded);
        if (m_kept.isEmpty())
            return true;
        updateCount();
        showPages();
        selectionChanged();
        return false;
    }
    // The paths are not passed to letGo(), so the host goes on keeping the documents.
    if (answer == Platform::MsgResult::No)
        return true;
    // キャンセル: back to the window, unless its fax went meanwhile and nothing is left in it.
    return m_closeAsked && m_documents->count() == 0;
}

// Refusing the close leaves a fax in the making untouched; only an accepted close stops it. The
// check on self comes first because the window may be gone when mayClose() returns.
void SendFaxFrm::closeEvent(QCloseEvent* event)
{
    const QPointer<SendFaxFrm> self(this);
    const bool closing = mayClose();
    if (!self)
        return;
    if (!closing) {
        event->ignore();
        return;
    }
    // Whatever is being made stops; its file is discarded by the maker.
    if (m_stop)
        m_stop->store(true);
    event->accept();
}

// Accepts a drag only if it has at least one local file and no fax is being made.
void SendFaxFrm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_busy && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void SendFaxFrm::dropEvent(QDropEvent* event)
{
    const QStringList files = localFiles(event->mimeData());
    if (m_busy || files.isEmpty())
        return;
    // Dropped files are the user's own, so they are added as not kept and closing does not ask
    // about them.
    addFiles(files);
    event->acceptProposedAction();
}

} // namespace KestrelApp::FaxMaking
