// The folder-name and file-name dialogs: what their OK button accepts and what it refuses.

#include "local_folders/FileReNameFrm.h"
#include "local_folders/MakeFolderFrm.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;
using TesselaTest::ScriptedMessageBox;
using TesselaTest::writeFile;

namespace {

// Compared character for character with what the dialogs show. The folder texts use half-width
// katakana, so they must not be normalised to the full-width form of the file texts.
const QString kFolderChars = QStringLiteral("ﾌｫﾙﾀﾞ名には次の文字は使えません。\n\\ / : * ? \" < > |");
const QString kFolderPeriod = QStringLiteral("ﾌｫﾙﾀﾞ名の先頭に\".\"(ﾋﾟﾘｵﾄﾞ)は使えません。");
const QString kFolderEmpty = QStringLiteral("ﾌｫﾙﾀﾞ名を入力して下さい。");
const QString kFolderExists = QStringLiteral("入力したﾌｫﾙﾀﾞ名は既に存在します。");
// File names are stricter than folder names: the comma and the semicolon are refused as well.
const QString kFileChars = QStringLiteral("ファイル名には次の文字は使えません。\n\\ / : , ; * ? \" < > |");
const QString kFileBad = QStringLiteral("ファイル名が正しくありません。");
const QString kFileEmpty = QStringLiteral("新しいファイル名を入力して下さい。");
const QString kFileExists = QStringLiteral("入力したファイル名は既に存在します。");

// Refused means that a box appeared and the dialog stayed open. The other two mean that it closed
// without a box, told apart by the dialog's result.
enum class Outcome { Accepted, Cancelled, Refused };

// Types the text into the open dialog, presses OK and reports what became of it.
template <typename Dialog>
Outcome pressOk(Dialog& dialog, ScriptedMessageBox& boxes, const QString& typed, QString* refusal = nullptr)
{
    // Any box found after the click is taken as a refusal of this press, so those of earlier
    // presses have to go first.
    boxes.clear();
    // -1 is neither Accepted (1) nor Rejected (0), so a result left over from an earlier press
    // cannot pass for this one's.
    dialog.setResult(-1);
    // Shown without exec(), so control returns here. click() runs the OK handler before it
    // returns, and the outcome can be read at once.
    dialog.show();
    dialog.txtName->setText(typed);
    dialog.btnOK->click();
    if (!boxes.shown().empty()) {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(boxes.last().caption, QStringLiteral("Tessela"));
        EXPECT_EQ(boxes.last().icon, Platform::MsgIcon::Error);
        if (refusal)
            *refusal = boxes.last().text;
        // A refused dialog is still open; it is hidden so that the next press starts from a closed
        // one.
        dialog.hide();
        return Outcome::Refused;
    }
    EXPECT_FALSE(dialog.isVisible());
    return dialog.result() == QDialog::Accepted ? Outcome::Accepted : Outcome::Cancelled;
}

TEST(MakeFolderFrmTest, Refusals)
{
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    QDir(env.root()).mkdir(QStringLiteral("受信"));
    MakeFolderFrm dialog;
    dialog.pstrRootFolder = env.root();
    // Some rows fix how the rules combine. Three blanks count as empty, " 受信 " is trimmed before
    // the existence check finds the folder made above, and ".." already falls to the rule about a
    // leading period.
    const struct
    {
        const char* typed;
        const QString* refusal;
    } refused[] = {
        {"", &kFolderEmpty},        {"   ", &kFolderEmpty}, {".abc", &kFolderPeriod}, {"a/b", &kFolderChars},
        {"a\\b", &kFolderChars},    {"a:b", &kFolderChars}, {"a|b", &kFolderChars},   {"a\"b", &kFolderChars},
        {" 受信 ", &kFolderExists}, {"..", &kFolderPeriod},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        QString text;
        EXPECT_EQ(pressOk(dialog, boxes, QString::fromUtf8(c.typed), &text), Outcome::Refused);
        EXPECT_EQ(text, *c.refusal);
        // A refusal must not leave the rejected name behind for the caller.
        EXPECT_TRUE(dialog.pstrFolderName.isEmpty());
    }
}

TEST(MakeFolderFrmTest, AcceptsTrimmedNamesAndAPeriodAfterABlank)
{
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    MakeFolderFrm dialog;
    dialog.pstrRootFolder = env.root();
    // The surrounding blanks are cut off. No folder of this name exists in this test's root, so
    // nothing stands in the way.
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral("  受信  ")), Outcome::Accepted);
    EXPECT_EQ(dialog.pstrFolderName, QStringLiteral("受信"));
    // The period rule looks at the text as typed.
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral(" .abc")), Outcome::Accepted);
    // ".abc" typed directly is refused, but with a blank in front it passes and is trimmed
    // afterwards, so a result can begin with a period.
    EXPECT_EQ(dialog.pstrFolderName, QStringLiteral(".abc"));
}

TEST(MakeFolderFrmTest, TheSameNameInAnyCaseClosesAsCancelled)
{
    ScriptedMessageBox boxes;
    MakeFolderFrm dialog;
    dialog.pstrOrgFolderName = QStringLiteral("Fax");
    // "fax" against the original "Fax" counts as no change, so OK closes the dialog without a box
    // and without a result.
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral("fax")), Outcome::Cancelled);
    EXPECT_TRUE(dialog.pstrFolderName.isEmpty());
    // Without a parent folder (a rename) there is no existence check.
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral("Faxes")), Outcome::Accepted);
    EXPECT_EQ(dialog.pstrFolderName, QStringLiteral("Faxes"));
}

TEST(MakeFolderFrmTest, ShowRunsModallyAndCancelEmptiesTheResult)
{
    ScriptedMessageBox boxes;
    MakeFolderFrm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("フォルダ設定"));
    EXPECT_EQ(dialog.lblPrompt->text(), QStringLiteral("フォルダ名を入力して下さい"));
    // ShowMakeFolderFrm blocks until the dialog closes. The input is therefore queued beforehand
    // and runs inside the dialog's own event loop, once the dialog has been given its starting
    // name.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.txtName->text(), QStringLiteral("old"));
        dialog.txtName->setText(QStringLiteral("new"));
        dialog.btnOK->click();
    });
    EXPECT_TRUE(dialog.ShowMakeFolderFrm(QStringLiteral("old")));
    EXPECT_EQ(dialog.pstrFolderName, QStringLiteral("new"));

    QTimer::singleShot(0, &dialog, [&] {
        dialog.txtName->setText(QStringLiteral("other"));
        dialog.btnCancel->click();
    });
    // The same dialog still holds "new" from the first round, so an empty result shows that
    // cancelling clears it.
    EXPECT_FALSE(dialog.ShowMakeFolderFrm(QString()));
    EXPECT_TRUE(dialog.pstrFolderName.isEmpty());
}

TEST(FileReNameFrmTest, Refusals)
{
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    writeFile(env.root() + QStringLiteral("/a.tif"), "a");
    writeFile(env.root() + QStringLiteral("/b.tif"), "b");
    FileReNameFrm dialog;
    // The new name is looked for in this file's folder, which is how b.tif comes to be in the way.
    dialog.pstrOrgFilePath = env.root() + QStringLiteral("/a.tif");
    dialog.pstrOrgFileName = QStringLiteral("a.tif");
    // ".tif" has nothing before its period and "abc." nothing after it; both are bad names. "
    // b.tif " is trimmed first and then meets the existing b.tif.
    const struct
    {
        const char* typed;
        const QString* refusal;
    } refused[] = {
        {"", &kFileEmpty},       {" ", &kFileEmpty},        {".tif", &kFileBad},  {"abc.", &kFileBad},
        {"a:b", &kFileChars},    {"a,b.tif", &kFileChars},  {"a;b", &kFileChars}, {"x/y.tif", &kFileChars},
        {"b.tif", &kFileExists}, {" b.tif ", &kFileExists},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        QString text;
        EXPECT_EQ(pressOk(dialog, boxes, QString::fromUtf8(c.typed), &text), Outcome::Refused);
        EXPECT_EQ(text, *c.refusal);
        EXPECT_TRUE(dialog.pstrNewFileName.isEmpty());
    }
}

TEST(FileReNameFrmTest, AcceptsNewNamesAndTheSameFileInOtherCase)
{
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    const QString old = env.root() + QStringLiteral("/a.tif");
    writeFile(old, "a");
    FileReNameFrm dialog;
    dialog.pstrOrgFilePath = old;
    dialog.pstrOrgFileName = QStringLiteral("a.tif");

    // Typing the unchanged name closes the dialog as cancelled. Unlike for folders, a change of
    // case alone is a real rename, as " A.TIF " shows below.
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral("a.tif")), Outcome::Cancelled);
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral("noextension")), Outcome::Accepted);
    // A period at the end is not refused as such: "abc." fails in the test above, while "a.b.",
    // with another period inside, is accepted.
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral("a.b.")), Outcome::Accepted);
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral(" A.TIF ")), Outcome::Accepted);
    EXPECT_EQ(dialog.pstrNewFileName, QStringLiteral("A.TIF"));
    EXPECT_EQ(dialog.pstrNewFilePath, env.root() + QStringLiteral("/A.TIF"));

    // The same file under a name differing in case (as on a file system that ignores case).
    const QString alias = env.root() + QStringLiteral("/A.TIF");
    // The link makes both names lead to one file, so A.TIF exists but is the file being renamed
    // and must not count as taken. Creating it beside a.tif needs a file system that tells the two
    // names apart.
    ASSERT_TRUE(QFile::link(old, alias));
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral("A.TIF")), Outcome::Accepted);
    // Another file that only differs in case is not this one.
    QFile::remove(alias);
    // Removing the link first matters: writing through it would have changed a.tif instead of
    // creating a second file.
    writeFile(alias, "other");
    QString text;
    EXPECT_EQ(pressOk(dialog, boxes, QStringLiteral("A.TIF"), &text), Outcome::Refused);
    EXPECT_EQ(text, kFileExists);
}

TEST(FileReNameFrmTest, ShowOpensWithTheNameAndCancelEmptiesBothResults)
{
    ScriptedMessageBox boxes;
    FileReNameFrm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("名前の変更"));
    EXPECT_EQ(dialog.lblPrompt->text(), QStringLiteral("新しいファイル名を入力して下さい"));
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.txtName->text(), QStringLiteral("x.tif"));
        dialog.txtName->setText(QStringLiteral("y.tif"));
        // Closes through reject() instead of a button; this too must empty both results and make
        // the call return false. The path given does not have to exist.
        dialog.reject();
    });
    EXPECT_FALSE(dialog.ShowFileReNameFrm(QStringLiteral("/nowhere/x.tif"), QStringLiteral("x.tif")));
    EXPECT_TRUE(dialog.pstrNewFileName.isEmpty());
    EXPECT_TRUE(dialog.pstrNewFilePath.isEmpty());
}

} // namespace
