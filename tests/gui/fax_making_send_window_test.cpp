// The send window (FAX作成) driven as a user drives it against kestrel-sim: documents dropped on the main window,
// the destination typed, the cover page, a reservation, 送信; the waiting-fax folder gets one fax of the pages with
// the ink where the document has it, and the manual send takes it to the service with the number and the time.
// Documents that cannot be sent say why and leave nothing queued.
#include "SessionTestSupport.h"

#include "dialogs/ClickableLabel.h"
#include "fax/FaxSendProgressFrm.h"
#include "fax/WaitingFaxFolder.h"
#include "platform/OnDemandFaxMaking.h"
#include "platform/print/FaxTiffReader.h"
#include "support/GhostscriptPdf.h"

#include <QAction>
#include <QApplication>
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
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

QWidget* sendWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("SendFaxFrm") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

template <typename T> T* child(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Files dropped from a file manager.
void drop(QWidget* target, const QStringList& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    mime.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

int readyDocuments(QWidget* window)
{
    auto* list = window->findChild<QListWidget*>(QStringLiteral("lstDocuments"));
    int ready = 0;
    for (int row = 0; list && row < list->count(); ++row)
        ready += list->item(row)->text().contains(QStringLiteral("ページ・"));
    return ready;
}

class FaxMakingSendWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
        ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
        ASSERT_TRUE(s.logIn());
        waiting = form.GetWaitSendFaxFolder();
        ASSERT_TRUE(QDir(waiting).exists());
        form.xmlData.nFaxSendProgress = 1;
        form.xmlData.nFaxSendAutomaticOperation = 0;
        s.world.boxes.clear();
        documents = s.world.env.root() + QStringLiteral("/documents");
        ASSERT_TRUE(QDir().mkpath(documents));
    }

    void TearDown() override
    {
        Platform::OnDemandFaxMaking::instance().closeAll();
        QApplication::processEvents();
    }

    QString pdf(const char* name, const QByteArray& postscript, const QStringList& extra = {})
    {
        const QString path = QDir(documents).filePath(QLatin1String(name));
        EXPECT_TRUE(ghostscriptPdf(postscript, path, extra));
        return path;
    }

    QStringList waitingNames() const
    {
        QStringList names;
        for (const QFileInfo& f : WaitingFaxFolder::List(waiting))
            names << f.fileName();
        return names;
    }
    QStringList allWaitingEntries() const
    {
        return QDir(waiting).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    SessionWorld s;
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
    ASSERT_TRUE(waitFor([&] { return readyDocuments(window) == 1; }, 60000));
    EXPECT_EQ(child<QListWidget>(window, "lstPages")->count(), 3);
    EXPECT_TRUE(child<QRadioButton>(window, "optFine")->isChecked());

    auto* number = child<QLineEdit>(window, "txtFaxNumber");
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("03-9999-8888"));
    // Japanese comes in through the input method, which commits whole words.
    child<QLineEdit>(window, "txtFaxName")->insert(QStringLiteral("山田商事"));
    child<QGroupBox>(window, "grpCover")->setChecked(true);
    child<QLineEdit>(window, "txtSubject")->insert(QStringLiteral("お見積り"));
    EXPECT_EQ(child<QListWidget>(window, "lstPages")->count(), 4);
    EXPECT_EQ(child<QLabel>(window, "lblPageCount")->text(), QStringLiteral("合計 4 ページ"));
    QTest::mouseClick(child<QRadioButton>(window, "optReserve"), Qt::LeftButton);
    ASSERT_TRUE(child<QRadioButton>(window, "optReserve")->isChecked());
    child<QDateTimeEdit>(window, "dtReserve")->setDateTime(QDateTime(QDate(2026, 12, 2), QTime(15, 30)));

    QTest::mouseClick(child<QPushButton>(window, "btnSend"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !waitingNames().isEmpty(); }, 60000));
    EXPECT_EQ(waitingNames(), QStringList{QStringLiteral("MLSF20261202153000_0399998888.tif")});
    EXPECT_EQ(allWaitingEntries(), waitingNames());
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
        if (i > 0) {
            // The box of the document: 225-633 dots across, 191-387 lines down.
            EXPECT_EQ(page.image.pixelIndex(429, 289), 0);
            EXPECT_EQ(page.image.pixelIndex(220, 289), 1);
            EXPECT_EQ(page.image.pixelIndex(429, 392), 1);
        }
    }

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
    QStringList keys = [&] {
        QStringList found;
        for (QAction* action : form.mnuFile->actions()) {
            const qsizetype amp = action->text().indexOf(QLatin1Char('&'));
            if (amp >= 0)
                found << action->text().mid(amp + 1, 1).toUpper();
        }
        return found;
    }();
    EXPECT_EQ(keys.count(QStringLiteral("N")), 1);
    EXPECT_EQ(keys.removeDuplicates(), 0);
    // After the six buttons of the bar, which keep their places.
    const QList<QAction*> bar = form.toolBarMenu->actions();
    EXPECT_EQ(bar.indexOf(form.toolMakeFax), bar.indexOf(form.toolHelp) + 1);
    EXPECT_EQ(bar.indexOf(form.toolLogin), 0);
    EXPECT_EQ(form.TaskTrayCMenu->actions().indexOf(form.TaskTrayMakeFax),
              form.TaskTrayCMenu->actions().indexOf(form.TaskTrayFaxSendReserveMnuItm) + 1);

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
    for (const char* typed : {"", "03_1234_5678", "0000000000"}) {
        SCOPED_TRACE(typed);
        auto* number = child<QLineEdit>(window, "txtFaxNumber");
        number->clear();
        QTest::keyClicks(number, QString::fromUtf8(typed));
        s.world.boxes.clear();
        QTest::mouseClick(child<QPushButton>(window, "btnSend"), Qt::LeftButton);
        ASSERT_EQ(s.world.boxes.shown().size(), 1u);
        EXPECT_EQ(s.world.boxes.last().caption, QStringLiteral("Tessela"));
        EXPECT_TRUE(allWaitingEntries().isEmpty());
    }
    EXPECT_EQ(sendWindow(), window);
}

TEST_F(FaxMakingSendWindow, BadDocumentsAndAnUnwritableFolderSayWhyKeepTheOthersAndQueueNothing)
{
    const QString good = pdf("good.pdf", boxPages(2));
    const QString locked = pdf("locked.pdf", boxPages(1),
                               {QStringLiteral("-sOwnerPassword=owner"), QStringLiteral("-sUserPassword=user")});
    const QString empty = QDir(documents).filePath(QStringLiteral("empty.pdf"));
    ASSERT_TRUE(writeFile(empty, {}));
    const QString cut = QDir(documents).filePath(QStringLiteral("cut.pdf"));
    ASSERT_TRUE(writeFile(cut, readFile(good).left(300)));
    const QString missing = QDir(documents).filePath(QStringLiteral("missing.png"));

    form.mnuF_MakeFax->trigger();
    QWidget* window = sendWindow();
    ASSERT_NE(window, nullptr);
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
        ASSERT_TRUE(waitFor([&] { return list->count() == 1; }));
        EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("good.pdf")));
    }
    EXPECT_TRUE(allWaitingEntries().isEmpty());

    // The waiting folder is gone and a file holds its name: the making fails, the window keeps the document.
    ASSERT_TRUE(QDir(waiting).removeRecursively());
    ASSERT_TRUE(writeFile(waiting, "not a folder"));
    QTest::keyClicks(child<QLineEdit>(window, "txtFaxNumber"), QStringLiteral("0399998888"));
    s.world.boxes.clear();
    QTest::mouseClick(child<QPushButton>(window, "btnSend"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !s.world.boxes.shown().empty(); }, 60000));
    EXPECT_TRUE(s.world.boxes.last().text.contains(QStringLiteral("送信待ちフォルダ")));
    ASSERT_TRUE(form.IsShowFaxSendProgressFrm());
    EXPECT_EQ(form.pFaxSendProgressFrm->State(), -1);
    EXPECT_EQ(sendWindow(), window);
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(child<QPushButton>(window, "btnSend")->isEnabled());
}
