/*
 * Shows the phone book as an editable table in a window of its own. What is typed goes from the
 * table to the file: cellChanged() checks the number, and store() rebuilds the whole book from the
 * rows and saves it. offer() and importFile() go the other way, putting contacts into the book,
 * saving it and then calling fill() to rebuild the rows. m_filling separates the two directions,
 * keeping changes made by the code from being stored as edits. changed() tells others that the
 * book is different, and chosen() hands out one contact before the window closes.
 */
#include "fax_making/PhoneBookFrm.h"

#include "fax_making/FaxMaker.h"
#include "platform/MessageBox.h"
#include "platform/OpenedFolder.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace KestrelApp::FaxMaking {

namespace {

const QString Caption = QStringLiteral("Tessela");

void warn(QWidget* owner, const QString& text)
{
    Platform::MessageBox::ask(owner, text, Caption, Platform::MsgIcon::Warning, Platform::MsgButtons::Ok);
}

} // namespace

PhoneBookFrm::PhoneBookFrm(const QString& accountFolder) : QWidget(nullptr, Qt::Window), m_book(accountFolder)
{
    setObjectName(QStringLiteral("PhoneBookFrm"));
    setWindowTitle(QStringLiteral("電話帳"));
    // The window deletes itself once closed, so it must be created with new, and a pointer kept
    // elsewhere does not outlast the closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("tblPhoneBook"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("宛名"), QStringLiteral("FAX番号")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // With sorting on, setting a name could move its row before the number is set, and the number
    // would land in another row.
    m_table->setSortingEnabled(false);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button(QStringLiteral("追加(&A)"), "btnAddEntry");
    QPushButton* remove = button(QStringLiteral("削除(&D)"), "btnRemoveEntry");
    QPushButton* import = button(QStringLiteral("読み込み(&I)…"), "btnImport");
    QPushButton* exportButton = button(QStringLiteral("書き出し(&E)…"), "btnExport");
    buttons->addStretch(1);
    m_choose = button(QStringLiteral("宛先に使う(&U)"), "btnChoose");
    QPushButton* close = button(QStringLiteral("閉じる(&C)"), "btnClose");
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &PhoneBookFrm::addEntry);
    connect(remove, &QPushButton::clicked, this, &PhoneBookFrm::removeEntry);
    connect(import, &QPushButton::clicked, this, &PhoneBookFrm::importFile);
    connect(exportButton, &QPushButton::clicked, this, &PhoneBookFrm::exportFile);
    connect(m_choose, &QPushButton::clicked, this, &PhoneBookFrm::choose);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Esc closes the book once no entry is being edited (the editor takes the first one).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Connected before the first fill(), which is why fill() has to raise m_filling.
    connect(m_table, &QTableWidget::cellChanged, this, &PhoneBookFrm::cellChanged);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        // The visible button is itself the sign that a contact is being chosen; setChoosing()
        // keeps no other state.
        if (m_choose->isVisible())
            choose();
    });

    QString error;
    if (!m_book.load(&error))
        warn(this, QStringLiteral("電話帳を読めません（%1）").arg(error));
    fill();
    setChoosing(false);
    resize(520, 420);
}

void PhoneBookFrm::setChoosing(bool choosing)
{
    m_choose->setVisible(choosing);
}

void PhoneBookFrm::fill()
{
    // Each setItem() fires cellChanged(). Without the flag, store() would save a half-filled table
    // over the book and replace the very list this loop is walking through.
    m_filling = true;
    m_table->setRowCount(0);
    for (const PhoneBook::Entry& entry : m_book.entries()) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem(entry.name));
        m_table->setItem(row, 1, new QTableWidgetItem(entry.number));
    }
    m_filling = false;
}

void PhoneBookFrm::cellChanged(int row, int column)
{
    if (m_filling)
        return;
    if (column == 1) {
        QTableWidgetItem* item = m_table->item(row, 1);
        QString error;
        // An empty number passes, because a new row starts without one and its name is usually
        // typed first; store() leaves such a row out of the file. Any other text that faxNumber()
        // refuses opens the editor again, and this change is not stored.
        if (item && !item->text().trimmed().isEmpty() && faxNumber(item->text(), error).isEmpty()) {
            warn(this, error);
            m_table->setCurrentCell(row, 1);
            m_table->editItem(item);
            return;
        }
    }
    store();
}

// The rows are the source here: the book's list is built anew, so a deleted row disappears from
// the file simply by not being there. changed() is sent after a successful save only.
bool PhoneBookFrm::store()
{
    QList<PhoneBook::Entry> entries;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem* name = m_table->item(row, 0);
        const QTableWidgetItem* number = m_table->item(row, 1);
        PhoneBook::Entry entry{number ? number->text().trimmed() : QString(),
                               name ? name->text().trimmed() : QString()};
        QString error;
        // A row whose number is still being typed is kept in the window, not in the file.
        if (!faxNumber(entry.number, error).isEmpty())
            entries.append(entry);
    }
    m_book.setEntries(entries);
    QString error;
    if (!m_book.save(&error)) {
        warn(this, QStringLiteral("電話帳を保存できません（%1）").arg(error));
        return false;
    }
    Q_EMIT changed();
    return true;
}

void PhoneBookFrm::addEntry()
{
    // Setting the empty items would fire cellChanged() and save the book for a row with nothing in
    // it. The flag is down again before the editor opens, so that what is typed gets stored.
    m_filling = true;
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // Both cells need an item of their own: editItem() works on an item, and an untouched cell has
    // none.
    m_table->setItem(row, 0, new QTableWidgetItem);
    m_table->setItem(row, 1, new QTableWidgetItem);
    m_filling = false;
    m_table->setCurrentCell(row, 0);
    m_table->editItem(m_table->item(row, 0));
}

void PhoneBookFrm::removeEntry()
{
    const int row = m_table->currentRow();
    if (row < 0)
        return;
    m_table->removeRow(row);
    // Removing a row does not fire cellChanged(), so the book is saved from here.
    store();
}

void PhoneBookFrm::offer(const Platform::FaxContact& contact)
{
    // A number already in the book has its entry renamed and gets no second row. If saving fails,
    // the contact still stands in memory and is shown below.
    m_book.put(contact);
    QString error;
    if (!m_book.save(&error))
        warn(this, QStringLiteral("電話帳を保存できません（%1）").arg(error));
    fill();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // fill() has just set both items in every row, so the item is there. The editor opens on
        // the name for the user to correct.
        if (m_table->item(row, 1)->text() == contact.number) {
            m_table->setCurrentCell(row, 0);
            m_table->editItem(m_table->item(row, 0));
        }
    }
    Q_EMIT changed();
}

void PhoneBookFrm::importFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("電話帳の読み込み"), QString(),
                                                      QStringLiteral("アドレス帳 (*.vcf *.csv);;すべてのファイル (*)"));
    if (path.isEmpty())
        return;
    // A regular file only (a pipe or a device would never end), and no more of it than a phone book can be.
    QFile file(path);
    // One byte more than the limit is asked for, so that the size tells a file of exactly 4194304
    // bytes, which is taken, from a longer one, which is refused. A file that could not be opened
    // ends as empty bytes and gets the same warning.
    const QByteArray bytes = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)
                                 ? file.read(PhoneBook::MaxFileBytes + 1)
                                 : QByteArray();
    if (bytes.isEmpty() || bytes.size() > PhoneBook::MaxFileBytes) {
        warn(this, QStringLiteral("ファイルを読めません：%1").arg(QFileInfo(path).fileName()));
        return;
    }
    // The content decides the format, not the ending of the file's name.
    const QList<PhoneBook::Entry> entries = bytes.contains("BEGIN:VCARD") || bytes.contains("begin:vcard")
                                                ? PhoneBook::fromVCard(bytes)
                                                : PhoneBook::fromCsv(bytes);
    int added = 0;
    for (const PhoneBook::Entry& entry : entries) {
        QString error;
        // The result serves as a test only; the entry goes in with its number as the file's reader
        // gave it.
        const QString number = faxNumber(entry.number, error);
        if (number.isEmpty())
            continue;
        m_book.put(entry);
        // Renamed contacts count too, so importing the same file twice is not reported as having
        // nothing to read.
        ++added;
    }
    // Leaves before save(), so a file without a usable number does not touch the book.
    if (added == 0) {
        warn(this, QStringLiteral("読み込める宛先がありません：%1").arg(QFileInfo(path).fileName()));
        return;
    }
    QString error;
    if (!m_book.save(&error))
        warn(this, QStringLiteral("電話帳を保存できません（%1）").arg(error));
    fill();
    Q_EMIT changed();
}

void PhoneBookFrm::exportFile()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("電話帳の書き出し"),
                                                      QStringLiteral("電話帳.vcf"), QStringLiteral("vCard (*.vcf)"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    QString error;
    const Platform::OpenedFolder folder = Platform::OpenedFolder::openPlace(info.absolutePath(), &error);
    Platform::NewFile file(folder, info.fileName());
    // Written from the book in memory, so a row still without a valid number is not exported.
    const QByteArray bytes = PhoneBook::toVCard(m_book.entries());
    // The tests run in order and stop at the first failure, so publish() is reached only after the
    // write succeeded. The message takes the folder's reason if there is one, otherwise the
    // file's.
    if (!folder.isOpen() || !file.isOpen() || !file.write(bytes.constData(), bytes.size()) ||
        !file.publish(Platform::NewFile::defaultMode(), true)) {
        warn(this,
             QStringLiteral("書き出せません：%1（%2）").arg(info.fileName(), error.isEmpty() ? file.error() : error));
        file.discard();
    }
}

void PhoneBookFrm::choose()
{
    const int row = m_table->currentRow();
    if (row < 0)
        return;
    const QTableWidgetItem* name = m_table->item(row, 0);
    const QTableWidgetItem* number = m_table->item(row, 1);
    // A contact without a number is no use as a destination, so the window stays open; a missing
    // name is let through as an empty one.
    if (!number || number->text().trimmed().isEmpty())
        return;
    Q_EMIT chosen({number->text().trimmed(), name ? name->text().trimmed() : QString()});
    close();
}

} // namespace KestrelApp::FaxMaking
