// Opening faxes from the server and the local folders: in the program's own viewer while "FAXを内蔵ビューアで開く"
// is on (the default), with the desktop's program when it is off; voice messages always with the desktop's program,
// PDF faxes too when the PDF library cannot be loaded.
#include "DesktopOpenerStandIn.h"
#include "LocalFoldersTestSupport.h"
#include "server_window_fixture.h"

#include "dialogs/SetOptionFrm.h"
#include "foundation/RegCls.h"
#include "foundation/XmlCls.h"
#include "platform/Cp932.h"
#include "server_folders/FaxViewerChoice.h"
#include "service/stDataList.h"
#include "support/FaxTiffFiles.h"
#include "viewer/FaxDocument.h"
#include "viewer/FaxPdfReader.h"
#include "viewer/FaxPdfWriter.h"
#include "viewer/FaxViewerWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace KestrelApp;
using namespace ServerTest;
using TesselaTest::SimFolder;

namespace {

// Collects the viewers that are on the screen now. A closed viewer that still waits for its
// deletion is a top-level widget too, so the visibility test keeps it out. The order is whatever
// Qt's list of top-level widgets gives: a test that expects several viewers has to sort what it
// compares.
QList<Viewer::FaxViewerWindow*> openViewers()
{
    QList<Viewer::FaxViewerWindow*> viewers;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* viewer = qobject_cast<Viewer::FaxViewerWindow*>(widget); viewer && viewer->isVisible())
            viewers.append(viewer);
    }
    return viewers;
}

// Closes every visible viewer and destroys it at once. It works on the list that openViewers()
// returned, so closing a window doesn't disturb the loop.
void closeViewers()
{
    for (Viewer::FaxViewerWindow* viewer : openViewers())
        viewer->close();
    // Closing only posts the deletion, and no event loop runs between the steps of a test to carry
    // it out. Sending the deferred deletes here frees the windows and their documents before the
    // next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Stores the choice through a registry object of its own. An open form follows it at its next
// opening: the tests switch it between two openings of the same form.
void setChoice(bool on)
{
    RegCls registry;
    FaxViewerChoice::SetEnabled(registry, on);
}

// A logged-in server window with the desktop's program replaced by a recorder, so each test can
// tell which of the two ways a fax took.
class ViewerOpenServer : public LoggedInServerWindow
{
protected:
    void TearDown() override
    {
        // The viewers have no parent window, so they don't go away with the form. They are closed
        // first, while what the base class takes down is still there.
        closeViewers();
        LoggedInServerWindow::TearDown();
    }
    // The folder refreshed and shown, and its first row opened as a double click opens it.
    void openFirstRow(void (Form1::*showFolder)())
    {
        // A failed assertion leaves only this helper, not the test that called it; the test goes
        // on and its own checks on viewers and paths then fail.
        ASSERT_TRUE(form->UpdateServerFolderInfo(1));
        (form.get()->*showFolder)();
        select({0});
        form->MailListLV_DoubleClick();
    }
    // Paths handed to the desktop's program, in order. The list grows through the whole test, so a
    // later check counts the earlier openings as well.
    TesselaTest::OpenedFiles opened;
};

} // namespace

TEST_F(ViewerOpenServer, ReceivedFaxOpensInTheViewerOrWithTheDesktopsProgramByTheChoice)
{
    const QString id =
        add(SimFolder::Fax,
            {{"pages", 3}, {"number", "0311112222"}, {"displayname", "山田商店"}, {"datetime", "2026-12-01 09:58:12"}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    form->lblMSRecvFax_Click();
    // The order matters: the "on" round runs before anything is stored and so tests the default.
    // Only the second round writes a choice.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        if (!on)
            setChoice(false);
        // The row is looked up by the record's id in each round, so the test doesn't depend on
        // where the list places it.
        select({rowOf(id)});
        form->MailListLV_DoubleClick();
        const QList<Viewer::FaxViewerWindow*> viewers = openViewers();
        if (on) {
            // Nothing set yet: the viewer is the default.
            EXPECT_TRUE(opened.paths().isEmpty());
            ASSERT_EQ(viewers.size(), 1);
            const QString path = viewers[0]->document().path();
            // Named by its sender and its time, not by the downloaded file's name.
            EXPECT_EQ(viewers[0]->windowTitle(),
                      QStringLiteral("山田商店（0311112222）からのFAX（2026/12/01 09:58:12） - FAXビューア"));
            EXPECT_EQ(viewers[0]->document().pageCount(), 3);
            EXPECT_EQ(viewers[0]->parentWidget(), nullptr);
            // The downloaded fax lies directly in the form's work folder. absolutePath() ends
            // without a slash and GetWorkFolder() with one, hence the slash added here.
            EXPECT_EQ(QFileInfo(path).absolutePath() + QLatin1Char('/'), form->GetWorkFolder());
            // Read, as with the desktop's program.
            EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX"));
            // Closed within the round, since the "off" round expects no viewer at all.
            closeViewers();
        } else {
            EXPECT_TRUE(viewers.isEmpty());
            // Exactly one path over both rounds also shows that the viewer's round handed nothing
            // to the desktop.
            ASSERT_EQ(opened.paths().size(), 1);
            EXPECT_TRUE(opened.paths()[0].endsWith(QStringLiteral(".tif")));
        }
    }
}

TEST_F(ViewerOpenServer, PdfFaxOpensInTheViewerAtItsTrueSize)
{
    // With this format the fax arrives as a PDF, which the check of the path's ending confirms.
    form->xmlData.nFaxFormat = 1;
    add(SimFolder::Fax, {{"pages", 2}});
    openFirstRow(&Form1::lblMSRecvFax_Click);
    EXPECT_TRUE(opened.paths().isEmpty());
    const QList<Viewer::FaxViewerWindow*> viewers = openViewers();
    ASSERT_EQ(viewers.size(), 1);
    Viewer::FaxDocument& document = viewers[0]->document();
    EXPECT_TRUE(document.path().endsWith(QStringLiteral(".pdf")));
    ASSERT_EQ(document.pageCount(), 2);
    // A page of 595 by 842 points at 72 points to the inch is about 8.26 by 11.69 inches. The
    // tolerance of 0.01 inch is less than one point.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(document.page(i), nullptr);
        // The service's A4 pages.
        EXPECT_NEAR(document.shownInches(i).width(), 595 / 72.0, 0.01);
        EXPECT_NEAR(document.shownInches(i).height(), 842 / 72.0, 0.01);
    }
    EXPECT_TRUE(viewers[0]->problemLine()->isHidden());
}

TEST_F(ViewerOpenServer, VoiceMessagesAndPdfFaxesWithoutThePdfLibraryStayWithTheDesktopsProgram)
{
    // A name that no library has makes loading fail, as on a machine without the PDF library.
    Viewer::FaxPdfReader::useLibrary("tessela_viewer_pdf_missing");
    add(SimFolder::Msg, {{"seconds", 5}});
    openFirstRow(&Form1::lblMessage_Click);
    EXPECT_TRUE(openViewers().isEmpty());
    // The voice message is the first path recorded; the PDF fax below becomes the second, so its
    // check expects two and looks at index 1.
    ASSERT_EQ(opened.paths().size(), 1);
    EXPECT_TRUE(opened.paths()[0].endsWith(QStringLiteral(".wav")));

    // The PDF library cannot be loaded: a PDF fax goes to the desktop's program though the choice is on.
    form->xmlData.nFaxFormat = 1;
    add(SimFolder::Fax, {{"pages", 2}});
    openFirstRow(&Form1::lblMSRecvFax_Click);
    EXPECT_TRUE(openViewers().isEmpty());
    ASSERT_EQ(opened.paths().size(), 2);
    EXPECT_TRUE(opened.paths()[1].endsWith(QStringLiteral(".pdf")));
}

// Makes its own PDF from a two-page TIFF, opens it under both choices, then tries a file that is a
// PDF by its first line only.
TEST(ViewerOpenLocal, LocalPdfFaxOpensInTheViewerWithTheChoiceOn)
{
    TesselaTest::OpenedFiles opened;
    TesselaTest::LocalWorld w;
    w.logIn();
    const QString folder = w.account() + QStringLiteral("/Faxes");
    QDir().mkpath(folder);
    const QString tif = folder + QStringLiteral("/fine.tif");
    ASSERT_TRUE(TesselaTest::writeFaxTiff(tif, {1728, 2292, 204, 196, 4, 2}));
    Viewer::FaxDocument source(tif);
    Viewer::FaxPdfWriter writer;
    // The writer asks for each of the two pages by index, and the callback takes it from the TIFF
    // document, which therefore has to outlive this call.
    ASSERT_TRUE(writer.write(folder + QStringLiteral("/fine.pdf"), 2, [&](int i) { return source.turnedPage(i); }));
    // With the TIFF gone, the PDF is the only fax left in the folder.
    ASSERT_TRUE(QFile::remove(tif));
    // The folder and its file were made after the login, so the tree is built anew before its node
    // is looked up and selected.
    w.form->ResetFolderTV();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Faxes")));
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        setChoice(on);
        w.select({QStringLiteral("fine.pdf")});
        EXPECT_TRUE(w.form->OpenSelectLocalFile());
        const QList<Viewer::FaxViewerWindow*> viewers = openViewers();
        if (on) {
            ASSERT_EQ(viewers.size(), 1);
            EXPECT_EQ(viewers[0]->windowTitle(), QStringLiteral("fine.pdf - FAXビューア"));
            ASSERT_EQ(viewers[0]->document().pageCount(), 2);
            ASSERT_NE(viewers[0]->document().page(1), nullptr);
            // The height survives the way through the PDF: 2292 lines at 196 to the inch are about
            // 11.69 inches.
            EXPECT_NEAR(viewers[0]->document().shownInches(1).height(), 2292 / 196.0, 0.01);
            EXPECT_TRUE(opened.paths().isEmpty());
            closeViewers();
        } else {
            EXPECT_TRUE(viewers.isEmpty());
            // Comparing the whole list, not just its last entry, also rules out a path from the
            // "on" round.
            EXPECT_EQ(opened.paths(), QStringList{folder + QStringLiteral("/fine.pdf")});
        }
    }

    // A damaged one opens a viewer that says what is wrong.
    setChoice(true);
    // A proper first line followed by 300 bytes of filler: the file looks like a PDF by name and
    // start but has no pages or structure to read.
    ASSERT_TRUE(TesselaTest::writeFile(folder + QStringLiteral("/damaged.pdf"), "%PDF-1.4\n" + QByteArray(300, 'x')));
    w.form->ResetFolderTV();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Faxes")));
    w.select({QStringLiteral("damaged.pdf")});
    // Opening counts as done even here, because a viewer did open; the trouble is told inside its
    // window.
    EXPECT_TRUE(w.form->OpenSelectLocalFile());
    const QList<Viewer::FaxViewerWindow*> viewers = openViewers();
    ASSERT_EQ(viewers.size(), 1);
    EXPECT_FALSE(viewers[0]->document().isFax());
    QStringList texts;
    // A hidden label adds an empty text, so the message has to be in sight to be found, not merely
    // present.
    for (const QLabel* label : viewers[0]->findChildren<QLabel*>())
        texts.append(label->isVisible() ? label->text() : QString());
    EXPECT_TRUE(texts.contains(QStringLiteral("FAXのPDFを読めません：damaged.pdf（PDFとして開けません）")))
        << texts.join('|').toStdString();
    closeViewers();
}

TEST(ViewerOpenLocal, LocalFaxOpensInTheViewerAndSeveralStayOpenAtOnce)
{
    TesselaTest::OpenedFiles opened;
    TesselaTest::LocalWorld w;
    w.logIn();
    const QString folder = w.account() + QStringLiteral("/Faxes");
    QDir().mkpath(folder);
    ASSERT_TRUE(TesselaTest::writeFaxTiff(folder + QStringLiteral("/a.tif"), {1728, 1146, 204, 98, 4, 2}));
    ASSERT_TRUE(TesselaTest::writeFaxTiff(folder + QStringLiteral("/b.tif"), {1728, 2292, 204, 196, 4, 1}));
    w.form->ResetFolderTV();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Faxes")));
    for (const char* name : {"a.tif", "b.tif"}) {
        w.select({QLatin1String(name)});
        EXPECT_TRUE(w.form->OpenSelectLocalFile());
    }
    QList<Viewer::FaxViewerWindow*> viewers = openViewers();
    ASSERT_EQ(viewers.size(), 2);
    EXPECT_TRUE(opened.paths().isEmpty());
    // Sorted, because the order in which the two windows are listed isn't fixed.
    QStringList titles{viewers[0]->windowTitle(), viewers[1]->windowTitle()};
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("a.tif - FAXビューア"), QStringLiteral("b.tif - FAXビューア")}));

    // A closed viewer is gone with its pages; the other stays.
    QPointer<Viewer::FaxViewerWindow> first = viewers[0];
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(openViewers().size(), 1);
    closeViewers();

    setChoice(false);
    w.select({QStringLiteral("a.tif")});
    EXPECT_TRUE(w.form->OpenSelectLocalFile());
    EXPECT_TRUE(openViewers().isEmpty());
    EXPECT_EQ(opened.paths(), QStringList{folder + QStringLiteral("/a.tif")});
}

// The title comes from the file's name alone where that holds a time and a number:
// 20261201095812_0311112222 gives 2026/12/01 09:58:12 and the number. Ten zeros read as a withheld
// number, and the MLSF name gives "to" instead of "from". A name such as scan_20261201, with a
// date but no full time and number, is shown as it stands.
TEST(ViewerOpenLocal, AReceivedFaxIsTitledByItsSenderAndTimeAFileFromOutsideByItsName)
{
    TesselaTest::OpenedFiles opened;
    TesselaTest::LocalWorld w;
    w.logIn();
    const QString folder = w.account() + QStringLiteral("/Faxes");
    QDir().mkpath(folder);
    const struct
    {
        const char* name;
        const char* title;
    } cases[] = {
        {"MCRF20261201095812_0311112222.1001.tif", "0311112222からのFAX（2026/12/01 09:58:12） - FAXビューア"},
        {"20261202101500_0000000000.tif", "非通知のFAX（2026/12/02 10:15:00） - FAXビューア"},
        {"MLSF20261203080000_0455556666.tif", "0455556666へのFAX（2026/12/03 08:00:00） - FAXビューア"},
        {"scan_20261201.tif", "scan_20261201.tif - FAXビューア"},
        {"fax.tif", "fax.tif - FAXビューア"},
    };
    // All files are written before the tree is rebuilt, so one rebuild serves every case.
    for (const auto& c : cases)
        ASSERT_TRUE(
            TesselaTest::writeFaxTiff(folder + QLatin1Char('/') + QLatin1String(c.name), {1728, 1146, 204, 98, 4, 1}));
    w.form->ResetFolderTV();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Faxes")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.select({QLatin1String(c.name)});
        EXPECT_TRUE(w.form->OpenSelectLocalFile());
        const QList<Viewer::FaxViewerWindow*> viewers = openViewers();
        ASSERT_EQ(viewers.size(), 1);
        EXPECT_EQ(viewers[0]->windowTitle(), QString::fromUtf8(c.title));
        // Each case expects exactly one viewer, so the last one has to be gone before the next
        // opens.
        closeViewers();
    }

    // A fax the adapter received, opened (and so marked read) from its folder.
    ASSERT_TRUE(TesselaTest::writeFaxTiff(w.recv() + QStringLiteral("/20261204120000_0312345678_N.tif"),
                                          {1728, 1146, 204, 98, 4, 1}));
    w.form->lblRecvFax_Click();
    w.select({QStringLiteral("20261204120000_0312345678_N.tif")});
    EXPECT_TRUE(w.form->OpenSelectLocalFile());
    const QList<Viewer::FaxViewerWindow*> viewers = openViewers();
    ASSERT_EQ(viewers.size(), 1);
    EXPECT_EQ(viewers[0]->windowTitle(), QStringLiteral("0312345678からのFAX（2026/12/04 12:00:00） - FAXビューア"));
    // Opening takes the "_N" off the file's name, and the viewer holds the new path, not the one
    // that was selected in the list.
    EXPECT_TRUE(viewers[0]->document().path().endsWith(QStringLiteral("/20261204120000_0312345678.tif")));
    closeViewers();
    EXPECT_TRUE(opened.paths().isEmpty());
}

// Tests the title without a window, so the viewer's own suffix is missing here. A name equal to
// the number is shown once, a name wins over "anonymous", and the fraction and zone after the
// seconds are dropped. A missing time leaves out the brackets.
TEST(ViewerTitle, AServiceFaxIsNamedByWhatItsRecordKnows)
{
    const struct
    {
        const char* name;
        const char* number;
        const char* date;
        const char* title;
    } cases[] = {
        {"山田商店", "0311112222", "2026-12-01 09:58:12.345678+09",
         "山田商店（0311112222）からのFAX（2026/12/01 09:58:12）"},
        {"", "0311112222", "2026-12-01 09:58:12", "0311112222からのFAX（2026/12/01 09:58:12）"},
        {"0311112222", "0311112222", "2026-12-01 09:58:12", "0311112222からのFAX（2026/12/01 09:58:12）"},
        {"", "anonymous", "2026-12-01 09:58:12", "非通知のFAX（2026/12/01 09:58:12）"},
        {"山田商店", "anonymous", "2026-12-01 09:58:12", "山田商店からのFAX（2026/12/01 09:58:12）"},
        {"", "", "2026-12-01 09:58:12", "受信FAX（2026/12/01 09:58:12）"},
        {"山田商店", "", "", "山田商店からのFAX"},
        // Nothing to name it by: the file's name stays the title.
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        stDataList record;
        // The record keeps its display name in CP932, so the Japanese text is converted first;
        // number and date are plain ASCII and go in unchanged.
        setFieldText(record.szDisplayName, Platform::toCp932(QString::fromUtf8(c.name)));
        setFieldText(record.szTelNumber, QByteArray(c.number));
        setFieldText(record.szDateTime, QByteArray(c.date));
        EXPECT_EQ(FaxViewerChoice::ReceivedTitle(record), QString::fromUtf8(c.title));
    }
}

TEST(ViewerOpenOption, TheCheckBoxOnOther2IsKeptInTheRegistryStoreNotInTheSettingsFile)
{
    TesselaTest::ScopedTestEnv env;
    TesselaTest::ScriptedMessageBox boxes;
    XmlCls settings;
    const QString folder = env.root() + QStringLiteral("/data");
    QDir().mkpath(folder);
    settings.SetXmlFileName(env.root() + QStringLiteral("/0312345678.xml"));
    settings.pstrFaxSendDataFolderName = folder;
    settings.pstrFaxSendSendWorkFolderName = folder;
    settings.pstrFaxSendRecvWorkFolderName = folder;
    settings.pstrAutoDownloadFolderName = env.root() + QStringLiteral("/AutoDownload");
    RegCls registry;
    // Unchecked comes first because the default is on: each round then finds the opposite of what
    // it sets, and a choice that wasn't kept would show.
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        // A new dialog in each round, so the box's state can only come from what was stored and
        // not from the previous widget.
        SetOptionFrm dialog;
        dialog.pstrTelNumber = QStringLiteral("0312345678");
        bool shownChecked = false;
        // The driver has to exist before ShowSetOptionFrm() is called, which hands it the open
        // dialog. It plays the user: it notes the box as shown, changes it and presses OK.
        const SetOptionFrm::ScopedDriver driver([&](SetOptionFrm& open) {
            open.show();
            QApplication::processEvents();
            // On failure this leaves only the driver's function, before the box is used through a
            // null pointer.
            ASSERT_NE(open.FaxViewerChk, nullptr);
            EXPECT_EQ(open.FaxViewerChk->text(), QStringLiteral("FAXを内蔵ビューアで開く"));
            EXPECT_TRUE(open.tabOther2->isAncestorOf(open.FaxViewerChk));
            // Read before the next line changes it; the check after the dialog compares this first
            // state.
            shownChecked = open.FaxViewerChk->isChecked();
            open.FaxViewerChk->setChecked(checked);
            open.btnOK->click();
        });
        ASSERT_TRUE(dialog.ShowSetOptionFrm(settings, registry, true));
        // On by default, then as the last OK left it.
        EXPECT_EQ(shownChecked, !checked);
        EXPECT_EQ(FaxViewerChoice::Enabled(), checked);
        // The raw text in the store is checked besides Enabled(), which pins the stored form to
        // "1" and "0".
        QString stored;
        ASSERT_TRUE(RegCls::ReadQueryValue(QLatin1String(FaxViewerChoice::RegValueName), stored));
        EXPECT_EQ(stored, checked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Read after both rounds have ended with OK, so neither state of the box may have left a trace
    // in the settings file.
    const QByteArray file = TesselaTest::readFile(settings.GetXmlFileName());
    EXPECT_FALSE(file.contains("FaxViewer")) << file.toStdString();
}
