// The message list while a local folder is current: rows from the files, the adapter's read marks, the file
// rename, rows tall enough for Japanese names.

#include "LocalFoldersTestSupport.h"
#include "WaitFor.h"
#include "dialogs/ClickableLabel.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>

using namespace KestrelApp;
using TesselaTest::answerNameDialog;
using TesselaTest::LocalWorld;
using TesselaTest::writeFile;

namespace {

// The date makeFile gives by default. Where a file name holds no date of its own, the list has to
// show this one, so it must be fixed and not the time of the run.
const QDateTime kChanged(QDate(2021, 6, 7), QTime(8, 9, 10));

// The time is set after the content is written, since writing would move it to the present. The
// path is handed back so that a test can create a file and keep its name in one step.
QString makeFile(const QString& path, qint64 size = 10, const QDateTime& changed = kChanged)
{
    writeFile(path, QByteArray(size, 'x'));
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(changed, QFileDevice::FileModificationTime);
    return path;
}

// Looks at the file name's column only, which is where the list shows a fax as unread.
bool isBold(const QTreeWidgetItem* row)
{
    return row->font(7).bold();
}

// The event goes straight to the list, whichever widget has the focus, and is handled before the
// call returns. If the key opens a modal dialog, the call blocks until it closes, so the dialog's
// answer has to be arranged beforehand.
void pressInList(Form1& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(form.MailListLV, &press);
}

// The columns come partly from the name and partly from the file. A name such as
// MCRV20120315123456_0000000000 supplies date and number, with a number of ten zeros shown as 非通知;
// report.doc and a_b.tif hold neither, so they show the file's own time and no number.
TEST(LocalListTest, TreeFolderRowsAreReadBackFromTheFiles)
{
    LocalWorld w;
    const QString folder = w.account() + QStringLiteral("/Faxes");
    // The four sizes sit at the edges of the units. 1023 stays in bytes and 1024 becomes 1KB;
    // 1023999 / 1024 is just under 1000 and is cut to 999KB, not rounded up; 1024000, exactly 1000
    // times 1024, turns to 1MB.
    makeFile(folder + QStringLiteral("/MCRV20120315123456_0000000000.48213.wav"), 1023);
    makeFile(folder + QStringLiteral("/report.doc"), 1024);
    makeFile(folder + QStringLiteral("/a_b.tif"), 1023999);
    makeFile(folder + QStringLiteral("/MCRF20120316123456_0312345678.1.pdf"), 1024000);
    // The folder is made before the login, so that the tree already has a node for it when the
    // next line looks for one.
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Faxes")));

    ASSERT_EQ(w.form->MailListLV->topLevelItemCount(), 4);
    const struct
    {
        const char* name;
        const char* date;
        const char* tel;
        const char* size;
    } expected[] = {
        {"MCRV20120315123456_0000000000.48213.wav", "2012/03/15 12:34:56", "非通知", "1,023B"},
        {"report.doc", "2021/06/07 08:09:10", "", "1KB"},
        {"a_b.tif", "2021/06/07 08:09:10", "", "999KB"},
        {"MCRF20120316123456_0312345678.1.pdf", "2012/03/16 12:34:56", "0312345678", "1MB"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        // Rows are found by name, so this loop does not depend on the sort order, which is checked
        // separately below.
        const QTreeWidgetItem* row = w.row(QString::fromUtf8(e.name));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(1), folder + QLatin1Char('/') + QString::fromUtf8(e.name));
        EXPECT_EQ(row->text(2), QStringLiteral("0"));
        EXPECT_EQ(row->text(5), QString::fromUtf8(e.date));
        EXPECT_EQ(row->text(6), QString::fromUtf8(e.tel));
        EXPECT_EQ(row->text(8), QString::fromUtf8(e.size));
        EXPECT_FALSE(isBold(row));
    }
    // Only the first five characters are compared, so anything the header carries after the title
    // does not matter.
    EXPECT_EQ(w.form->MailListLV->headerItem()->text(7).left(5), QStringLiteral("ファイル名"));
    // Sorted by date, newest first; the row count is shown.
    EXPECT_EQ(w.form->MailListLV->topLevelItem(3)->text(7), QStringLiteral("MCRV20120315123456_0000000000.48213.wav"));
    EXPECT_TRUE(w.form->statusBarPanels[3]->text().contains(QLatin1Char('4')));
}

// An adapter folder takes files by their extension: TIF in capitals passes, while pdf and tiff
// stay out. The same three files then show that the limit belongs to the folder and not to the
// files.
TEST(LocalListTest, AdapterFoldersListTheirFaxesOnly)
{
    LocalWorld w;
    w.logIn();
    makeFile(w.send() + QStringLiteral("/fax.TIF"));
    makeFile(w.send() + QStringLiteral("/fax.pdf"));
    makeFile(w.send() + QStringLiteral("/fax.tiff"));
    w.form->lblSendFax_Click();
    EXPECT_EQ(w.listedNames(), QStringList{QStringLiteral("fax.TIF")});
    // The same files in a tree folder are all listed.
    QDir().mkpath(w.account() + QStringLiteral("/copy"));
    for (const char* name : {"fax.TIF", "fax.pdf", "fax.tiff"})
        QFile::copy(w.send() + QLatin1Char('/') + QLatin1String(name),
                    w.account() + QStringLiteral("/copy/") + QLatin1String(name));
    // The folder was made after the login, so the tree has to be rebuilt before it has a node to
    // select.
    w.form->ResetFolderTV();
    w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("copy")));
    EXPECT_EQ(w.listedNames().size(), 3);
}

// A large folder shows its first rows at once and the rest in slices between which the window answers; the
// filling ends sorted as the list is sorted at its end, and another folder chosen meanwhile ends it.
TEST(LocalListTest, ALargeFolderFillsInSlicesAndEndsSorted)
{
    LocalWorld w;
    w.logIn();
    constexpr int kFiles = 1500;
    // Each name differs in both date and number: i = 1 gives 20120315120001_0300007919.tif. The
    // largest product, 1499 * 7919 = 11870581, stays below the modulus, so no number comes twice
    // and a lost or doubled row can be told from the counts.
    for (int i = 0; i < kFiles; ++i)
        writeFile(w.recv() + QStringLiteral("/2012031512%1_03%2.tif")
                                 .arg(i % 10000, 4, 10, QLatin1Char('0'))
                                 .arg(i * 7919 % 100000000, 8, 10, QLatin1Char('0')),
                  QByteArray(1 + i % 3000, 'x'));
    // This makes 1501 files in the folder; the counts of 1500 below hold only if this one is left
    // out.
    writeFile(w.recv() + QStringLiteral("/notes.txt"), "not a fax");
    Form1& f = *w.form;
    // Every slice as short as can be: a few dozen rows each.
    f.nLocalFillFirstSliceMs = 0;
    f.nLocalFillNextSliceMs = 0;
    // The form holds a localListFill object while slices are still to come, and null once the
    // filling has ended or been dropped.
    const auto filled = [&f] { return f.localListFill == nullptr; };
    const auto column = [&f](int col) {
        QStringList texts;
        for (int i = 0; i < f.MailListLV->topLevelItemCount(); ++i)
            texts << f.MailListLV->topLevelItem(i)->text(col);
        return texts;
    };

    // The first slice runs inside the click, so there are rows already; the rest need the event
    // loop, which has not run yet, so the list cannot be full.
    f.lblRecvFax_Click();
    EXPECT_GT(f.MailListLV->topLevelItemCount(), 0);
    EXPECT_LT(f.MailListLV->topLevelItemCount(), kFiles);
    // The user sorts by the number while it fills: the end keeps that order.
    f.MailListLV_ColumnClick(6);
    ASSERT_TRUE(TesselaTest::waitFor(filled, 20000));
    EXPECT_EQ(f.MailListLV->topLevelItemCount(), kFiles);
    QStringList numbers = column(6);
    EXPECT_EQ(numbers.size(), kFiles);
    // Comparing as text is enough because the numbers all have ten digits. The direction is taken
    // from the form, so the test holds whichever way the click sorted.
    QStringList sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    if (!f.bSortAscending)
        std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(numbers, sorted);
    QStringList names = column(7);
    // The count alone could hide one file listed twice and another missing; distinct names rule
    // that out.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), kFiles);

    // Choosing a server folder, or the folder again, while it fills ends the filling of the list that is gone.
    f.lblRecvFax_Click();
    // If the filling were already over, choosing another folder would interrupt nothing and the
    // checks below would prove nothing.
    ASSERT_FALSE(filled());
    f.lblMessage_Click();
    ASSERT_TRUE(TesselaTest::waitFor(filled, 20000));
    // Gives a slice still waiting in the event queue its chance to run; if it had survived the
    // change of folder, its rows would show up in the list now.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.MailListLV->topLevelItemCount(), 0);
    // The second click has to drop the first filling. Were both to go on, the list would end with
    // more than 1500 rows.
    f.lblRecvFax_Click();
    f.lblRecvFax_Click();
    ASSERT_TRUE(TesselaTest::waitFor(filled, 20000));
    EXPECT_EQ(f.MailListLV->topLevelItemCount(), kFiles);

    // Emptied under it (a logout empties the list), the filling stops.
    f.lblRecvFax_Click();
    // Clearing the list deletes its rows without telling the filling. It has to notice that by
    // itself, neither touching the deleted rows nor adding new ones.
    f.MailListLV->clear();
    ASSERT_TRUE(TesselaTest::waitFor(filled, 20000));
    EXPECT_EQ(f.MailListLV->topLevelItemCount(), 0);
}

// The read state lives in the file name: _N before the extension means unread. Marking a fax as
// read or unread is therefore a rename on disk, after which the row's path, name and font and the
// count in the folder's label must follow.
TEST(LocalListTest, ReadMarksOfTheAdaptersFaxes)
{
    LocalWorld w;
    w.logIn();
    const QString unread = makeFile(w.recv() + QStringLiteral("/20120315123456_0312345678_N.tif"));
    makeFile(w.recv() + QStringLiteral("/20120316123456_0312345678_N.tif"));
    makeFile(w.recv() + QStringLiteral("/20120317123456_0312345678.tif"));
    w.form->lblRecvFax_Click();
    EXPECT_EQ(w.form->lblRecvFax->text(), QStringLiteral("受信FAX(2)"));
    const QTreeWidgetItem* row = w.row(QStringLiteral("20120315123456_0312345678_N.tif"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(isBold(row));
    EXPECT_FALSE(isBold(w.row(QStringLiteral("20120317123456_0312345678.tif"))));

    w.select({QStringLiteral("20120315123456_0312345678_N.tif")});
    w.form->SetEditMenu();
    // The result sums up the selection: 0 for none, 1 for read, 2 for unread and 3 for a mixture.
    // The edit menu's two read commands depend on it, so SetEditMenu has to run again after a
    // change of state.
    EXPECT_EQ(w.form->IsReadSelectLocalFile(), 2);
    EXPECT_TRUE(w.form->mnuE_Open->isEnabled());
    EXPECT_FALSE(w.form->mnuE_UnOpened->isEnabled());

    w.form->mnuE_Open->trigger();
    const QString read = w.recv() + QStringLiteral("/20120315123456_0312345678.tif");
    EXPECT_FALSE(QFile::exists(unread));
    EXPECT_TRUE(QFile::exists(read));
    // The row pointer was taken before the command, so the row must be updated in place; a list
    // filled anew would have deleted it.
    EXPECT_EQ(row->text(1), read);
    EXPECT_EQ(row->text(7), QStringLiteral("20120315123456_0312345678.tif"));
    EXPECT_FALSE(isBold(row));
    EXPECT_EQ(w.form->lblRecvFax->text(), QStringLiteral("受信FAX(1)"));
    EXPECT_EQ(w.form->IsReadSelectLocalFile(), 1);

    // And back (the menu works out its commands when it opens).
    w.form->SetEditMenu();
    EXPECT_TRUE(w.form->mnuE_UnOpened->isEnabled());
    EXPECT_FALSE(w.form->mnuE_Open->isEnabled());
    w.form->mnuE_UnOpened->trigger();
    EXPECT_TRUE(QFile::exists(unread));
    EXPECT_TRUE(isBold(row));
    EXPECT_EQ(w.form->lblRecvFax->text(), QStringLiteral("受信FAX(2)"));

    // By now the first fax is unread again, so the three rows are two unread and one read.
    w.form->MailListLV->selectAll();
    EXPECT_EQ(w.form->IsReadSelectLocalFile(), 3);
    w.form->MailListLV->clearSelection();
    EXPECT_EQ(w.form->IsReadSelectLocalFile(), 0);

    // Outside the adapter's receive folder nothing carries a read state.
    makeFile(w.account() + QStringLiteral("/20120318123456_0312345678_N.tif"));
    w.form->LocalFolderTV->setCurrentItem(w.root());
    w.select({QStringLiteral("20120318123456_0312345678_N.tif")});
    // The call reports success although it changes nothing: the name ends in _N, but in a tree
    // folder that is just part of the name and must stay.
    EXPECT_TRUE(w.form->SetReadSelectLocalFile(true));
    EXPECT_TRUE(QFile::exists(w.account() + QStringLiteral("/20120318123456_0312345678_N.tif")));
}

TEST(LocalListTest, RenamingAFileWithTheKeyCombination)
{
    LocalWorld w;
    const QString old = makeFile(w.account() + QStringLiteral("/scan.tif"));
    makeFile(w.account() + QStringLiteral("/other.tif"));
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.root());
    w.select({QStringLiteral("scan.tif")});

    // Not offered in the menus, reached by Ctrl+Alt+Shift+R.
    EXPECT_FALSE(w.form->mnuE_FileName->isVisible());
    QString shown;
    // The helper has to be set up before the key is pressed, because the dialog blocks the press.
    // The blanks around the name must be trimmed off, as the check on the renamed path shows, and
    // shown receives the text the dialog opened with.
    answerNameDialog(QStringLiteral(" MCRF20120315123456_0312345678.7.tif "), nullptr, &shown);
    pressInList(*w.form, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown, QStringLiteral("scan.tif"));
    const QString renamed = w.account() + QStringLiteral("/MCRF20120315123456_0312345678.7.tif");
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(renamed));
    // The new name holds a date and a number, which scan.tif did not, so both columns have to be
    // worked out again and not just the name replaced.
    const QTreeWidgetItem* row = w.row(QStringLiteral("MCRF20120315123456_0312345678.7.tif"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), renamed);
    EXPECT_EQ(row->text(5), QStringLiteral("2012/03/15 12:34:56"));
    EXPECT_EQ(row->text(6), QStringLiteral("0312345678"));

    // An existing name is refused and nothing moves.
    w.select({QStringLiteral("other.tif")});
    answerNameDialog(QStringLiteral("MCRF20120315123456_0312345678.7.tif"));
    pressInList(*w.form, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.boxes.last().text, QStringLiteral("入力したファイル名は既に存在します。"));
    EXPECT_TRUE(QFile::exists(w.account() + QStringLiteral("/other.tif")));

    // Two rows selected: no dialog.
    w.form->MailListLV->selectAll();
    // Starts as true, so the check below passes only if the helper really ran and reported that no
    // dialog came up.
    bool opened = true;
    answerNameDialog(QStringLiteral("x.tif"), &opened);
    pressInList(*w.form, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

// While the rename dialog is open, its event loop lets other work refill the list. The row
// selected at the start is deleted by then, so ShowFileReNameDlg must look the row up again after
// the dialog and not use a pointer kept from before.
TEST(LocalListTest, TheRenamedFilesRowIsFoundAgainWhenTheListWasFilledAnewMeanwhile)
{
    LocalWorld w;
    const QString old = makeFile(w.account() + QStringLiteral("/scan.tif"));
    makeFile(w.account() + QStringLiteral("/other.tif"));
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.root());
    w.select({QStringLiteral("scan.tif")});
    // A timer is needed because ShowFileReNameDlg does not return until the dialog closes; this
    // fires inside the dialog's own event loop, refills the list first and only then confirms the
    // new name.
    QTimer::singleShot(0, [&w] {
        auto* dialog = qobject_cast<NameDialogBase*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        w.form->SetLocalMailLV(w.account());
        dialog->txtName->setText(QStringLiteral("new.tif"));
        dialog->btnOK->click();
    });

    EXPECT_TRUE(w.form->ShowFileReNameDlg());

    EXPECT_FALSE(QFile::exists(old));
    const QTreeWidgetItem* row = w.row(QStringLiteral("new.tif"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), w.account() + QStringLiteral("/new.tif"));
    // Exactly two rows: the old name has not stayed behind and the new one was not added beside
    // it.
    EXPECT_EQ(w.listedNames(), (QStringList{QStringLiteral("new.tif"), QStringLiteral("other.tif")}));
}

TEST(LocalListTest, AFileGoneBeforeTheRenameLeavesTheRow)
{
    LocalWorld w;
    const QString old = makeFile(w.account() + QStringLiteral("/scan.tif"));
    w.logIn();
    w.form->LocalFolderTV->setCurrentItem(w.root());
    w.select({QStringLiteral("scan.tif")});
    // Removed after the row was selected, so the list still shows a file that the rename can no
    // longer find.
    QFile::remove(old);
    answerNameDialog(QStringLiteral("new.tif"));
    // A failed rename returns false, leaves the row under its old name and writes a log entry that
    // names the method.
    EXPECT_FALSE(w.form->ShowFileReNameDlg());
    EXPECT_NE(w.row(QStringLiteral("scan.tif")), nullptr);
    EXPECT_TRUE(w.log().contains(QStringLiteral("Form1::ShowFileReNameDlg")));
}

} // namespace

// Japanese names are drawn in a fallback font taller than the list's own: a row sized from a Latin row's font
// cut them at the bottom.
TEST(LocalListTest, RowsHoldAJapaneseFileNameWholeAtEveryFontSize)
{
    // The font belongs to the whole application, so it is kept here and put back after the last
    // size; otherwise later tests would run with 14 points.
    const QFont saved = QApplication::font();
    for (const int points : {9, 11, 14}) {
        SCOPED_TRACE(points);
        QFont font = saved;
        font.setPointSize(points);
        QApplication::setFont(font);
        {
            // Built anew for each size and after setFont, so that the form and its list are
            // created with the font under test.
            LocalWorld w;
            const QString folder = w.account() + QStringLiteral("/Faxes");
            const QString japanese = QStringLiteral("見積書（株式会社）様_確認済み.pdf");
            // The newest first: the Latin row comes on top.
            makeFile(folder + QStringLiteral("/report.doc"), 10, kChanged.addDays(1));
            // One day older than the Latin file, so it sorts below it.
            makeFile(folder + QLatin1Char('/') + japanese);
            w.logIn();
            w.form->LocalFolderTV->setCurrentItem(w.node(QStringLiteral("Faxes")));
            ASSERT_EQ(w.form->MailListLV->topLevelItemCount(), 2);
            // The order matters for the test: a row height taken from the first row would be that
            // of Latin text, too small for the name beneath.
            EXPECT_EQ(w.form->MailListLV->topLevelItem(0)->text(7), QStringLiteral("report.doc"));

            QTreeWidgetItem* row = w.row(japanese);
            ASSERT_NE(row, nullptr);
            // The height the name's line takes in the row's font, its fallback glyphs included.
            QTextLayout layout(japanese, row->font(7));
            // A line can only be created between beginLayout and endLayout. The layout picks the
            // fallback font for characters the row's font lacks, so the line's height covers them,
            // while QFontMetrics::height tells of the row's font alone.
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            // Rounded up, since a row is whole pixels high and a lost fraction would cut the
            // glyphs.
            const int needed = qCeil(line.height());
            // A precondition: if the fallback font is no taller, a row sized for Latin text would
            // pass too, so the test fails with this message and does not pass without having
            // proved anything.
            EXPECT_GT(needed, QFontMetrics(row->font(7)).height()) << "no taller fallback font on this machine";
            EXPECT_GE(w.form->MailListLV->visualItemRect(row).height(), needed);

            // On an X server, with TESSELA_SCREENSHOT_DIR set: the screen, to look at the names.
            const QString pictures = qEnvironmentVariable("TESSELA_SCREENSHOT_DIR");
            if (!pictures.isEmpty() && QGuiApplication::platformName() == QStringLiteral("xcb")) {
                w.form->raise();
                w.form->activateWindow();
                // The picture is of the whole screen, so the window has to be in front before it
                // is taken.
                EXPECT_TRUE(TesselaTest::waitFor([&] { return w.form->isActiveWindow(); }, 5000, 25));
                // repaint draws at once, where update would only queue the drawing for later.
                w.form->MailListLV->viewport()->repaint();
                // execute waits for the program to end, so the window is still there while the
                // picture is taken. Its result is not checked.
                QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"),
                                   pictures + QStringLiteral("/local-japanese-names-%1pt.png").arg(points)});
            }
        }
    }
    QApplication::setFont(saved);
}
