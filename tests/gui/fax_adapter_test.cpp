// The main window and the adapter stand-in as real processes: detection and start, the hand-shake, the state
// reports and errors, the line number in the received-fax label, the notices of new faxes and the exit.
#include "FerroxSimFixture.h"
#include "SessionTestSupport.h"

#include "dialogs/ClickableLabel.h"
#include "fax/FaxSendProgressFrm.h"
#include "fax/StatusFrm.h"
#include "foundation/XmlStatusCls.h"
#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QTimer>

using namespace KestrelApp;
using namespace TesselaTest;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

namespace {

// The stand-ins of this test: processes named "ferrox" that share our runtime folder.
QList<qint64> ourAdapters()
{
    // An adapter left by another run or test has a different runtime folder and must not be
    // counted. The environ file holds NUL-separated entries, so one whole entry is compared. A
    // process that ends or cannot be read between the search and the open is skipped.
    QList<qint64> ours;
    const QByteArray runtime = "XDG_RUNTIME_DIR=" + qgetenv("XDG_RUNTIME_DIR");
    for (qint64 pid : Platform::findProcesses(QStringLiteral("ferrox"))) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(runtime))
            ours << pid;
    }
    return ours;
}

// Reads the adapter's state afresh on each call, so it can be polled inside waitUntil. A state
// without the key gives an empty list.
QStringList received()
{
    return ferroxState().value(QStringLiteral("received")).toVariant().toStringList();
}

// Matches by prefix, so whatever follows the message name in a line does not matter. It also means
// that a longer name with the same beginning would be counted.
int receivedCount(const QString& prefix)
{
    int count = 0;
    for (const QString& line : received())
        count += line.startsWith(prefix) ? 1 : 0;
    return count;
}

QString registryValue(const char* name)
{
    QString text;
    RegCls::ReadQueryValue(QLatin1String(name), text);
    return text;
}

// Waits for the program to end. Only exit code 0 is success; a program that cannot be started (-2)
// or crashes (-1) also gives false.
bool installDriver()
{
    return QProcess::execute(ferroxSimProgram(), {QStringLiteral("--install-driver"), QStringLiteral("uninstall")}) == 0;
}

// Whatever the test leaves running for its runtime folder is ended.
struct AdapterCleanup
{
    // Being a destructor, it also runs when a failed ASSERT leaves the test early. The tests
    // declare it after their world, so it runs while the window and the test environment still
    // exist.
    ~AdapterCleanup() { stopFerroxSim(); }
};

} // namespace

TEST(FaxAdapter, AnAdapterAlreadyRunningIsToldWhereTheClientIsAndIsNotEndedWithIt)
{
    ScopedTestEnv env;
    env.set("TMPDIR", env.root());
    ManualClock clock;
    ScriptedMessageBox boxes;
    LoginFrm::ScopedDriver cancel{[](LoginFrm& dialog) { dialog.CancelBtn_Click(); }};
    ASSERT_TRUE(installFerroxSim(env.programDir()));
    // The adapter has to run before Form1 is built: its window handle is then already in the
    // registry for the client to find.
    FerroxSimProcess adapter;
    ASSERT_TRUE(adapter.start());
    const auto adapterWnd = static_cast<Platform::WindowHandle>(registryValue(RegValue::FaxAdpHWND).toUInt());
    // A missing or unreadable number also becomes 0 in toUInt, so this rules out a comparison of
    // two empty handles further down.
    ASSERT_NE(adapterWnd, 0u);

    Form1 form;
    // False here, where an adapter ran before the window was built; the next test, where none did,
    // expects true. The exit at the end differs in the same way: this adapter lives on, that one
    // is ended.
    EXPECT_FALSE(form.bFax_adapter);
    // The adapter's ini file is written while the window is built, since the program exists.
    const QSettings ini(QDir(env.programDir()).filePath(QStringLiteral("Mode.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("SYSTEM/MODE")).toString(), QStringLiteral("0"));
    form.show();
    form.Form1_Activated();

    EXPECT_EQ(form.hAdapterWnd, adapterWnd);
    EXPECT_EQ(form.CheckArrivedMailTmr->interval(), 20000);
    // The hand-shake crosses process borders, so its effect has to be waited for. The handle and
    // the message count below are read once it has arrived.
    ASSERT_TRUE(waitUntil([&] { return ferroxState().value(QStringLiteral("enabled")).toInt() == 1; }));
    EXPECT_EQ(ferroxState().value(QStringLiteral("client")).toInteger(), form.Handle());
    EXPECT_EQ(receivedCount(QStringLiteral("WM_APP_ferroxHWND")), 1);
    // That something does not happen cannot be waited for, so a second adapter gets half a second
    // to turn up before the list is compared.
    settle(500);
    EXPECT_EQ(ourAdapters(), QList<qint64>{adapter.pid()}); // no second one was started
    EXPECT_FALSE(form.pnlProcessing->isVisible());

    form.AppEndMnuItm_Click();
    settle(500);
    EXPECT_TRUE(adapter.running());
    EXPECT_EQ(receivedCount(QStringLiteral("WM_APP_EXIT")), 0);
    // On exit the client takes its own handle out of the registry, even though the adapter goes on
    // running.
    EXPECT_EQ(registryValue(RegValue::WndHWND), QStringLiteral("0"));
}

TEST(FaxAdapter, TheClientStartsTheAdapterFollowsItsReportsAndEndsIt)
{
    // The window is built before the adapter program is installed, so the start is seen at
    // activation and not at construction.
    Form1World world;
    AdapterCleanup cleanup;
    Form1& form = *world.form;
    ASSERT_TRUE(installFerroxSim(world.env.programDir()));
    ASSERT_TRUE(installDriver());
    ASSERT_TRUE(form.bFax_adapter);

    world.showAndActivate();
    // Until the adapter reports, the window waits for it.
    EXPECT_TRUE(form.pnlProcessing->isVisible());
    EXPECT_EQ(form.lblMsg->text(), QStringLiteral("Ferrox起動中です。しばらくお待ちください．．．"));
    ASSERT_TRUE(waitUntil([&] { return form.blnIsAdapter; }));
    EXPECT_FALSE(form.pnlProcessing->isVisible());
    EXPECT_EQ(form.hAdapterWnd, registryValue(RegValue::FaxAdpHWND).toUInt());
    EXPECT_EQ(form.CheckArrivedMailTmr->interval(), 20000);
    EXPECT_EQ(ourAdapters().size(), 1);
    const QJsonObject state = ferroxState();
    EXPECT_EQ(state.value(QStringLiteral("arguments")).toVariant().toStringList(), QStringList{QStringLiteral("/r")});
    EXPECT_EQ(state.value(QStringLiteral("enabled")).toInt(), 1);

    // The modem connection error: three offers of the port check (Yes posts the check), then the message.
    world.boxes.clear();
    // The answers are used up in order, one per report. The fourth report brings a box with OK
    // alone and needs none of them.
    world.boxes.answer(MsgResult::Yes);
    world.boxes.answer(MsgResult::No);
    world.boxes.answer(MsgResult::Yes);
    for (int i = 0; i < 4; ++i) {
        // The count is taken before the report is sent, and the loop goes on only when a new box
        // has appeared. Sent without that wait, the reports could overlap and the answers would no
        // longer match them.
        const size_t before = world.boxes.shown().size();
        ASSERT_TRUE(ferroxCtl(QStringLiteral("status 90 10002")).startsWith("ok"));
        ASSERT_TRUE(waitUntil([&] { return world.boxes.shown().size() > before; })) << i;
    }
    const auto& shown = world.boxes.shown();
    ASSERT_EQ(shown.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shown[i].buttons, MsgButtons::YesNo) << i;
    EXPECT_EQ(shown[3].buttons, MsgButtons::Ok);
    EXPECT_EQ(shown[3].text, QStringLiteral("モデム接続エラーが発生しました。\nモデムの接続状態を確認してください。"));
    // The count stops at the three offers: the fourth report shows the message and does not raise
    // it.
    EXPECT_EQ(form.nConnectCheckCount, 3);
    // Yes, No, Yes: two of the three offers were accepted, so two checks reach the adapter.
    ASSERT_TRUE(waitUntil([] { return receivedCount(QStringLiteral("WM_APP_CONNECT_CHK")) == 2; }));
    // Reports the adapter ready again. Without this blnIsAdapter could still be false from the
    // errors, and the wait for it to drop after 10010 would prove nothing.
    ASSERT_TRUE(ferroxCtl(QStringLiteral("status 1 0")).startsWith("ok"));
    ASSERT_TRUE(waitUntil([&] { return form.blnIsAdapter; }));

    // 10010 shows nothing; another code shows its number.
    ASSERT_TRUE(ferroxCtl(QStringLiteral("status 90 10010")).startsWith("ok"));
    ASSERT_TRUE(waitUntil([&] { return !form.blnIsAdapter; }));
    // The flag has dropped, so the report was handled; the pause leaves time for a box that should
    // not come. The count stays at the four boxes above.
    settle(200);
    EXPECT_EQ(world.boxes.shown().size(), 4u);
    ASSERT_TRUE(ferroxCtl(QStringLiteral("status 90 31")).startsWith("ok"));
    ASSERT_TRUE(waitUntil([&] { return world.boxes.shown().size() == 5; }));
    EXPECT_EQ(world.boxes.last().text, QStringLiteral("Ferroxでエラーが発生しました。ErrNo:[31]"));

    // The adapter's settings: the menu item opens them, an error in them is shown.
    form.mnuS_Fax_Click();
    ASSERT_TRUE(waitUntil([] { return receivedCount(QStringLiteral("WM_APP_CONFIG")) == 1; }));
    settle(200);
    EXPECT_EQ(world.boxes.shown().size(), 5u); // 20: no error
    ASSERT_TRUE(ferroxCtl(QStringLiteral("config 10003")).startsWith("ok"));
    ASSERT_TRUE(waitUntil([&] { return world.boxes.shown().size() == 6; }));
    EXPECT_EQ(world.boxes.last().text, QStringLiteral("モデム操作エラーが発生しました。"));

    // Taken before the exit, since the list is empty afterwards.
    const qint64 pid = ourAdapters().value(0);
    form.AppEndMnuItm_Click();
    ASSERT_TRUE(waitUntil([] { return ourAdapters().isEmpty(); }));
    // The system may give a freed pid to another process, so a living pid counts only if it is
    // still one of our adapters.
    EXPECT_FALSE(processAlive(pid) && ourAdapters().contains(pid));
    EXPECT_EQ(registryValue(RegValue::FaxAdpHWND), QStringLiteral("0"));
}

TEST(FaxAdapter, WithoutTheModemDriverTheAdapterIsNotStarted)
{
    Form1World world;
    AdapterCleanup cleanup;
    ASSERT_TRUE(installFerroxSim(world.env.programDir()));
    world.showAndActivate();
    ASSERT_EQ(world.boxes.shown().size(), 1u);
    EXPECT_EQ(world.boxes.last().text,
              QStringLiteral("Ferrox用ドライバーがインストールされていないためFerroxが使用できません。\n"
                             "ドライバーをインストールしてください。"));
    EXPECT_EQ(world.boxes.last().caption, QStringLiteral("Ferrox起動エラー"));
    EXPECT_EQ(world.boxes.last().icon, MsgIcon::Error);
    // The error box comes up during activation itself, but a process started by mistake would need
    // a moment to appear in the list.
    settle(300);
    EXPECT_TRUE(ourAdapters().isEmpty());
    EXPECT_FALSE(world.form->pnlProcessing->isVisible());
}

TEST(FaxAdapter, AnAdapterOfAnotherVersionNeedsNoDriverAndAMissingProgramIsNoError)
{
    {
        // Each case has a world of its own: the first one ends with its block, so the script
        // installed there is not found by the second.
        Form1World world;
        AdapterCleanup cleanup;
        // A version 2 adapter (a script standing in for it) is started without looking for the driver.
        const QString program = QDir(world.env.programDir()).filePath(QStringLiteral("ferrox"));
        // The version is read from the script's comment line. When run, the script writes its
        // first argument to a file named after itself plus .args, which shows both that it was
        // started and with what.
        ASSERT_TRUE(writeFile(program, "#!/bin/sh\n# FileVersion: 2, 0, 0, 0\necho \"$1\" > \"$0.args\"\n"));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        world.showAndActivate();
        EXPECT_TRUE(world.boxes.shown().empty());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(program + QStringLiteral(".args")); }));
        EXPECT_EQ(readFile(program + QStringLiteral(".args")), QByteArray("/r\n"));
    }
    {
        Form1World world;
        world.showAndActivate();
        EXPECT_TRUE(world.boxes.shown().empty());
        // With no program installed the call still reports success, and no waiting panel is left
        // on the window.
        EXPECT_TRUE(world.form->CreateProcessAdapter());
        EXPECT_FALSE(world.form->pnlProcessing->isVisible());
    }
}

TEST(FaxAdapter, TheLineNumberGoesBeforeTheCountAndTheAdaptersFaxesAreSentAndForwarded)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    AdapterCleanup cleanup;
    Form1& form = s.form;
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.logIn());
    ASSERT_TRUE(installFerroxSim(s.world.env.programDir()));
    const QString recv = form.xmlData.pstrFaxSendRecvWorkFolderName;
    ASSERT_TRUE(writeFaxImage(QDir(recv).filePath(QStringLiteral("20261201090000_0311112222_N.tif"))));
    ASSERT_TRUE(writeFaxImage(QDir(recv).filePath(QStringLiteral("20261201091000_0322223333_N.tif"))));
    // The files were put into the folder behind the window's back, so the label is refreshed by
    // hand. Both names end in _N, the unread mark, hence the 2.
    form.UpdateUnReadCount(SEL_FOLDER::RecvFax);
    ASSERT_EQ(form.lblRecvFax->text(), QStringLiteral("受信FAX(2)"));

    // The adapter starts, finds the client's window and reports ready: its line number goes before the count.
    ASSERT_TRUE(form.regData->WriteValue(QLatin1String(RegValue::WndHWND), static_cast<qint32>(form.Handle())));
    FerroxSimProcess adapter;
    ASSERT_TRUE(adapter.start({QStringLiteral("--pstn"), QStringLiteral("0299990000")}));
    ASSERT_TRUE(waitUntil([&] { return form.blnIsAdapter; }));
    EXPECT_EQ(form.lblRecvFax->text(), QStringLiteral("0299990000(2)"));
    EXPECT_EQ(form.hAdapterWnd, registryValue(RegValue::FaxAdpHWND).toUInt());
    // Without a line number the label keeps its name.
    ASSERT_TRUE(ferroxCtl(QStringLiteral("pstn")).startsWith("ok"));
    // Changing the number alone is not enough for the test: the label is compared after a new
    // ready report.
    ASSERT_TRUE(ferroxCtl(QStringLiteral("status 1 0")).startsWith("ok"));
    ASSERT_TRUE(waitUntil([&] { return form.lblRecvFax->text() == QStringLiteral("受信FAX(2)"); }));

    // A document printed to the adapter: with automatic sending on, its notice sends it.
    form.xmlData.nFaxSendAutomaticOperation = 1;
    bool ok = false;
    // The stamp and the number return in the name of the sent file: 20261201100000 and 0455556666
    // give MLSF20261201100000_0455556666.tif.
    ferroxCtl(QStringLiteral("waiting-fax to=0455556666 stamp=20261201100000 pages=2"), &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo::exists(QDir(form.xmlData.pstrFaxSendSendWorkFolderName)
                                     .filePath(QStringLiteral("MLSF20261201100000_0455556666.tif")));
    }));
    // Sent means gone from the waiting faxes and present once among the service's pending sends.
    EXPECT_EQ(form.GetCountWaitSendFax(), 0);
    EXPECT_EQ(s.sim.account(kTel).value(QStringLiteral("pending_sends")).toArray().size(), 1);

    // A fax from the line: with forwarding on, its notice forwards every unread one.
    form.xmlData.nLocalRecvFaxForward = 1;
    ferroxCtl(QStringLiteral("received-fax from=0344445555 stamp=20261201101000"), &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(waitUntil([&] { return form.lblRecvFax->text() == QStringLiteral("受信FAX"); }));
    // The two faxes written at the start and the new one make three. The label without a count
    // says that none is unread, and the new file has lost its _N.
    EXPECT_EQ(s.sim.folder(kTel, SimFolder::Fax).size(), 3);
    EXPECT_TRUE(QFileInfo::exists(QDir(recv).filePath(QStringLiteral("20261201101000_0344445555.tif"))));
}

TEST(FaxAdapter, TheAdaptersProgressReportsDriveTheProgressWindow)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    AdapterCleanup cleanup;
    Form1& form = s.form;
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.logIn());
    ASSERT_TRUE(form.regData->WriteValue(QLatin1String(RegValue::WndHWND), static_cast<qint32>(form.Handle())));
    FerroxSimProcess adapter;
    ASSERT_TRUE(adapter.start());
    ASSERT_TRUE(waitUntil([&] { return form.blnIsAdapter; }));

    // Switched off, the window never opens.
    ASSERT_TRUE(ferroxCtl(QStringLiteral("status 10 11")).startsWith("ok"));
    settle(300);
    EXPECT_FALSE(form.IsShowFaxSendProgressFrm());

    form.xmlData.nFaxSendProgress = 1;
    form.xmlData.nFaxSendAutomaticOperation = 1;
    // Returns 99 when no progress window is open, a value apart from the states expected below. It
    // uses EXPECT because ASSERT cannot be used in a function that returns a value, and a fixed
    // pause because some reports should change nothing.
    const auto stateAfter = [&](const char* report) {
        EXPECT_TRUE(ferroxCtl(QLatin1String(report)).startsWith("ok"));
        settle(300);
        return form.IsShowFaxSendProgressFrm() ? form.pFaxSendProgressFrm->State() : 99;
    };
    EXPECT_EQ(stateAfter("status 10 10"), 99); // 10 with 10: nothing
    EXPECT_EQ(stateAfter("status 10 11"), 1);
    EXPECT_EQ(stateAfter("status 11 11"), 2);
    form.xmlData.nFaxSendAutomaticOperation = 0;
    // The same report as before, but with automatic sending off it leads to state 4 instead of 2.
    EXPECT_EQ(stateAfter("status 11 11"), 4);
    EXPECT_EQ(stateAfter("status 90 10011"), -1);
    EXPECT_EQ(form.pFaxSendProgressFrm->lblStatus->text(), QStringLiteral("【エラー】FAXデータ作成処理に失敗しました。"));

    // Logged out, it is closed.
    form.mnuF_Logout_Click();
    EXPECT_FALSE(form.IsShowFaxSendProgressFrm());
}

TEST(FaxAdapter, TheStatusWindowFollowsTheFileAndTheStates)
{
    Form1World world;
    Form1& form = *world.form;
    // The first two numbers are the window's position, checked below as (120, 90); the last two
    // are flags, both on here and both off in the second write.
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(120, 90, 1, 1));
    ASSERT_TRUE(form.UpdateStatusFrm());
    ASSERT_TRUE(form.IsShowStatusFrm());
    EXPECT_EQ(form.pStatusFrm->pos(), QPoint(120, 90));
    EXPECT_TRUE(form.pStatusFrm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.pStatusFrm->lblTesselaMark->text(), QStringLiteral("×"));
    EXPECT_EQ(form.pStatusFrm->lblTesselaMark->palette().color(QPalette::Window), StatusFrm::Pink);
    // The close box does nothing while the file says the window is shown.
    EXPECT_FALSE(form.pStatusFrm->close());
    EXPECT_TRUE(form.IsShowStatusFrm());

    // All three states together turn the mark to a circle; taking the online state away alone is
    // enough for the light yellow below.
    form.blnIsLogIn = form.blnIsOnline = form.blnIsAdapter = true;
    ASSERT_TRUE(form.UpdateStatusFrm());
    EXPECT_EQ(form.pStatusFrm->lblStatus->text(), QStringLiteral("○"));
    form.blnIsOnline = false;
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(120, 90, 0, 0));
    ASSERT_TRUE(form.UpdateStatusFrm());
    ASSERT_TRUE(form.IsShowStatusFrm()); // a shown window stays when the file says 0
    EXPECT_EQ(form.pStatusFrm->lblTesselaMark->palette().color(QPalette::Window), StatusFrm::LightYellow);
    EXPECT_FALSE(form.pStatusFrm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The file now holds 0, so the same close that was refused above goes through.
    EXPECT_TRUE(form.pStatusFrm->close());
    EXPECT_FALSE(form.IsShowStatusFrm());
    // These states were set by hand with no login behind them, so they are taken back before the
    // window is destroyed.
    form.blnIsLogIn = form.blnIsOnline = false;
}
