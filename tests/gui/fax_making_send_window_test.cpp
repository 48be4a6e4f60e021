// The send window (FAX作成) driven as a user drives it against kestrel-sim: documents dropped on the main window,
// the destination typed, the cover page, a reservation, 送信; the waiting-fax folder gets one fax of the pages with
// the ink where the document has it, and the manual send takes it to the service with the number and the time.
// Documents that cannot be sent say why and leave nothing queued.
#include "SessionTestSupport.h"
#include "XSession.h"

#include "dialogs/ClickableLabel.h"
#include "fax/FaxSendProgressFrm.h"
#include "fax/WaitingFaxFolder.h"
#include "local_folders/LocalFolderLayout.h"
#include "platform/OnDemandFaxMaking.h"
#include "platform/print/FaxTiffReader.h"
#include "support/GhostscriptPdf.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// Looks the window up by object name among the application's top-level widgets, so the tests need
// no header of its class. A window that exists but is hidden or closed counts as absent: null
// means that none is showing, and the tests wait for that null to see it close.
QWidget* sendWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("SendFaxFrm") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Finds a control by its object name, so renaming one in the window breaks the tests here. A
// missing control or a null window is recorded as a failure under the name asked for; EXPECT is
// used because gtest's ASSERT macros cannot be used in a function that returns a value.
template <typename T> T* child(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Files dropped from a file manager.
void drop(QWidget* target, const QStringList& files)
{
    // The events only point at this object. It may live on the stack because sendEvent delivers at
    // once and returns after the target has handled the event.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    mime.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // A drop is delivered only to a widget that accepted the drag before it, so the enter event
    // goes first and has to be accepted. Both events carry the middle of the target as their
    // position.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

// Counts the rows that already show their page count. Documents are taken in while the event loop
// runs, so a row can be in the list before it is ready; tests poll this through waitFor instead of
// looking at the row count.
int readyDocuments(QWidget* window)
{
    auto* list = window->findChild<QListWidget*>(QStringLiteral("lstDocuments"));
    int ready = 0;
    // Without a list the loop ends at once and the result is 0. Each match adds a bool, so a row
    // counts for 1 at most.
    for (int row = 0; list && row < list->count(); ++row)
        ready += list->item(row)->text().contains(QStringLiteral("ページ・"));
    return ready;
}

// Each test gets a logged-in session of its own with an empty documents folder. The helpers for
// the waiting folder read the disk afresh at each call, so they can be polled while a fax is being
// made.
class FaxMakingSendWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
        ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
        ASSERT_TRUE(s.logIn());
        // Asked for only after the login has succeeded, and kept as a string: a test may delete
        // the folder itself and still know its path.
        waiting = form.GetWaitSendFaxFolder();
        ASSERT_TRUE(QDir(waiting).exists());
        // The tests read the state of the progress window after a fax was made or failed, so it is
        // switched on here.
        form.xmlData.nFaxSendProgress = 1;
        // With this at 0 a finished fax is still in the waiting folder when the tests look at it;
        // it leaves on mnuF_Send_Click.
        form.xmlData.nFaxSendAutomaticOperation = 0;
        // Drops whatever the login has shown, so that a later check for no box, or for exactly
        // one, speaks of the test's own steps.
        s.world.boxes.clear();
        documents = s.world.env.root() + QStringLiteral("/documents");
        ASSERT_TRUE(QDir().mkpath(documents));
    }

    // Closes the windows while the session still lives: gtest calls TearDown before the fixture's
    // members are destroyed, and the events that closing posts are handled here too.
    void TearDown() override
    {
        Platform::OnDemandFaxMaking::instance().closeAll();
        QApplication::processEvents();
    }

    // Makes a PDF in the documents folder and returns its full path, even when Ghostscript failed,
    // which is recorded as a failure. The name is read as UTF-8 because some tests use Japanese
    // file names; extra holds further Ghostscript options, such as passwords.
    QString pdf(const char* name, const QByteArray& postscript, const QStringList& extra = {})
    {
        const QString path = QDir(documents).filePath(QString::fromUtf8(name));
        EXPECT_TRUE(ghostscriptPdf(postscript, path, extra));
        return path;
    }

    // The names the program itself takes for waiting faxes, as WaitingFaxFolder lists them.
    // Compare with allWaitingEntries to see whether anything else lies beside them.
    QStringList waitingNames() const
    {
        QStringList names;
        for (const QFileInfo& f : WaitingFaxFolder::List(waiting))
            names << f.fileName();
        return names;
    }
    // Everything in the folder, hidden and system entries and subfolders included, so that a
    // temporary or half-made file left behind shows up as well.
    QStringList allWaitingEntries() const
    {
        return QDir(waiting).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    SessionWorld s;
    // Refers into s, so s has to stay declared above it: members are initialised in the order of
    // their declaration.
    Form1& form = s.form;
    QString waiting;
    QString documents;
};

} // namespace

TEST_F(FaxMakingSendWindow, DroppedPdfWithCoverAndReservationIsQueuedThenSentWithNumberAndTime)
{
    // Nothing of the window is loaded before the user asks for it.
    EXPECT_EQ(Platform::OnDemandFaxMaking::instance().loaded(), nullptr);
    const QString three = pdf("three.pdf", boxPages(3));
    drop(&form, {three});
    QWidget* window = sendWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("FAX作成"));
    // Taking in a PDF needs time of its own, hence the long limit. The page list is read only
    // after this, when all three pages are known.
    ASSERT_TRUE(waitFor([&] { return readyDocuments(window) == 1; }, 60000));
    EXPECT_EQ(child<QListWidget>(window, "lstPages")->count(), 3);
    // Fine quality is the preset; the test leaves it, and the finished pages are therefore
    // expected at 196 lines an inch further down.
    EXPECT_TRUE(child<QRadioButton>(window, "optFine")->isChecked());

    auto* number = child<QLineEdit>(window, "txtFaxNumber");
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("03-9999-8888"));
    // Japanese comes in through the input method, which commits whole words.
    child<QLineEdit>(window, "txtFaxName")->insert(QStringLiteral("山田商事"));
    child<QGroupBox>(window, "grpCover")->setChecked(true);
    child<QLineEdit>(window, "txtSubject")->insert(QStringLiteral("お見積り"));
    // The cover page counts as a page of the fax: three from the document and one cover make 4, in
    // the list and in the total alike.
    EXPECT_EQ(child<QListWidget>(window, "lstPages")->count(), 4);
    EXPECT_EQ(child<QLabel>(window, "lblPageCount")->text(), QStringLiteral("合計 4 ページ"));
    QTest::mouseClick(child<QRadioButton>(window, "optReserve"), Qt::LeftButton);
    ASSERT_TRUE(child<QRadioButton>(window, "optReserve")->isChecked());
    // The reservation and the number make the file name expected below: 2026-12-02 15:30 becomes
    // 20261202153000, and 03-9999-8888 loses its hyphens and becomes 0399998888.
    child<QDateTimeEdit>(window, "dtReserve")->setDateTime(QDateTime(QDate(2026, 12, 2), QTime(15, 30)));

    QTest::mouseClick(child<QPushButton>(window, "btnSend"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !waitingNames().isEmpty(); }, 60000));
    EXPECT_EQ(waitingNames(), QStringList{QStringLiteral("MLSF20261202153000_0399998888.tif")});
    // Both listings agree, so by the time the fax can be seen under its final name no temporary
    // file is left beside it.
    EXPECT_EQ(allWaitingEntries(), waitingNames());
    // The window closes by itself once the fax is queued, and no message box may have come up on
    // the way.
    ASSERT_TRUE(waitFor([] { return sendWindow() == nullptr; }));
    EXPECT_TRUE(s.world.boxes.shown().empty());
    // The program took the new fax as it takes the adapter's: counted, and the progress window says it is made
    // (state 4 shows only in a window already open: state 1 opened it when the making began).
    EXPECT_EQ(form.lblWaitSendFax->text(), QStringLiteral("送信待ちFAX[1]"));
    ASSERT_TRUE(form.IsShowFaxSendProgressFrm());
    EXPECT_EQ(form.pFaxSendProgressFrm->State(), 4);

    const QString made = QDir(waiting).filePath(waitingNames().first());
    Platform::FaxTiffReader reader(made);
    ASSERT_EQ(reader.pageCount(), 4);
    for (int i = 0; i < 4; ++i) {
        Platform::FaxPage page;
        ASSERT_TRUE(reader.readPage(i, page));
        EXPECT_EQ(page.image.width(), 1728);
        EXPECT_DOUBLE_EQ(page.xDpi, 204);
        EXPECT_DOUBLE_EQ(page.yDpi, 196);
        // Page 0 is the cover, which has no box; the document's own pages follow it as 1 to 3.
        if (i > 0) {
            // The box of the document: 225-633 dots across, 191-387 lines down.
            EXPECT_EQ(page.image.pixelIndex(429, 289), 0);
            // Index 0 is ink and 1 is paper. The dot at 429, 289 is the middle of the box: (225 +
            // 633) / 2 and (191 + 387) / 2. The other two lie 5 dots left of its left edge and 5
            // lines below its bottom edge, so a page that is shifted or scaled wrongly fails.
            EXPECT_EQ(page.image.pixelIndex(220, 289), 1);
            EXPECT_EQ(page.image.pixelIndex(429, 392), 1);
        }
    }

    // The manual send hands the fax to the service. The number and the time arriving there must be
    // those in the file name, all 4 pages must be counted, and the fax must be gone from the
    // folder afterwards.
    form.mnuF_Send_Click();
    const QJsonArray pending = s.sim.account(kTel).value(QStringLiteral("pending_sends")).toArray();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0][QStringLiteral("destination_number")].toString(), QStringLiteral("0399998888"));
    EXPECT_EQ(pending[0][QStringLiteral("reserve_datetime")].toString(), QStringLiteral("2026-12-02 15:30:00"));
    EXPECT_EQ(pending[0][QStringLiteral("pages")].toInt(), 4);
    EXPECT_TRUE(waitingNames().isEmpty());
}

TEST_F(FaxMakingSendWindow, TheMenuToolBarAndTrayOpenItAndAWrongNumberIsRefused)
{
    // Collects the access keys of the File menu: the letter after the first ampersand, in upper
    // case, so "&New" would give "N". Entries without an ampersand are left out.
    QStringList keys = [&] {
        QStringList found;
        for (QAction* action : form.mnuFile->actions()) {
            const qsizetype amp = action->text().indexOf(QLatin1Char('&'));
            if (amp >= 0)
                found << action->text().mid(amp + 1, 1).toUpper();
        }
        return found;
    }();
    // Has to come before the next check: removeDuplicates changes the list and would hide a second
    // N. It returns how many entries it removed, so 0 means that no two entries share a key.
    EXPECT_EQ(keys.count(QStringLiteral("N")), 1);
    EXPECT_EQ(keys.removeDuplicates(), 0);
    // After the six buttons of the bar, which keep their places.
    const QList<QAction*> bar = form.toolBarMenu->actions();
    // Positions are compared with a neighbour, not with a fixed number: the new button comes
    // straight after Help, and Login is still the first. The tray entry is checked the same way
    // against the reservation entry.
    EXPECT_EQ(bar.indexOf(form.toolMakeFax), bar.indexOf(form.toolHelp) + 1);
    EXPECT_EQ(bar.indexOf(form.toolLogin), 0);
    EXPECT_EQ(form.TaskTrayCMenu->actions().indexOf(form.TaskTrayMakeFax),
              form.TaskTrayCMenu->actions().indexOf(form.TaskTrayFaxSendReserveMnuItm) + 1);

    // Menu, tool bar and tray have an action each. The window is closed and seen gone between
    // them, so that each action has to open it and cannot pass on the window of the one before.
    for (QAction* command : {form.mnuF_MakeFax, form.toolMakeFax, form.TaskTrayMakeFax}) {
        SCOPED_TRACE(command->objectName().toStdString());
        command->trigger();
        ASSERT_TRUE(waitFor([] { return sendWindow() != nullptr; }));
        sendWindow()->close();
        ASSERT_TRUE(waitFor([] { return sendWindow() == nullptr; }));
    }

    form.mnuF_MakeFax->trigger();
    QWidget* window = sendWindow();
    ASSERT_NE(window, nullptr);
    drop(window, {pdf("one.pdf", boxPages(1))});
    ASSERT_TRUE(waitFor([&] { return readyDocuments(window) == 1; }, 60000));
    // Nothing typed, underscores in place of hyphens, and only zeros. A ready document is in the
    // window, so the number is what the refusal is about.
    for (const char* typed : {"", "03_1234_5678", "0000000000"}) {
        SCOPED_TRACE(typed);
        auto* number = child<QLineEdit>(window, "txtFaxNumber");
        // keyClicks adds to the text already there, so the number of the round before has to go
        // first.
        number->clear();
        QTest::keyClicks(number, QString::fromUtf8(typed));
        s.world.boxes.clear();
        QTest::mouseClick(child<QPushButton>(window, "btnSend"), Qt::LeftButton);
        // The refusal comes during the click itself, so there is no wait here. Exactly one box,
        // and no entry of any kind in the folder.
        ASSERT_EQ(s.world.boxes.shown().size(), 1u);
        EXPECT_EQ(s.world.boxes.last().caption, QStringLiteral("Tessela"));
        EXPECT_TRUE(allWaitingEntries().isEmpty());
    }
    // A refused number leaves the same window open, so the user can correct it with the documents
    // still in place.
    EXPECT_EQ(sendWindow(), window);
}

TEST_F(FaxMakingSendWindow, BadDocumentsAndAnUnwritableFolderSayWhyKeepTheOthersAndQueueNothing)
{
    const QString good = pdf("good.pdf", boxPages(2));
    // With a user password set, the PDF cannot be opened without it.
    const QString locked = pdf("locked.pdf", boxPages(1),
                               {QStringLiteral("-sOwnerPassword=owner"), QStringLiteral("-sUserPassword=user")});
    const QString empty = QDir(documents).filePath(QStringLiteral("empty.pdf"));
    ASSERT_TRUE(writeFile(empty, {}));
    const QString cut = QDir(documents).filePath(QStringLiteral("cut.pdf"));
    // The first 300 bytes of a real PDF: it begins like one but lacks its end, where the
    // cross-reference table lies. This is another case than the empty file above and the missing
    // one below, which is never created.
    ASSERT_TRUE(writeFile(cut, readFile(good).left(300)));
    const QString missing = QDir(documents).filePath(QStringLiteral("missing.png"));

    form.mnuF_MakeFax->trigger();
    QWidget* window = sendWindow();
    ASSERT_NE(window, nullptr);
    // The good document goes in first, so that each bad one after it can be checked for leaving it
    // alone.
    drop(window, {good});
    ASSERT_TRUE(waitFor([&] { return readyDocuments(window) == 1; }, 60000));
    auto* list = child<QListWidget>(window, "lstDocuments");
    for (const QString& bad : {locked, empty, cut, missing}) {
        const QString name = QFileInfo(bad).fileName();
        SCOPED_TRACE(name.toStdString());
        s.world.boxes.clear();
        drop(window, {bad});
        ASSERT_TRUE(waitFor([&] { return !s.world.boxes.shown().empty(); }, 60000));
        EXPECT_TRUE(s.world.boxes.last().text.contains(name)) << s.world.boxes.last().text.toStdString();
        // The box may come up before the bad row is taken out, so the count is waited for as well.
        // What remains must be the good document.
        ASSERT_TRUE(waitFor([&] { return list->count() == 1; }));
        EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("good.pdf")));
    }
    EXPECT_TRUE(allWaitingEntries().isEmpty());

    // The waiting folder is gone and a file holds its name: the making fails, the window keeps the document.
    ASSERT_TRUE(QDir(waiting).removeRecursively());
    // A file under the folder's name keeps the folder from being created again. Unlike withdrawn
    // permissions, this also stops a test that runs as root.
    ASSERT_TRUE(writeFile(waiting, "not a folder"));
    QTest::keyClicks(child<QLineEdit>(window, "txtFaxNumber"), QStringLiteral("0399998888"));
    s.world.boxes.clear();
    QTest::mouseClick(child<QPushButton>(window, "btnSend"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !s.world.boxes.shown().empty(); }, 60000));
    EXPECT_TRUE(s.world.boxes.last().text.contains(QStringLiteral("送信待ちフォルダ")));
    ASSERT_TRUE(form.IsShowFaxSendProgressFrm());
    // -1 is the state after a failed making, where a finished fax leaves 4. The window keeps its
    // document and its send button is enabled again, so the user can retry.
    EXPECT_EQ(form.pFaxSendProgressFrm->State(), -1);
    EXPECT_EQ(sendWindow(), window);
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(child<QPushButton>(window, "btnSend")->isEnabled());
}

// Pictures of the send window with three documents and a cover page, of its preview in the fax viewer and of the
// phone book, taken from the whole screen. Runs only when TESSELA_SCREENSHOT_DIR names the folder to write them
// to and the display is a real X server (Xvfb):
//   QT_QPA_PLATFORM=xcb DISPLAY=:N TESSELA_SCREENSHOT_DIR=docs/screenshots gui_fax_making_send_window_test
TEST_F(FaxMakingSendWindow, Screenshots)
{
    // Unset and empty are the same here, and both skip the test. The platform is checked too,
    // because the offscreen one has no screen to capture.
    const QString out = qEnvironmentVariable("TESSELA_SCREENSHOT_DIR");
    if (out.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "set TESSELA_SCREENSHOT_DIR and run on an X server";
    QDir().mkpath(out);
    // Taken once the window manager has placed and the server drawn what was just shown: two captures agree.
    const auto grab = [&](const QString& file) { return XSession::stillScreenshot(QDir(out).filePath(file)); };
    // A letter of text, a photo in greys, a landscape table.
    const QString letter =
        pdf("見積書.pdf", "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
                          "/Helvetica findfont 28 scalefont setfont 1 1 3 { pop 72 760 moveto (Quotation) show "
                          "/Helvetica findfont 11 scalefont setfont 72 40 700 { 72 exch moveto "
                          "(Item  ..........................................  1,000 JPY) show } for "
                          "newpath 72 100 moveto 451 0 rlineto 0.5 setlinewidth stroke "
                          "/Helvetica findfont 28 scalefont setfont showpage } for\n");
    // A colour gradient without any file from outside: red grows to the right, green downwards,
    // and blue with both, up to 126 at the last corner.
    QImage photo(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 255) / 800, (y * 255) / 600, ((x + y) * 127) / 1400));
    // Qt keeps the resolution in dots per metre: 150 dots an inch divided by 0.0254 gives 5905.
    // The 800 x 600 picture is thus about 5.3 by 4 inches on paper.
    photo.setDotsPerMeterX(int(150 / 0.0254));
    photo.setDotsPerMeterY(int(150 / 0.0254));
    const QString photoPath = QDir(documents).filePath(QStringLiteral("現場写真.jpg"));
    ASSERT_TRUE(photo.save(photoPath));
    const QString table =
        pdf("工程表.pdf", "%!PS\n<< /PageSize [842 595] >> setpagedevice 1 setlinewidth\n"
                          "60 40 780 { dup 60 moveto 535 lineto } for 60 25 535 { 60 exch moveto 780 0 "
                          "rlineto } for stroke 0.6 setgray 180 460 300 50 rectfill showpage\n");

    // Each entry is a name and a number split at the colon, so a name here must not contain one.
    // vCard lines end in CR LF.
    QByteArray cards;
    for (const char* card : {"山田商事 営業部:03-9999-8888", "大阪支店:06-1111-2222", "横浜工場:045-333-4444"}) {
        const QList<QByteArray> parts = QByteArray(card).split(':');
        cards += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + parts[0] + "\r\nTEL;VALUE=uri;TYPE=fax:tel:" + parts[1] +
                 "\r\nEND:VCARD\r\n";
    }
    // Written before the window is opened, into the account's folder, where the phone book keeps
    // its file.
    ASSERT_TRUE(writeFile(
        QDir(LocalFolderLayout::AccountFolder(form.xmlData, kTel)).filePath(QStringLiteral("phonebook.vcf")), cards));

    form.mnuF_MakeFax->trigger();
    QWidget* window = sendWindow();
    ASSERT_NE(window, nullptr);
    drop(window, {letter, photoPath, table});
    ASSERT_TRUE(waitFor([&] { return readyDocuments(window) == 3; }, 60000));
    auto* list = child<QListWidget>(window, "lstDocuments");
    // Rows follow the order of the drop, so row 1 is the photo.
    list->setCurrentRow(1);
    child<QComboBox>(window, "cmbKind")->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it to have the choice acted on.
    Q_EMIT child<QComboBox>(window, "cmbKind")->activated(1);
    ASSERT_TRUE(waitFor([&] { return readyDocuments(window) == 3; }, 60000));
    child<QLineEdit>(window, "txtFaxNumber")->setText(QStringLiteral("03-9999-8888"));
    child<QLineEdit>(window, "txtFaxName")->setText(QStringLiteral("山田商事 営業部"));
    child<QGroupBox>(window, "grpCover")->setChecked(true);
    child<QLineEdit>(window, "txtSender")->setText(QStringLiteral("鈴木 一郎"));
    child<QLineEdit>(window, "txtSubject")->setText(QStringLiteral("お見積りの件"));
    child<QPlainTextEdit>(window, "txtMessage")
        ->setPlainText(QStringLiteral("いつもお世話になっております。\nお見積書と現場写真、工程表をお送りします。"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(grab(QStringLiteral("send-window.png")));
    {
        // The same in a dark look.
        const QPalette palette = QApplication::palette();
        // The two colours are those of buttons and of the window background, from which Qt derives
        // the rest. The text colours are then set outright to a light grey.
        QPalette night(QColor(60, 60, 60), QColor(40, 40, 40));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            night.setColor(role, QColor(230, 230, 230));
        QApplication::setPalette(night);
        EXPECT_TRUE(grab(QStringLiteral("dark-send-window.png")));
        // The palette belongs to the whole application, so it is put back before the next picture.
        // The capture above uses EXPECT so that a failure cannot skip this line.
        QApplication::setPalette(palette);
    }

    QTest::mouseClick(child<QPushButton>(window, "btnPreview"), Qt::LeftButton);
    QWidget* viewer = nullptr;
    // The condition also stores the window it found, so viewer is set once the wait succeeds. The
    // preview has to be made from the documents first, hence the long limit.
    ASSERT_TRUE(waitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("FaxViewerWindow") && widget->isVisible())
                    viewer = widget;
            }
            return viewer != nullptr;
        },
        60000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    EXPECT_TRUE(grab(QStringLiteral("send-preview.png")));
    // The pictures show the whole screen, so the viewer is closed before the phone book is taken.
    viewer->close();
    // The preview is the program's own, never a waiting fax.
    EXPECT_TRUE(allWaitingEntries().isEmpty());

    QTest::mouseClick(child<QPushButton>(window, "btnPhoneBook"), Qt::LeftButton);
    QWidget* phoneBook = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("PhoneBookFrm") && widget->isVisible())
                phoneBook = widget;
        }
        return phoneBook != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(phoneBook));
    EXPECT_TRUE(grab(QStringLiteral("phone-book.png")));
}

// Follows one number from the service's send history into the phone book and its file, then checks
// that the send window offers numbers from both sources.
TEST_F(FaxMakingSendWindow, ASendHistoryRowGoesIntoThePhoneBookAndBothCompleteTheDestination)
{
    ASSERT_FALSE(
        s.sim.addMessage(kTel, SimFolder::Send, {{"number", "0355556666"}, {"displayname", "東京商会"}, {"pages", 1}})
            .isEmpty());
    ASSERT_FALSE(
        s.sim.addMessage(kTel, SimFolder::Send, {{"number", "0477778888"}, {"displayname", "千葉支社"}}).isEmpty());
    // The history has to be fetched from the service before the click on the folder can list its
    // two entries.
    ASSERT_TRUE(form.UpdateServerFolderInfo(1));
    form.lblMSSendFax_Click();
    ASSERT_EQ(form.MailListLV->topLevelItemCount(), 2);
    // The row of 東京商会, found by what it shows, not by its place.
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < form.MailListLV->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = form.MailListLV->topLevelItem(i);
        // Looks for the name or the number in each column, so the test does not depend on the
        // order of rows or columns.
        for (int column = 0; column < item->columnCount(); ++column)
            if (item->text(column).contains(QStringLiteral("東京商会")) ||
                item->text(column).contains(QStringLiteral("0355556666")))
                row = item;
    }
    ASSERT_NE(row, nullptr);
    // The row is made both current and selected, as a click would leave it.
    form.MailListLV->setCurrentItem(row);
    row->setSelected(true);
    // The menu is never really popped up, so its signal is emitted by hand; the state of its
    // entries is read after that.
    Q_EMIT form.EditCMenu->aboutToShow();
    ASSERT_TRUE(form.cmnuE_PhoneBook->isVisible());
    ASSERT_TRUE(form.cmnuE_PhoneBook->isEnabled());
    form.cmnuE_PhoneBook->trigger();

    QWidget* book = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("PhoneBookFrm") && widget->isVisible())
                book = widget;
        return book != nullptr;
    }));
    auto* table = child<QTableWidget>(book, "tblPhoneBook");
    // The row chosen in the history is already in the book when it opens: the name in column 0,
    // the number in column 1.
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("東京商会"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("0355556666"));
    const QString file =
        QDir(LocalFolderLayout::AccountFolder(form.xmlData, kTel)).filePath(QStringLiteral("phonebook.vcf"));
    EXPECT_TRUE(QString::fromUtf8(readFile(file)).contains(QStringLiteral("FN:東京商会")));
    // A number typed wrong into the book is refused with a message, and the file keeps what it had.
    s.world.boxes.clear();
    // Setting an item's text reports a change just as an edit by the user does, and the book
    // handles it at once, so the box and the file can be checked without waiting.
    table->item(0, 1)->setText(QStringLiteral("03_5555"));
    ASSERT_EQ(s.world.boxes.shown().size(), 1u);
    EXPECT_TRUE(QString::fromUtf8(readFile(file)).contains(QStringLiteral("0355556666")));
    // A valid number is saved as typed, hyphens included. The completer below therefore offers it
    // as 03-5555-6666, while the number known from the history alone has none.
    table->item(0, 1)->setText(QStringLiteral("03-5555-6666"));
    EXPECT_TRUE(QString::fromUtf8(readFile(file)).contains(QStringLiteral("tel:03-5555-6666")));
    book->close();

    // The send window completes from the book and from the history alike; a chosen number brings its name.
    form.mnuF_MakeFax->trigger();
    QWidget* window = sendWindow();
    ASSERT_NE(window, nullptr);
    auto* number = child<QLineEdit>(window, "txtFaxNumber");
    ASSERT_NE(number->completer(), nullptr);
    // If the completer used another kind of model, the cast would give null and the list would
    // stay empty, so the two checks below fail instead of the test crashing.
    const QStringList offered = qobject_cast<QStringListModel*>(number->completer()->model())
                                    ? qobject_cast<QStringListModel*>(number->completer()->model())->stringList()
                                    : QStringList();
    EXPECT_TRUE(offered.contains(QStringLiteral("03-5555-6666")));
    EXPECT_TRUE(offered.contains(QStringLiteral("0477778888")));
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("0477"));
    // Stands for picking the entry in the completer's list. This number is only in the history,
    // not in the book, so the name filled in must come from there.
    Q_EMIT number->completer()->activated(QStringLiteral("0477778888"));
    EXPECT_EQ(child<QLineEdit>(window, "txtFaxName")->text(), QStringLiteral("千葉支社"));
}
