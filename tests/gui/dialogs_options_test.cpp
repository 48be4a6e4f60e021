// The options dialog on its own: what OK refuses and where it leaves the user, what it stores, and the controls
// that follow one another.
#include "dialogs/OptionChooser.h"
#include "dialogs/SetOptionFrm.h"
#include "foundation/CommonFuncCls.h"
#include "foundation/RegCls.h"
#include "foundation/XmlCls.h"
#include "foundation/XmlStatusCls.h"
#include "platform/Sound.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace KestrelApp;
using Platform::MsgIcon;
using Platform::MsgResult;
using TesselaTest::ScopedTestEnv;
using TesselaTest::ScriptedMessageBox;

namespace {

// The account number goes into the settings file name, the adapter's temporary folder and the
// dialog, so expected paths such as new/temp_adapter/0312345678 are built from the same value.
const QString kTel = QStringLiteral("0312345678");

// Settings whose folders all exist inside the test's own folder, and a registry store beside them.
struct OptionsWorld
{
    // Declared first because the constructor and folder() need its root; being first it is also
    // destroyed last, after the settings and the registry store.
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    XmlCls settings;
    // Made at the end of the constructor. run() dereferences it without a check, so it must stay
    // set for the life of the world.
    std::unique_ptr<RegCls> registry;

    OptionsWorld()
    {
        settings.SetXmlFileName(env.root() + QStringLiteral("/") + kTel + QStringLiteral(".xml"));
        // A relative path: the dialog's results show it joined to the send folder, giving
        // send/temp_adapter/0312345678.
        settings.pstrAdapterTempDir = QStringLiteral("temp_adapter/") + kTel;
        settings.pstrFaxSendDataFolderName = folder("data");
        settings.pstrFaxSendSendWorkFolderName = folder("send");
        settings.pstrFaxSendRecvWorkFolderName = folder("recv");
        // Unlike the three folders above, this one is only named and not created, so a test that
        // turns automatic download on has to reckon with a missing folder.
        settings.pstrAutoDownloadFolderName = env.root() + QStringLiteral("/AutoDownload");
        registry = std::make_unique<RegCls>();
    }

    // Creates the folder as well as naming it, although it is const. Calling it for a folder that
    // exists changes nothing.
    QString folder(const char* name) const
    {
        const QString path = env.root() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        return path;
    }

    // Opens the dialog, lets the driver act on it while it is shown, and answers what ShowSetOptionFrm answered.
    bool run(bool loggedIn, const std::function<void(SetOptionFrm&)>& drive)
    {
        SetOptionFrm dialog;
        dialog.pstrAdapterTempDir = settings.pstrAdapterTempDir;
        dialog.pstrTelNumber = kTel;
        // The driver has to be in place before ShowSetOptionFrm is called below, and it stays in
        // force until run() returns.
        const SetOptionFrm::ScopedDriver driver([&](SetOptionFrm& open) {
            open.show();
            // Lets the pending show and focus events take effect first, so the driver acts on a
            // dialog that is really on screen.
            QApplication::processEvents();
            drive(open);
        });
        // The tests read world.settings and the registry store afterwards to see what OK wrote, so
        // both are the world's own objects and not copies made here.
        return dialog.ShowSetOptionFrm(settings, *registry, loggedIn);
    }
};

// What OK should answer to one edit. With an empty text the other members are not looked at, so a
// passing case can leave the page and field null.
struct Refusal
{
    QString text; // empty: OK passes
    QString caption;
    MsgIcon icon;
    // Page and field are pointers to members because the case table is built before there is a
    // dialog; the test applies them to the open one with d.*page and d.*field.
    QWidget* SetOptionFrm::*page;
    QLineEdit* SetOptionFrm::*field;
};

// One row of the table: edit runs on the open dialog before OK, answers are queued for the
// question boxes that OK brings up, and after runs once OK has been clicked, whether it passed or
// refused. The last two have defaults, so a row can stop after its refusal.
struct ValidationCase
{
    const char* name;
    std::function<void(SetOptionFrm&, OptionsWorld&)> edit;
    Refusal refusal;
    std::vector<MsgResult> answers = {};
    // What the passing OK left in the dialog's texts, or what a refusal leaves on disk.
    std::function<void(SetOptionFrm&, OptionsWorld&)> after = {};
};

// These texts are compared whole with the box shown, so a change of wording, width of a kana or
// line break in the dialog has to be made here as well.
const QString kInterval = QStringLiteral("着信確認の間隔は1～720分です。");
const QString kNotice = QStringLiteral("自動的に消去する時間は1～60秒です。");
const QString kAlert = QStringLiteral("警告表示の時間（分）は0～9999分です。");
const QString kChars = QStringLiteral("ﾌｫﾙﾀﾞ名には次の文字は使えません。\n\\ / : * ? \" < > |");
const QString kPeriod = QStringLiteral("ﾌｫﾙﾀﾞ名の先頭に\".\"(ﾋﾟﾘｵﾄﾞ)は使えません。");
const QString kUnreadable = QStringLiteral("ﾌｫﾙﾀﾞ名の記述をご確認ください。");
// The two literals join without a gap into one sentence; the only line break is the one written as
// \n.
const QString kOverlap =
    QStringLiteral("自動ダウンロードフォルダに、データフォルダ・ＦＡＸ受信フォルダ・ＦＡＸ送信フォルダと"
                   "重なるフォルダは指定できません。\n別のフォルダを指定してください。");
const QString kTessela = QStringLiteral("Tessela");

void interval(SetOptionFrm& d, bool checked, const char* text)
{
    d.IncomingIntervalChk->setChecked(checked);
    // A line edit takes setText even while it is disabled, so a text such as abc can be put in
    // with the box off.
    d.IncomingIntervalTxt->setText(QLatin1String(text));
}

// strict is the box for automatic deletion. With it on, a bad time is refused; with it off, the
// same text is replaced by 30 and OK passes. The two boxes set before it switch on the notice that
// the time belongs to.
void noticeTime(SetOptionFrm& d, bool strict, const char* text)
{
    d.MailIsConfirmedChk->setChecked(true);
    d.RecvPopupDisplayChk->setChecked(true);
    d.RecvPopupDisplayDeletionChk->setChecked(strict);
    d.RecvPopupDisplayDeletionTimeTxt->setText(QLatin1String(text));
}

// Meant for the after step: the dialog is closed by then but still exists, so the text that OK
// corrected can be read from it.
void textIs(QLineEdit* SetOptionFrm::*field, const char* expected, SetOptionFrm& d)
{
    EXPECT_EQ((d.*field)->text(), QLatin1String(expected));
}

using F = SetOptionFrm;

// The rows are made when gtest registers the tests, long before their bodies run, so the lambdas
// capture nothing and get the dialog and the world as arguments. Range limits are tried from both
// sides: for the interval, 0 and 721 are refused while 720, even with spaces around it, passes.
std::vector<ValidationCase> validationCases()
{
    const Refusal pass{};
    // Builds the common refusal, a warning under the program's caption. Rows with another icon or
    // caption, such as the decimal 1.5 or the question about a missing folder, spell out the whole
    // Refusal.
    const auto warn = [](const QString& text, QWidget* F::*page, QLineEdit* F::*field) {
        return Refusal{text, kTessela, MsgIcon::Warning, page, field};
    };
    return {
        {"IntervalUncheckedAbcBecomesZero",
         [](F& d, OptionsWorld&) { interval(d, false, "abc"); },
         pass,
         {},
         [](F& d, OptionsWorld&) { textIs(&F::IncomingIntervalTxt, "0", d); }},
        {"IntervalChecked721", [](F& d, OptionsWorld&) { interval(d, true, "721"); },
         warn(kInterval, &F::tabGeneral, &F::IncomingIntervalTxt)},
        {"IntervalChecked0", [](F& d, OptionsWorld&) { interval(d, true, "0"); },
         warn(kInterval, &F::tabGeneral, &F::IncomingIntervalTxt)},
        {"IntervalCheckedAbc", [](F& d, OptionsWorld&) { interval(d, true, "abc"); },
         warn(kInterval, &F::tabGeneral, &F::IncomingIntervalTxt)},
        {"IntervalCheckedEmpty", [](F& d, OptionsWorld&) { interval(d, true, ""); },
         warn(QStringLiteral("着信確認の間隔が未入力です。"), &F::tabGeneral, &F::IncomingIntervalTxt)},
        {"IntervalCheckedDecimalIsAnError", [](F& d, OptionsWorld&) { interval(d, true, "1.5"); },
         Refusal{QStringLiteral("「1.5」は整数に変換できません。"), QStringLiteral("Error"), MsgIcon::Information,
                 &F::tabGeneral, &F::IncomingIntervalTxt}},
        {"IntervalChecked720Passes", [](F& d, OptionsWorld&) { interval(d, true, " 720 "); }, pass},
        {"NoticeStrictEmpty", [](F& d, OptionsWorld&) { noticeTime(d, true, ""); },
         warn(QStringLiteral("自動的に消去する時間が未入力です。"), &F::tabNotice,
              &F::RecvPopupDisplayDeletionTimeTxt)},
        {"NoticeStrict61", [](F& d, OptionsWorld&) { noticeTime(d, true, "61"); },
         warn(kNotice, &F::tabNotice, &F::RecvPopupDisplayDeletionTimeTxt)},
        {"NoticeNotStrict61BecomesDefault",
         [](F& d, OptionsWorld&) { noticeTime(d, false, "61"); },
         pass,
         {},
         [](F& d, OptionsWorld&) { textIs(&F::RecvPopupDisplayDeletionTimeTxt, "30", d); }},
        {"NoticeNotStrictEmptyBecomesDefault",
         [](F& d, OptionsWorld&) { noticeTime(d, false, ""); },
         pass,
         {},
         [](F& d, OptionsWorld&) { textIs(&F::RecvPopupDisplayDeletionTimeTxt, "30", d); }},
        {"Alert10000", [](F& d, OptionsWorld&) { d.AlertLimitTxt->setText(QStringLiteral("10000")); },
         warn(kAlert, &F::tabOther, &F::AlertLimitTxt)},
        {"AlertMinus1", [](F& d, OptionsWorld&) { d.AlertLimitTxt->setText(QStringLiteral("-1")); },
         warn(kAlert, &F::tabOther, &F::AlertLimitTxt)},
        {"AlertEmpty", [](F& d, OptionsWorld&) { d.AlertLimitTxt->clear(); },
         warn(QStringLiteral("警告表示の時間（分）が未入力です。"), &F::tabOther, &F::AlertLimitTxt)},
        {"Alert0Passes", [](F& d, OptionsWorld&) { d.AlertLimitTxt->setText(QStringLiteral("0")); }, pass},
        {"RecvFolderLeadingFullStop",
         [](F& d, OptionsWorld& w) {
             d.FaxSendRecvWorkFolderNameTxt->setText(w.env.root() + QStringLiteral("/.recv"));
         },
         Refusal{kPeriod, kTessela, MsgIcon::Error, &F::tabOther, &F::FaxSendRecvWorkFolderNameTxt}},
        {"SendFolderAsterisk",
         [](F& d, OptionsWorld& w) {
             // The asterisk is in the parent a*b and not in the last name, so checking only the
             // last part of the path would miss it. The folder is also absent, but the message
             // about characters is the one expected.
             d.FaxSendSendWorkFolderNameTxt->setText(w.env.root() + QStringLiteral("/a*b/send"));
         },
         Refusal{kChars, kTessela, MsgIcon::Error, &F::tabOther, &F::FaxSendSendWorkFolderNameTxt}},
        {"DataFolderTrailingSeparator",
         [](F& d, OptionsWorld& w) { d.FaxSendDataFolderNameTxt->setText(w.env.root() + QStringLiteral("/data/")); },
         warn(kUnreadable, &F::tabFolder, &F::FaxSendDataFolderNameTxt)},
        {"DataFolderRelative", [](F& d, OptionsWorld&) { d.FaxSendDataFolderNameTxt->setText(QStringLiteral("data")); },
         warn(kUnreadable, &F::tabFolder, &F::FaxSendDataFolderNameTxt)},
        {"MissingSendFolderNo",
         [](F& d, OptionsWorld& w) { d.FaxSendSendWorkFolderNameTxt->setText(w.env.root() + QStringLiteral("/new")); },
         Refusal{QStringLiteral("指定されたＦＡＸ送信フォルダはありません。\n作成しますか？"), QStringLiteral("確認"),
                 MsgIcon::Question, &F::tabOther, &F::FaxSendSendWorkFolderNameTxt},
         {MsgResult::No},
         [](F&, OptionsWorld& w) { EXPECT_FALSE(QFileInfo::exists(w.env.root() + QStringLiteral("/new"))); }},
        {"MissingSendFolderYesMakesItAndTheWaitingFolder",
         [](F& d, OptionsWorld& w) { d.FaxSendSendWorkFolderNameTxt->setText(w.env.root() + QStringLiteral("/new")); },
         pass,
         {MsgResult::Yes},
         [](F&, OptionsWorld& w) {
             // Answering Yes must make two levels: the send folder new itself and, below it, the
             // adapter's temp_adapter/0312345678.
             EXPECT_TRUE(QFileInfo(w.env.root() + QStringLiteral("/new/temp_adapter/") + kTel).isDir());
         }},
        {"AutoDownloadBaseInsideDataFolder",
         [](F& d, OptionsWorld& w) {
             // The download box is disabled until this button is clicked, so the row follows the
             // order a user has to take.
             d.btnChange->click();
             d.AutoDownloadChk->setChecked(true);
             d.AutoDownloadFolderNameTxt->setText(w.env.root() + QStringLiteral("/data"));
         },
         warn(kOverlap, &F::tabOther, &F::AutoDownloadFolderNameTxt)},
        {"AutoDownloadBaseHoldingTheSendFolder",
         [](F& d, OptionsWorld& w) {
             d.btnChange->click();
             d.AutoDownloadChk->setChecked(true);
             d.AutoDownloadFolderNameTxt->setText(w.env.root());
             // Overlap the other way round: with the root as base, the account's download folder
             // is root/0312345678, and the send folder root/0312345678/s lies inside it. The send
             // folder does not exist, so the queued Yes answers that question before the overlap
             // is reported.
             d.FaxSendSendWorkFolderNameTxt->setText(w.env.root() + QLatin1Char('/') + kTel + QStringLiteral("/s"));
         },
         warn(kOverlap, &F::tabOther, &F::AutoDownloadFolderNameTxt),
         {MsgResult::Yes}},
        {"AutoDownloadBaseBesideTheUsersFoldersPasses",
         [](F& d, OptionsWorld& w) {
             d.btnChange->click();
             d.AutoDownloadChk->setChecked(true);
             // Data differs from the existing data folder only in its capital, and must count as
             // another folder: paths are compared with regard to case. The queued Yes is for
             // creating it.
             d.AutoDownloadFolderNameTxt->setText(w.env.root() + QStringLiteral("/Data"));
         },
         pass,
         {MsgResult::Yes}},
    };
}

// Empty, as each run builds its own world in the test body; the class only carries the parameter
// type.
class OptionsValidation : public ::testing::TestWithParam<ValidationCase>
{
};

TEST_P(OptionsValidation, RefusesOnTheFieldOrPasses)
{
    const ValidationCase& c = GetParam();
    // A new world for each row, so a folder made by one row, such as new, cannot change the
    // outcome of another.
    OptionsWorld world;
    // Queued before the dialog opens, because the boxes come up inside the click on OK and are
    // answered in this order.
    for (MsgResult answer : c.answers)
        world.boxes.answer(answer);
    bool closedAfterOk = false;
    const bool stored = world.run(true, [&](SetOptionFrm& d) {
        c.edit(d, world);
        // Leaves the user on the last page, so that for a field on an earlier page the check below
        // proves that OK brought its page forward.
        d.tabControl1->setCurrentIndex(d.tabControl1->count() - 1);
        d.btnOK->click();
        // Taken straight after the click, since the Cancel at the end would hide a refused dialog
        // too.
        closedAfterOk = !d.isVisible();
        if (!c.refusal.text.isEmpty()) {
            // Guards last() against an empty list. Inside a lambda the assertion leaves only the
            // lambda, not the test.
            ASSERT_FALSE(world.boxes.shown().empty());
            // Only the last box counts: a question answered with Yes may have come before the
            // refusal.
            const auto& box = world.boxes.last();
            EXPECT_EQ(box.text, c.refusal.text);
            EXPECT_EQ(box.caption, c.refusal.caption);
            EXPECT_EQ(box.icon, c.refusal.icon);
            EXPECT_EQ(d.tabControl1->currentWidget(), d.*(c.refusal.page));
            // focusWidget() of the dialog names the child that would get the focus even when the
            // window is not the active one, so the check does not depend on the window system.
            EXPECT_EQ(d.focusWidget(), d.*(c.refusal.field));
        }
        if (c.after)
            c.after(d, world);
        // A refused dialog is still open and has to be closed; going out by Cancel also gives the
        // false that stored is compared with.
        if (d.isVisible())
            d.btnCancel->click();
    });
    // The answer of ShowSetOptionFrm and the closing of the dialog must agree: both true for a
    // pass, both false for a refusal.
    EXPECT_EQ(stored, c.refusal.text.isEmpty());
    EXPECT_EQ(closedAfterOk, c.refusal.text.isEmpty());
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Cases, OptionsValidation, ::testing::ValuesIn(validationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the path check without opening the dialog. It answers 0 for a usable path, -1 for a
// forbidden character, -2 for a part that begins with a full stop and -3 for a malformed path,
// with one box for each failure.
TEST(OptionsDialog, ChkDirectryStrResults)
{
    ScriptedMessageBox boxes;
    SetOptionFrm dialog;
    EXPECT_EQ(dialog.ChkDirectryStr(QStringLiteral("/home/u/My Tessela/data")), 0);
    // The root alone is accepted, although a longer path that ends in a separator is refused.
    EXPECT_EQ(dialog.ChkDirectryStr(QStringLiteral("/")), 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dialog.ChkDirectryStr(QStringLiteral("/home/u/a|b/data")), -1);
    EXPECT_EQ(dialog.ChkDirectryStr(QStringLiteral("/home/u/a\\b")), -1);
    // The part .. begins with a full stop, so it falls under the same rule as a hidden folder.
    EXPECT_EQ(dialog.ChkDirectryStr(QStringLiteral("/home/u/../data")), -2);
    // Two separators in a row leave an empty part, which gives -3, as does the empty path below.
    EXPECT_EQ(dialog.ChkDirectryStr(QStringLiteral("/home//data")), -3);
    EXPECT_EQ(dialog.ChkDirectryStr(QString()), -3);
    // The five failing calls in order: index 0 is the bar, 1 the backslash, 2 the dots, 3 the
    // double separator and 4 the empty path.
    ASSERT_EQ(boxes.shown().size(), 5u);
    EXPECT_EQ(boxes.shown()[0].text, kChars);
    EXPECT_EQ(boxes.shown()[2].text, kPeriod);
    EXPECT_EQ(boxes.shown()[3].icon, MsgIcon::Warning);
}

TEST(OptionsDialog, StoresEverySettingAndTheStatusFile)
{
    OptionsWorld world;
    // Position 11, 22 with both flags off, written before the dialog opens, so the end of the test
    // can tell a kept position from a reset one.
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(11, 22, 0, 0));
    // The dialog has no control for these two. Values set here show whether OK carries them
    // through or overwrites them.
    world.settings.nEMailAction = 3;
    world.settings.nAutoDeleteRcvFax = 1;
    const QString tone = world.env.root() + QStringLiteral("/tone.wav");
    const bool stored = world.run(true, [&](SetOptionFrm& d) {
        d.UpdateAutomaticOperationChk->setChecked(true);
        d.rdoUpdateAutomatic_All->setChecked(true);
        d.FaxPrintAutomaticOperationChk->setChecked(true);
        d.FaxSendAutomaticOperationChk->setChecked(false);
        interval(d, true, "15");
        d.RecvPopupDisplay_MsgChk->setChecked(false);
        d.RecvPopupDisplay_FaxChk->setChecked(false);
        d.RecvPopupDisplay_RetChk->setChecked(false);
        d.RecvPopupDisplay_EMailChk->setChecked(false);
        d.RecvPopupDisplayDeletionTimeTxt->setText(QStringLiteral("45"));
        d.RecvPopupDisplayRingTone_FaxChk->setChecked(false);
        // This file is never created: OK stores the path of a tone without asking for the file,
        // and only playing it looks for it.
        d.RecvPopupDisplayRingToneFileNameTxt->setText(tone);
        d.rdoFaxFormat_PDF->setChecked(true);
        d.rdoPrintSizeAuto->setChecked(true);
        d.AlertLimitTxt->setText(QStringLiteral("0"));
        d.AlertVisibleChk->setChecked(false);
        // Must come before the box below, which is disabled while this one is off and is cleared
        // when this one is switched off.
        d.StatusChk->setChecked(true);
        d.StatusTopChk->setChecked(true);
        d.btnChange->click();
        // The box sits in a hidden group but can still be set from code; clearing it also changes
        // the port to 80, which is checked below.
        d.chkSSL->setChecked(false);
        d.btnOK->click();
    });
    ASSERT_TRUE(stored);
    const XmlCls& s = world.settings;
    EXPECT_EQ(s.nUpdateAutomaticOperation, 1);
    EXPECT_EQ(s.nUpdateAutomaticMethod, 1);
    EXPECT_EQ(s.nFaxPrintAutomaticOperation, 1);
    EXPECT_EQ(s.nFaxSendAutomaticOperation, 0);
    EXPECT_EQ(s.nIncomingInterval, 1);
    EXPECT_EQ(s.nIncomingIntervalTime, 15);
    // The window notice has no target left: it is off, though its box stays checked.
    EXPECT_EQ(s.nRecvPopupDisplay, 0);
    EXPECT_EQ(s.nRecvPopupDisplay_Msg, 0);
    EXPECT_EQ(s.nRecvPopupDisplayDeletionTime, 45);
    EXPECT_EQ(s.nRecvPopupDisplayRingToneIsSounded, 1);
    EXPECT_EQ(s.nRecvPopupDisplayRingTone_Fax, 0);
    EXPECT_EQ(s.nRecvPopupDisplayRingTone_EMail, 1);
    EXPECT_EQ(s.pstrRecvPopupDisplayRingToneFilename, tone);
    EXPECT_EQ(s.nFaxFormat, 1);
    EXPECT_EQ(s.nFaxPrintSize, 2);
    EXPECT_EQ(s.pstrFaxPrintSize, QStringLiteral("A4"));
    EXPECT_EQ(s.pstrAlertLimit, QStringLiteral("0"));
    EXPECT_EQ(s.nAlertTimeVisible, 2);
    // The removed pages' settings pass through.
    EXPECT_EQ(s.nEMailAction, 3);
    EXPECT_EQ(s.nAutoDeleteRcvFax, 1);
    // The hidden connection choice, in the settings and in the registry store.
    EXPECT_FALSE(s.bAccountSSL);
    EXPECT_EQ(s.nAccountRecvSvrPortNo, 80);
    // Reused for each value, so each read is asserted first; otherwise a failed read could be
    // compared with the text of the one before.
    QString text;
    ASSERT_TRUE(RegCls::ReadQueryValue(QStringLiteral("SSLFlag"), text));
    EXPECT_EQ(text, QStringLiteral("false"));
    ASSERT_TRUE(RegCls::ReadQueryValue(QStringLiteral("PortNo"), text));
    EXPECT_EQ(text, QStringLiteral("80"));
    ASSERT_TRUE(RegCls::ReadQueryValue(QStringLiteral("SendPath"), text));
    // The stored path is the send folder joined to the relative adapter folder, not the send
    // folder alone.
    EXPECT_EQ(text, world.settings.pstrFaxSendSendWorkFolderName + QStringLiteral("/temp_adapter/") + kTel);
    // The status file keeps its place and takes the two boxes.
    int x = 0, y = 0, view = 0, top = 0;
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    EXPECT_EQ(std::make_tuple(x, y, view, top), std::make_tuple(11, 22, 1, 1));
}

TEST(OptionsDialog, CancelStoresNothing)
{
    OptionsWorld world;
    const XmlCls before = world.settings;
    const bool stored = world.run(true, [](SetOptionFrm& d) {
        // A valid value, which OK would accept, so that only Cancel can be what keeps it out of
        // the settings.
        interval(d, true, "5");
        d.btnCancel->click();
    });
    EXPECT_FALSE(stored);
    EXPECT_EQ(world.settings.nIncomingInterval, before.nIncomingInterval);
    EXPECT_EQ(world.settings.nIncomingIntervalTime, before.nIncomingIntervalTime);
}

TEST(OptionsDialog, DependentControlsFollowFromTheStart)
{
    OptionsWorld world;
    world.settings.nUpdateAutomaticOperation = 0;
    world.settings.nFaxPrintAutomaticOperation = 0;
    world.settings.nIncomingInterval = 0;
    world.settings.nFaxPrintSize = 2;
    // The flags contradict each other on purpose: on top is set while the window itself is off.
    // The dialog has to open with the on top box cleared and disabled.
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(0, 0, 0, 1));
    world.run(true, [](SetOptionFrm& d) {
        // As opened.
        EXPECT_FALSE(d.rdoUpdateAutomatic_New->isEnabled());
        EXPECT_FALSE(d.IncomingIntervalTxt->isEnabled());
        EXPECT_FALSE(d.cmbFaxPrintSize->isEnabled());
        EXPECT_FALSE(d.StatusTopChk->isChecked());
        EXPECT_FALSE(d.StatusTopChk->isEnabled());
        EXPECT_FALSE(d.grpLocalFolder->isEnabled());
        EXPECT_FALSE(d.AutoDownloadChk->isEnabled());
        EXPECT_FALSE(d.FaxSendProgressChk->isEnabled()); // no adapter program
        // isHidden() tells that the group itself was hidden; isVisible() would also be false for a
        // group on a page that is not in front.
        EXPECT_TRUE(d.grpConnection->isHidden());

        // Automatic printing and automatic update, both ways.
        d.FaxPrintAutomaticOperationChk->setChecked(true);
        EXPECT_TRUE(d.UpdateAutomaticOperationChk->isChecked());
        EXPECT_TRUE(d.rdoUpdateAutomatic_All->isEnabled());
        // Printing needs updating: switching printing on pulled updating on, and switching
        // updating off must take printing with it.
        d.UpdateAutomaticOperationChk->setChecked(false);
        EXPECT_FALSE(d.FaxPrintAutomaticOperationChk->isChecked());
        EXPECT_FALSE(d.rdoUpdateAutomatic_All->isEnabled());

        d.rdoPrintSizeSelect->setChecked(true);
        EXPECT_TRUE(d.cmbFaxPrintSize->isEnabled());
        d.StatusChk->setChecked(true);
        d.StatusTopChk->setChecked(true);
        // Clears the dependent box as well as disabling it, so no on top setting survives for a
        // window that is not shown.
        d.StatusChk->setChecked(false);
        EXPECT_FALSE(d.StatusTopChk->isChecked());
        EXPECT_FALSE(d.StatusTopChk->isEnabled());
        d.MailIsConfirmedChk->setChecked(false);
        EXPECT_FALSE(d.RecvPopupDisplayChk->isEnabled());

        // "変更" opens the folders; the download folder only with its box.
        d.btnChange->click();
        EXPECT_TRUE(d.FaxSendSendWorkFolderNameTxt->isEnabled());
        EXPECT_TRUE(d.AutoDownloadChk->isEnabled());
        EXPECT_FALSE(d.AutoDownloadFolderNameTxt->isEnabled());
        d.AutoDownloadChk->setChecked(true);
        EXPECT_TRUE(d.AutoDownloadFolderNameTxt->isEnabled());
        EXPECT_TRUE(d.btnAutoDownloadBrowse->isEnabled());
        // The port follows the box at once, without OK; the Cancel after it discards both.
        d.chkSSL->setChecked(false);
        EXPECT_EQ(d.txtRecvSvrPortNo->text(), QStringLiteral("80"));
        d.btnCancel->click();
    });
}

// Logged out, OK still answers true, but it skips the checks and questions about folders and
// leaves the other settings as they are in memory.
TEST(OptionsDialog, LoggedOutEveryPageIsDisabledAndOnlyTheSslChoiceIsStored)
{
    OptionsWorld world;
    world.settings.nIncomingIntervalTime = 7;
    const bool stored = world.run(false, [](SetOptionFrm& d) {
        for (int i = 0; i < d.tabControl1->count(); ++i)
            EXPECT_FALSE(d.tabControl1->widget(i)->isEnabled()) << i;
        EXPECT_FALSE(d.btnChange->isEnabled());
        d.btnOK->click();
    });
    EXPECT_TRUE(stored);
    EXPECT_TRUE(world.boxes.shown().empty());
    EXPECT_EQ(world.settings.nIncomingIntervalTime, 7);
    EXPECT_TRUE(world.settings.bAccountSSL);
    QString flag;
    ASSERT_TRUE(RegCls::ReadQueryValue(QStringLiteral("SSLFlag"), flag));
    EXPECT_EQ(flag, QStringLiteral("true"));
}

TEST(OptionsDialog, ChoosersStartWhereTheSettingsSayAndPlayChecksTheFile)
{
    OptionsWorld world;
    std::vector<OptionChooser::Request> asked;
    // Captured by reference, so each step sets it before its click; an empty answer stands for a
    // cancelled chooser.
    QString answer;
    // The hook outlives this scope and holds references to local variables, so it is taken out
    // again at the end of the test.
    OptionChooser::SetChooser([&](const OptionChooser::Request& request) {
        asked.push_back(request);
        return answer;
    });
    // Records the paths instead of making sound, so the test needs no audio device and no real
    // wave data.
    struct Played : Platform::SoundPlayer
    {
        QStringList waves;
        void playWave(const QString& path) override { waves << path; }
        void beep() override {}
    } player;
    // Installed as a plain pointer to a local object, so it must be removed before player goes out
    // of scope.
    Platform::SoundPlayer::install(&player);
    const QString tone = world.env.root() + QStringLiteral("/sounds/tone.wav");
    ASSERT_TRUE(TesselaTest::writeFile(tone, "RIFF"));

    world.run(true, [&](SetOptionFrm& d) {
        // The folder chooser starts at the stored folder, not at the text as edited.
        d.btnChange->click();
        d.FaxSendRecvWorkFolderNameTxt->setText(QStringLiteral("/elsewhere"));
        answer = world.env.root() + QStringLiteral("/chosen");
        d.btnRecvFolderBrowse->click();
        // Asserted before asked[0] is read, since a chooser that did not open would leave the list
        // empty.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, OptionChooser::Request::Kind::Folder);
        EXPECT_EQ(asked[0].startFolder, world.settings.pstrFaxSendRecvWorkFolderName);
        EXPECT_EQ(d.FaxSendRecvWorkFolderNameTxt->text(), answer);

        // The sound chooser: its title and filters; the folder of the current file, or the sound folder.
        d.RecvPopupDisplayRingToneFileNameTxt->setText(tone);
        answer.clear();
        d.btnRingToneBrowse->click();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].title, QStringLiteral("着信音選択"));
        EXPECT_EQ(asked[1].filters.value(0), QStringLiteral("wave ファイル (*.wav *.WAV)"));
        EXPECT_EQ(asked[1].filters.value(1), QStringLiteral("すべてのファイル (*)"));
        EXPECT_EQ(asked[1].startFolder, world.env.root() + QStringLiteral("/sounds"));
        EXPECT_EQ(d.RecvPopupDisplayRingToneFileNameTxt->text(), tone); // cancelled: unchanged
        d.RecvPopupDisplayRingToneFileNameTxt->clear();
        d.btnRingToneBrowse->click();
        // With no current file there is no folder to start from, so the common sound folder is
        // used.
        EXPECT_EQ(asked.back().startFolder, CommonFuncCls().GetSoundPath());

        // Play: nothing for an empty text, the file when it exists, the message when it does not.
        d.btnRingTonePlay->click();
        d.RecvPopupDisplayRingToneFileNameTxt->setText(tone);
        d.btnRingTonePlay->click();
        d.RecvPopupDisplayRingToneFileNameTxt->setText(tone + QStringLiteral(".gone"));
        // Of the three clicks on play, the empty text does nothing, the existing file is recorded
        // once and the missing one gives the single box, which is what the counts below expect.
        d.btnRingTonePlay->click();
        d.btnCancel->click();
    });
    OptionChooser::SetChooser(nullptr);
    Platform::SoundPlayer::install(nullptr);
    EXPECT_EQ(player.waves, QStringList{tone});
    ASSERT_EQ(world.boxes.shown().size(), 1u);
    EXPECT_EQ(world.boxes.last().text,
              QStringLiteral("ファイルが見つかりません。選択されたファイルを確認してください。"));
    EXPECT_EQ(world.boxes.last().icon, MsgIcon::Warning);
}

} // namespace
