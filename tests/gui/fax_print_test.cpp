// Fax printing from the main window: the automatic print after a refresh and the print command, against a
// local Kestrel service and a real CUPS queue of the test's own.
#include "LocalFoldersTestSupport.h"
#include "PrintTestSupport.h"
#include "server_window_fixture.h"

#include "platform/OnDemandFaxPrinter.h"
#include "server_folders/ServerListCells.h"
#include "support/FaxTiffFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>

#include <optional>

using namespace KestrelApp;
using namespace ServerTest;
using TesselaTest::KestrelSim;
using TesselaTest::ScopedDefaultPrinter;
using TesselaTest::SimFolder;
using TesselaTest::TestQueue;

namespace {

// The papers as the queue names them.
const QString A4 = QStringLiteral("A4");
// The queue reports this name for the size that the settings call "B4"; the paper size test sets
// one and expects the other.
const QString JisB4 = QStringLiteral("JISB4");

// Gives the fax as bytes, for tests that put their own attachment on the service instead of its
// generated pages.
QByteArray faxTiff(const TesselaTest::FaxTiffParams& params)
{
    // The directory is deleted on return, so the file has to be read back into memory before that.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.tif"));
    EXPECT_TRUE(TesselaTest::writeFaxTiff(path, params));
    return TesselaTest::readFile(path);
}

// Joins three things: a logged-in window, a simulated service holding the faxes, and a real queue
// whose output is counted. Refreshing the window starts the automatic print, so a test adds its
// faxes first and then calls UpdateServerFolderInfo. What was printed is read from the queue, and
// the read marks are checked both on the service and in the window's list.
class FaxPrinting : public LoggedInServerWindow
{
protected:
    // Leaves early when CUPS is unavailable, before the window exists. GoogleTest still calls
    // TearDown after a skip, so TearDown must cope with a missing form and empty pointers.
    void SetUp() override
    {
        const QString why = TesselaTest::cupsUnavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        LoggedInServerWindow::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone; without this check
        // the lines below would use a window that may not be there.
        if (HasFatalFailure())
            return;
        // Moves temporary files below the test's own root. The directory is made first, because Qt
        // takes its temporary path from TMPDIR without creating it.
        const QString tmp = env.root() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        env.set("TMPDIR", tmp);
        queue = std::make_unique<TestQueue>();
        ASSERT_TRUE(queue->made());
        // Needs the name of a queue that was really made, and must be undone before that queue
        // goes; TearDown resets the two in that order.
        defaultPrinter = std::make_unique<ScopedDefaultPrinter>(queue->name());
        // Passes the address of a fixture member, so TearDown has to uninstall it before the
        // fixture is destroyed.
        Platform::FaxPrintCom::install(&printer);
        // Starting settings: automatic print on (0 turns it off), a format the print command
        // accepts (it refuses 1), and each fax's own paper size (1 would take the size named in
        // pstrFaxPrintSize).
        form->xmlData.nFaxPrintAutomaticOperation = 1;
        form->xmlData.nFaxFormat = 2;
        form->xmlData.nFaxPrintSize = 2;
    }
    void TearDown() override
    {
        Platform::FaxPrintCom::install(nullptr);
        // Checks after each test that got a window that no print folder was left behind. It has to
        // come before the base TearDown, since the folder's path is asked of the form.
        if (form) {
            EXPECT_TRUE(printFolders().isEmpty()) << printFolders().join(' ').toStdString();
        }
        LoggedInServerWindow::TearDown();
        // The default printer setting names the queue, so it is withdrawn while the queue still
        // exists.
        defaultPrinter.reset();
        queue.reset();
    }

    // Lists files as well as directories, so a plain file that a test puts under such a name also
    // counts as left behind unless the test removes it.
    QStringList printFolders() const
    {
        return QDir(form->GetWorkFolder()).entryList({QStringLiteral("AutoPrint*")}, QDir::AllEntries);
    }
    // The mark requests the service has received, for opened and unopened alike; the "unread"
    // field tells which.
    QJsonArray reads() const { return sim().received(QStringLiteral("/ts/read")); }
    // Asks the service's own records, not the window's copy. An unknown id fails the test
    // outright, because the false returned would otherwise satisfy an EXPECT_FALSE.
    bool readOnService(const QString& id) const
    {
        for (const QJsonValue& record : sim().folder(Tel, SimFolder::Fax)) {
            if (record.toObject()[QStringLiteral("receive_id")].toString() == id)
                return record.toObject()[QStringLiteral("is_read")].toBool();
        }
        ADD_FAILURE() << "no fax " << id.toStdString();
        return false;
    }
    // The counterpart of readOnService for the window's list. Entries count up to nFaxListCnt
    // only, so the loop stops there and not at the end of the array.
    bool unreadInList(const QString& id) const
    {
        for (int i = 0; i < form->httpCov.nFaxListCnt; ++i) {
            const stDataList& record = form->httpCov.stFaxList[static_cast<size_t>(i)];
            if (QString::fromLatin1(fieldText(record.szReceive_id)) == id)
                return record.bUnread;
        }
        ADD_FAILURE() << "no record " << id.toStdString();
        return false;
    }

    // Unread on the service, as a user's "未開封にする" elsewhere would leave them.
    void markUnread(const QStringList& ids) const
    {
        // The change is made on the service; tests refresh afterwards so that the window sees the
        // faxes as unread again.
        ASSERT_TRUE(form->httpCov.OpenUnOpenedMsg(ServerList::IdListText(ids, "id_list[]"), "fax", true));
    }

    // The program's own component: the print library loaded on the first print.
    Platform::OnDemandFaxPrinter printer;
    // Held by pointer so that nothing is made at the scheduler before SetUp has found CUPS
    // available, and so that TearDown can choose the order of removal.
    std::unique_ptr<TestQueue> queue;
    std::unique_ptr<ScopedDefaultPrinter> defaultPrinter;
};

} // namespace

// Four faxes, of which two qualify: unread and TIFF. Their 2 + 1 pages make the 3 expected; the
// PDF would add 1 and the fax already read would add 4.
TEST_F(FaxPrinting, RefreshPrintsTheUnreadTiffFaxesAsOneJobAndMarksThemWithOneRequest)
{
    const QString first = add(SimFolder::Fax, {{"pages", 2}, {"datetime", "2026-12-01 09:00:00.000001+09"}});
    const QString second = add(SimFolder::Fax, {{"pages", 1}, {"datetime", "2026-12-01 10:00:00.000001+09"}});
    // The extension is in capitals here and in small letters in the test with nothing unread, so
    // both spellings have to be recognised as PDF.
    const QString pdf =
        add(SimFolder::Fax,
            {{"pages", 1}, {"filepath", "/fax/2026/12/01/scan.PDF"}, {"datetime", "2026-12-01 11:00:00.000001+09"}});
    add(SimFolder::Fax, {{"pages", 4}, {"is_read", true}, {"datetime", "2026-12-01 08:00:00.000001+09"}});
    form->lblMSRecvFax_Click();

    ASSERT_TRUE(form->UpdateServerFolderInfo(1));

    EXPECT_EQ(queue->pages(), 3);
    EXPECT_EQ(queue->paper(), A4);
    // Each download marks its fax opened on its own; the printed faxes are marked together after the job, by the
    // last request.
    ASSERT_EQ(reads().size(), 3);
    // Three requests in all: one for each of the two downloads, then the common one checked here.
    // Its ids run from newest to oldest, so the 10:00 fax stands before the 09:00 one.
    const QJsonObject read = reads().last().toObject();
    EXPECT_EQ(KestrelSim::field(read, QStringLiteral("unread")), QStringLiteral("0"));
    EXPECT_EQ(KestrelSim::fields(read, QStringLiteral("id_list[]")), (QStringList{second, first}));
    // The field is repeated once per id, each with its own leading ampersand, rather than holding
    // a joined list.
    EXPECT_EQ(read[QStringLiteral("body")].toString().count(QStringLiteral("&id_list[]=")), 2);
    EXPECT_TRUE(readOnService(first));
    EXPECT_TRUE(readOnService(second));
    EXPECT_FALSE(readOnService(pdf));
    EXPECT_FALSE(unreadInList(first));
    EXPECT_FALSE(unreadInList(second));
    EXPECT_TRUE(unreadInList(pdf));
    // Only the PDF was never fetched.
    QStringList fetched;
    // Collects the id of each download request, to show that the PDF was passed over before
    // fetching and not merely left out of the job.
    for (const QJsonValue& request : sim().received(QStringLiteral("/ts/data")))
        fetched << KestrelSim::field(request.toObject(), QStringLiteral("receive_id"));
    EXPECT_FALSE(fetched.contains(pdf));
    // The number is the count of unread faxes: of four in the folder, the PDF alone is left.
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(1)"));
}

namespace {

// The same, on a scheduler that forgets each job once it has ended, as small print servers do.
using FaxPrintingWithoutHistory = TesselaTest::WithoutJobHistory<FaxPrinting>;

} // namespace

// With no history, a finished job is simply gone when its state is asked for. That must count as
// printed: taken as a failure, the faxes would go back to unread and the second refresh would
// print them again.
TEST_F(FaxPrintingWithoutHistory, TwoFaxesPrintOnceAcrossTwoRefreshes)
{
    const QString first = add(SimFolder::Fax, {{"pages", 2}, {"datetime", "2026-12-01 09:00:00.000001+09"}});
    const QString second = add(SimFolder::Fax, {{"pages", 1}, {"datetime", "2026-12-01 10:00:00.000001+09"}});

    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(queue->pages(), 3);
    EXPECT_TRUE(readOnService(first));
    EXPECT_TRUE(readOnService(second));
    EXPECT_FALSE(unreadInList(first));
    EXPECT_FALSE(unreadInList(second));

    // Output and recorded requests of the first refresh are dropped, so the checks below speak of
    // the second one alone.
    queue->clearOutput();
    ASSERT_TRUE(sim().clearReceived());
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_FALSE(queue->printed());
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/data")).isEmpty());
    EXPECT_TRUE(reads().isEmpty());
}

// One fax is already read and the other is a PDF, so neither qualifies. That no folder remains is
// checked in TearDown.
TEST_F(FaxPrinting, NothingUnreadFetchesNothingAndLeavesNoFolder)
{
    add(SimFolder::Fax, {{"pages", 1}, {"is_read", true}});
    add(SimFolder::Fax, {{"pages", 1}, {"filepath", "/fax/a.pdf"}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    // Having nothing to print counts as success; a missing default printer makes the same call
    // return false.
    EXPECT_TRUE(form->AutoPrint());
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/data")).isEmpty());
    EXPECT_TRUE(reads().isEmpty());
    EXPECT_FALSE(queue->printed());
}

// The standard resolution fax has 1100 lines at 98 per inch, about 11.2 inches and so an A4 page.
// Measured at the fine 196 per inch it would seem about 5.6 inches high, so the size has to come
// from the file's own resolution.
TEST_F(FaxPrinting, PaperSizeIsEachFaxsOwnOrTheChosenOne)
{
    // Two A4-wide faxes, one of them at standard resolution.
    const QString standard =
        add(SimFolder::Fax, {{"attachment", QString::fromLatin1(faxTiff({1728, 1100, 204, 98, 3, 1}).toBase64())},
                             {"datetime", "2026-12-01 10:00:00.000001+09"}});
    const QString a4 = add(SimFolder::Fax, {{"pages", 1}, {"datetime", "2026-12-01 09:00:00.000001+09"}});

    form->xmlData.nFaxPrintSize = 2;
    form->xmlData.pstrFaxPrintSize = QStringLiteral("A3");
    // A size is named in the settings, yet the result is empty: with nFaxPrintSize at 2 the name
    // is ignored and each fax decides.
    EXPECT_EQ(form->GetAutoPrintInfo_Size(), QString());
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(queue->pages(), 2);
    EXPECT_EQ(queue->paper(), A4);

    // Unread again: the next refresh prints them on the chosen paper.
    queue->clearOutput();
    // The first refresh marked both as read, so without this the second would find nothing to
    // print.
    markUnread({standard, a4});
    form->xmlData.nFaxPrintSize = 1;
    form->xmlData.pstrFaxPrintSize = QStringLiteral("B4");
    EXPECT_EQ(form->GetAutoPrintInfo_Size(), QStringLiteral("B4"));
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(queue->paper(), JisB4);
}

// Runs the same fax through two failures, a queue that takes jobs but does not print them and one
// that refuses them. Each round also shows recovery: once the queue works again, an ordinary
// refresh prints the 2 pages and marks the fax.
TEST_F(FaxPrinting, AJobTheQueueStopsOrRefusesLeavesTheFaxesUnreadForTheNextRefresh)
{
    const QString id = add(SimFolder::Fax, {{"pages", 2}});
    for (const bool disable : {true, false}) {
        SCOPED_TRACE(disable ? "disabled queue" : "rejecting queue");
        ASSERT_TRUE(disable ? queue->disable() : queue->reject());
        ASSERT_TRUE(sim().clearReceived());
        ASSERT_TRUE(form->UpdateServerFolderInfo(1));
        // The download has already marked the fax opened on the service, so being unread here
        // means that the mark was taken back.
        EXPECT_FALSE(readOnService(id));
        EXPECT_TRUE(unreadInList(id));
        // The download's own mark, then the print's way back to unopened.
        ASSERT_EQ(reads().size(), 2);
        EXPECT_EQ(KestrelSim::field(reads().last().toObject(), QStringLiteral("unread")), QStringLiteral("1"));
        EXPECT_EQ(KestrelSim::fields(reads().last().toObject(), QStringLiteral("id_list[]")), QStringList{id});
        EXPECT_FALSE(queue->printed());
        EXPECT_TRUE(printFolders().isEmpty());

        ASSERT_TRUE(disable ? queue->enable() : queue->accept());
        ASSERT_TRUE(form->UpdateServerFolderInfo(1));
        EXPECT_EQ(queue->pages(), 2);
        EXPECT_TRUE(readOnService(id));
        EXPECT_FALSE(unreadInList(id));
        // Puts the next round at the same start: no output and an unread fax.
        queue->clearOutput();
        markUnread({id});
    }
    // Nothing the stopped queue held prints later.
    EXPECT_EQ(QProcess::execute(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue->name()}), 0);
}

// Three cases in one refresh: a fax with one bad page of three, a fax with no readable page, and a
// sound one. The expected 3 pages are 2 + 0 + 1.
TEST_F(FaxPrinting, ADamagedPagePrintsTheOthersAndIsNamedOnceAndAnUnreadableFaxIsNotFetchedAgain)
{
    QTemporaryDir dir;
    const QString damagedFile = dir.filePath(QStringLiteral("d.tif"));
    ASSERT_TRUE(TesselaTest::writeFaxTiff(damagedFile, {1728, 2292, 204, 196, 4, 3}));
    // The page index counts from zero, so 1 damages the page that the messages name as page 2.
    ASSERT_TRUE(TesselaTest::damageFaxPage(damagedFile, 1));
    const QString damaged =
        add(SimFolder::Fax, {{"pages", 3},
                             {"attachment", QString::fromLatin1(TesselaTest::readFile(damagedFile).toBase64())},
                             {"datetime", "2026-12-01 09:00:00.000001+09"}});
    // The length is passed explicitly because the data contains zero bytes, at which a plain
    // string would end.
    const QString broken =
        add(SimFolder::Fax, {{"pages", 1},
                             {"attachment", QString::fromLatin1(QByteArray("II*\0\x08\0\0\0", 8).toBase64())},
                             {"datetime", "2026-12-01 10:00:00.000001+09"}});
    const QString good = add(SimFolder::Fax, {{"pages", 1}, {"datetime", "2026-12-01 11:00:00.000001+09"}});

    // The automatic print: every readable page, the others told in the status line and the log, no box.
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(queue->pages(), 3);
    EXPECT_TRUE(boxes.shown().empty());
    const QString status = form->statusBarPanels[0]->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("自動印刷："))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("2 ページ目"))) << status.toStdString();
    EXPECT_TRUE(readOnService(damaged));
    EXPECT_TRUE(readOnService(good));
    // The fax none of whose pages can be read stays unread, and the next refreshes leave it alone.
    EXPECT_FALSE(readOnService(broken));
    EXPECT_TRUE(unreadInList(broken));
    // Counts over all requests since the test began. The record is not cleared between the
    // refreshes, so a count that stays at 1 proves that no later refresh fetched the fax again.
    const auto fetches = [this](const QString& id) {
        int count = 0;
        for (const QJsonValue& request : sim().received(QStringLiteral("/ts/data")))
            count += KestrelSim::field(request.toObject(), QStringLiteral("receive_id")) == id ? 1 : 0;
        return count;
    };
    EXPECT_EQ(fetches(broken), 1);
    queue->clearOutput();
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(fetches(broken), 1);
    EXPECT_FALSE(queue->printed());
    EXPECT_TRUE(unreadInList(broken));

    // The print the user asks for: two sheets, and the page left out named once on screen.
    form->xmlData.nFaxPrintAutomaticOperation = 0;
    // With the automatic print now off, the refresh below just brings the unread fax into the list
    // and leaves the printing to the command.
    markUnread({damaged});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    form->lblMSRecvFax_Click();
    select({rowOf(damaged)});
    form->mnuF_Print_Click();
    EXPECT_EQ(queue->pages(), 2);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("2 ページ目を読み取れませんでした")))
        << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(readOnService(damaged));
}

// The same lack of a printer is handled in two ways: the refresh succeeds without a box, while the
// command shows an error. Both stop before any download, since a download alone would mark the fax
// opened on the service.
TEST_F(FaxPrinting, WithoutADefaultPrinterTheCommandSaysSoAndTheAutomaticPrintIsSilent)
{
    const QString id = add(SimFolder::Fax, {{"pages", 1}});
    // Replaces the fixture's default printer for this test. It ends with the test body, before
    // TearDown resets the fixture's own, so the two are undone in reverse order.
    const ScopedDefaultPrinter none{QString()};
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/data")).isEmpty());
    EXPECT_FALSE(form->AutoPrint());

    form->lblMSRecvFax_Click();
    select({0});
    form->mnuF_Print_Click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("通常使うプリンタを設定して下さい。"));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/data")).isEmpty());
    EXPECT_TRUE(unreadInList(id));
    // The menu has to be usable again after the early exit too, not just after a finished print.
    EXPECT_TRUE(g_bCMenuClickEnabled);
}

// One selection goes through three attempts: refused for its format, held by the queue, and
// printed. The first two must leave the faxes unread, or the count of 3 before the last attempt
// would be lower.
TEST_F(FaxPrinting, TheCommandPrintsTheSelectedServerFaxesAndRefusesPdfFormat)
{
    // Otherwise the refresh below would print all three faxes before the command is tried.
    form->xmlData.nFaxPrintAutomaticOperation = 0;
    const QString a = add(SimFolder::Fax, {{"pages", 1}, {"datetime", "2026-12-01 09:00:00.000001+09"}});
    const QString b = add(SimFolder::Fax, {{"pages", 2}, {"datetime", "2026-12-01 10:00:00.000001+09"}});
    add(SimFolder::Fax, {{"pages", 3}, {"datetime", "2026-12-01 11:00:00.000001+09"}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    form->lblMSRecvFax_Click();
    select({rowOf(a), rowOf(b)});

    form->xmlData.nFaxFormat = 1;
    form->mnuF_Print_Click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("FAX印刷ではPDF形式のものは印刷されません"));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Tessela"));
    EXPECT_FALSE(queue->printed());

    // A queue that holds the job: the user is told why, and nothing is marked.
    form->xmlData.nFaxFormat = 2;
    ASSERT_TRUE(queue->disable());
    form->mnuF_Print_Click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].text.contains(queue->name())) << boxes.shown()[1].text.toStdString();
    EXPECT_EQ(boxes.shown()[1].caption, QStringLiteral("Error"));
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(3)"));
    ASSERT_TRUE(queue->enable());

    form->mnuF_Print_Click();
    // The selected faxes have 1 + 2 pages. The one not selected has 3 as well, so it is the read
    // marks and the remaining count of 1 that tell which faxes were printed.
    EXPECT_EQ(queue->pages(), 3);
    EXPECT_TRUE(readOnService(a));
    EXPECT_TRUE(readOnService(b));
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(1)"));
    EXPECT_TRUE(form->statusBarPanels[0]->text().isEmpty());
    EXPECT_TRUE(g_bCMenuClickEnabled);
}

namespace {

// The local folders of a logged-in window, printing to a queue of their own at the test's scheduler.
class FaxPrintingLocal : public ::testing::Test
{
protected:
    // Sets up the queue and builds the printer component but does not install it; each test does
    // that itself, at the moment it needs.
    void SetUp() override
    {
        const QString why = TesselaTest::cupsUnavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // The job's wait is real time at a real scheduler.
        Platform::Clock::install(nullptr);
        queue.emplace();
        ASSERT_TRUE(queue->made());
        defaultPrinter.emplace(queue->name());
        printer.emplace();
    }
    // Only the installed pointer is cleared here. The members then go in reverse order of
    // declaration: printer, default printer setting, queue, and the window's world last.
    void TearDown() override { Platform::FaxPrintCom::install(nullptr); }

    TesselaTest::LocalWorld w;
    std::optional<TestQueue> queue;
    std::optional<ScopedDefaultPrinter> defaultPrinter;
    std::optional<Platform::CupsFaxPrinter> printer;
};

} // namespace

// The files have 1, 2 and 3 pages and the middle one is deleted after being selected, so 1 + 3
// pages are expected. A missing file is passed over without a box and does not stop the others.
TEST_F(FaxPrintingLocal, SelectedFilesOfALocalFolderPrintEvenWhenOneWasDeletedMeanwhile)
{
    Platform::FaxPrintCom::install(&*printer);
    w.logIn();
    const QStringList names{QStringLiteral("20120315123456_0312345678_N.tif"),
                            QStringLiteral("20120316123456_0312345678_N.tif"),
                            QStringLiteral("20120317123456_0312345678_N.tif")};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(TesselaTest::writeFaxTiff(w.recv() + QLatin1Char('/') + names[i], {1728, 1100, 204, 98, 3, i + 1}));
    w.form->lblRecvFax_Click();
    w.select(names);
    ASSERT_TRUE(QFile::remove(w.recv() + QLatin1Char('/') + names[1]));
    // A click in the list while the job runs does not move the read marks.
    QTimer::singleShot(0, w.form.get(), [this, &names] { w.select({names[0]}); });

    w.form->mnuF_Print_Click();

    EXPECT_TRUE(w.boxes.shown().empty());
    EXPECT_EQ(queue->pages(), 1 + 3);
    // For local files the read mark is part of the name: a read fax loses the "_N" before its
    // extension.
    EXPECT_TRUE(QFile::exists(w.recv() + QStringLiteral("/20120315123456_0312345678.tif")));
    EXPECT_TRUE(QFile::exists(w.recv() + QStringLiteral("/20120317123456_0312345678.tif")));
    EXPECT_EQ(QDir(w.form->GetWorkFolder()).entryList({QStringLiteral("AutoPrint*")}), QStringList());
    EXPECT_TRUE(KestrelApp::g_bCMenuClickEnabled);
}

// PrintFolder draws from the numbers 1 to 999, and here each is taken. Unlike a damaged page, this
// failure of the automatic print does show a box, and the fax stays unread for a later refresh.
TEST_F(FaxPrinting, NoFreePrintFolderNameIsAClearMessageNotAnEndlessSearch)
{
    const QString id = add(SimFolder::Fax, {{"pages", 1}});
    const QString work = form->GetWorkFolder();
    // The work folder may not exist before the first print, and the files below cannot be created
    // without it.
    ASSERT_TRUE(QDir().mkpath(work));
    for (int n = 1; n <= 999; ++n)
        ASSERT_TRUE(QFile(work + QStringLiteral("AutoPrint%1").arg(n)).open(QIODevice::WriteOnly));

    ASSERT_TRUE(form->UpdateServerFolderInfo(1));

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("自動印刷："))) << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(unreadInList(id));
    EXPECT_FALSE(readOnService(id));
    EXPECT_FALSE(queue->printed());
    // TearDown expects no AutoPrint entry of any kind, so the planted files have to go first.
    for (int n = 1; n <= 999; ++n)
        QFile::remove(work + QStringLiteral("AutoPrint%1").arg(n));
}

// The list is rebuilt in the middle of the job, so rows remembered from before it no longer serve;
// the marks have to find their files by name.
TEST_F(FaxPrintingLocal, AFaxArrivingDuringTheJobRefillsTheListAndTheMarksGoToThePrintedFilesStillThere)
{
    w.logIn();
    w.form->xmlData.nLocalRecvFaxForward = 0;
    // The two names a fax file can have, before and after it is read, built from its time stamp.
    const auto unread = [](const QString& stamp) { return stamp + QStringLiteral("_0312345678_N.tif"); };
    const auto read = [](const QString& stamp) { return stamp + QStringLiteral("_0312345678.tif"); };
    const QString kept = QStringLiteral("20120315123456");
    const QString other = QStringLiteral("20120316123456");
    const QString gone = QStringLiteral("20120317123456");
    const QString arrived = QStringLiteral("20120318123456");
    const QString recv = w.recv() + QLatin1Char('/');
    ASSERT_TRUE(TesselaTest::writeFaxTiff(recv + unread(kept), {1728, 1100, 204, 98, 3, 1}));
    ASSERT_TRUE(TesselaTest::writeFaxTiff(recv + unread(other), {1728, 1100, 204, 98, 3, 1}));
    ASSERT_TRUE(TesselaTest::writeFaxTiff(recv + unread(gone), {1728, 1100, 204, 98, 3, 2}));
    w.form->lblRecvFax_Click();
    w.select({unread(kept), unread(gone)});
    // While the job waits for the scheduler: one printed fax is taken away, the adapter receives another and says
    // so, and the list is filled afresh from the folder.
    bool refilled = false;
    // Runs inside the print command's wait. The file is removed after the job has taken its pages,
    // so its 2 pages still print.
    QTimer::singleShot(0, w.form.get(), [&] {
        QFile::remove(recv + unread(gone));
        TesselaTest::writeFaxTiff(recv + unread(arrived), {1728, 1100, 204, 98, 3, 1});
        w.form->WndProc(w.form->lWM_User_KESTREL, 3, 0);
        // Shows that the list was really filled afresh during the job; without that the checks
        // below would prove little.
        refilled = w.row(unread(arrived)) != nullptr;
    });

    Platform::FaxPrintCom::install(&*printer);
    w.form->mnuF_Print_Click();
    Platform::FaxPrintCom::install(nullptr);

    EXPECT_TRUE(refilled);
    EXPECT_TRUE(w.boxes.shown().empty());
    EXPECT_EQ(queue->pages(), 1 + 2);
    // The printed fax still there is read; the one taken away is not made again; the others stay unread.
    QStringList files = QDir(w.recv()).entryList(QDir::Files);
    // The names begin with the time stamp, so sorting gives a fixed order by date to compare with.
    files.sort();
    EXPECT_EQ(files, (QStringList{read(kept), unread(other), unread(arrived)}));
    EXPECT_EQ(w.listedNames(), files);
    // After the refill the selection holds the printed fax under its new name, without the removed
    // file or the new arrival. Column 7 of a row carries the file name.
    QStringList selected;
    for (const QTreeWidgetItem* row : w.form->MailListLV->selectedItems())
        selected << row->text(7);
    EXPECT_EQ(selected, QStringList{read(kept)});
    EXPECT_TRUE(KestrelApp::g_bCMenuClickEnabled);
}
