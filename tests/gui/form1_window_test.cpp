/*
 * Drives a Form1 through its first activation, resizing, busy gate, tray image, pending arrivals,
 * work folder and exit, and checks widgets, global flags, stored registry values and files. Each
 * test builds its own Form1World, and those that need the working state call showAndActivate
 * first, since the first activation sets up the menus, the timer and the published handle. Login
 * and connection are simulated by setting the form's fields and then calling a handler directly.
 * The fax adapter is played by a message endpoint, whose messages arrive through the event loop
 * and so have to be waited for.
 */
#include "Form1TestSupport.h"
#include "dialogs/ClickableLabel.h"
#include "foundation/RegCls.h"
#include "foundation/XmlStatusCls.h"
#include "platform/WindowMessages.h"
#include "platform/gui/TrayIcon.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;
using TesselaTest::Form1World;

namespace {

// Numbers come back as text as well, which is why a handle is compared with QString::number and a
// cleared one with "0".
QString registryText(const char* name)
{
    QString text;
    RegCls::ReadQueryValue(QLatin1String(name), text);
    return text;
}

// A stand-in for the adapter's window: records what is posted to it.
struct AdapterWindow
{
    Platform::MessageEndpoint endpoint;
    struct Message
    {
        quint32 message;
        quint32 wParam;
        qint32 lParam;
    };
    std::vector<Message> received;

    // The endpoint is opened before its handle is used anywhere. The lambda keeps this, so the
    // object must stay where it is; the endpoint, being a QObject, cannot be copied anyway.
    AdapterWindow()
    {
        endpoint.open();
        QObject::connect(&endpoint, &Platform::MessageEndpoint::messageReceived,
                         [this](quint32 m, quint32 w, qint32 l) {
                             received.push_back({m, w, l});
                         });
    }
    // Registering the same name again yields the same number, so messages can be looked up by name
    // without sharing any constant with the window.
    int count(const char* name) const
    {
        const quint32 id = Platform::registerWindowMessage(QLatin1String(name));
        return static_cast<int>(
            std::count_if(received.begin(), received.end(), [id](const Message& m) { return m.message == id; }));
    }
    // Searches from the newest message back and answers null when there is none, so callers assert
    // before they dereference. The pointer goes into the vector and is good only until the next
    // message arrives, as push_back may move the elements.
    const Message* last(const char* name) const
    {
        const quint32 id = Platform::registerWindowMessage(QLatin1String(name));
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->message == id)
                return &*it;
        return nullptr;
    }
};

} // namespace

TEST(Form1Window, ShowingTheWindowRunsTheFirstActivationOnce)
{
    Form1World world;
    Form1& form = *world.form;
    EXPECT_TRUE(g_bFirstLoad);
    // Only show() is called, without the helper that also activates, so the activation has to
    // follow from showing the window. It may come after show() returns, hence the wait for the
    // flag.
    form.show();
    ASSERT_TRUE(TesselaTest::waitFor([] { return !g_bFirstLoad; }));
    EXPECT_EQ(form.lblLoginTelNo->text(), QStringLiteral("ログアウト"));
}

TEST(Form1Window, FirstActivationShowsTheLoggedOutStateAndPublishesTheHandle)
{
    Form1World world;
    Form1& form = *world.form;
    // Leaves a text in the first panel, so the empty panels below prove that the activation clears
    // them.
    form.statusBarPanels[0]->setText(QStringLiteral("old"));
    world.showAndActivate();

    EXPECT_EQ(registryText(RegValue::WndHWND), QString::number(form.Handle()));
    // Rules out that the comparison above passed with 0 on both sides.
    EXPECT_NE(form.Handle(), 0u);
    EXPECT_TRUE(QDir(world.workDir()).exists());
    for (const QLabel* panel : form.statusBarPanels)
        EXPECT_TRUE(panel->text().isEmpty());
    EXPECT_FALSE(form.pnlProcessing->isVisible());
    EXPECT_EQ(form.FolderNameLbl->text(), QStringLiteral(" ログインボタンでログインしてください。"));
    EXPECT_FALSE(form.picStatus1->isVisible());

    // Logged out: only what needs no login is offered.
    EXPECT_FALSE(form.mnuF_Update->isEnabled());
    EXPECT_FALSE(form.mnuF_Logout->isEnabled());
    EXPECT_FALSE(form.mnuEdit->menuAction()->isEnabled());
    EXPECT_TRUE(form.mnuF_AnotherLogin->isEnabled());
    EXPECT_TRUE(form.mnuS_Env->isEnabled());
    EXPECT_TRUE(form.toolLogin->isEnabled());
    EXPECT_FALSE(form.toolUpdate->isEnabled());
    EXPECT_TRUE(form.toolHelp->isEnabled());
    EXPECT_FALSE(form.TaskTrayLogOut->isEnabled());
    EXPECT_TRUE(form.TaskTrayShowMnuItm->isEnabled());
    EXPECT_FALSE(form.MailListLV->isEnabled());
    // Five minutes in milliseconds, the interval without an adapter; with one found it is 20
    // seconds, as the next test shows. While logged out the timer is set but not started.
    EXPECT_EQ(form.CheckArrivedMailTmr->interval(), 300000);
    EXPECT_FALSE(form.CheckArrivedMailTmr->isActive());
}

TEST(Form1Window, AnAdapterAlreadyRunningIsToldTheWindowAndEnabled)
{
    Form1World world;
    Form1& form = *world.form;
    AdapterWindow adapter;
    RegCls store;
    // Has to be stored before the window is activated, because the first activation looks there
    // for a running adapter. The handle goes in as a signed 32-bit number and must come out as the
    // same handle.
    ASSERT_TRUE(store.WriteValue(QLatin1String(RegValue::FaxAdpHWND), static_cast<qint32>(adapter.endpoint.handle())));
    form.bFax_adapter = false;
    world.showAndActivate();

    // Two messages are due, the window's handle and the enabled state. Both are looked up by name,
    // so their order does not matter.
    ASSERT_TRUE(TesselaTest::waitFor([&] { return adapter.received.size() >= 2; }));
    EXPECT_EQ(form.hAdapterWnd, adapter.endpoint.handle());
    ASSERT_NE(adapter.last("WM_APP_ferroxHWND"), nullptr);
    EXPECT_EQ(adapter.last("WM_APP_ferroxHWND")->wParam, form.Handle());
    ASSERT_NE(adapter.last("WM_APP_FERROX_Enabled"), nullptr);
    EXPECT_EQ(adapter.last("WM_APP_FERROX_Enabled")->wParam, 1u);
    EXPECT_EQ(form.CheckArrivedMailTmr->interval(), 20000);
}

TEST(Form1Window, ClosingHidesTheWindowAndKeepsTheTrayIcon)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    // QWidget::close() answers false when the close event is ignored. The window must refuse the
    // event and hide itself, so that the program goes on in the tray.
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.notifyIcon->isVisible());
    EXPECT_FALSE(g_bUnLoad);

    // The File menu's Close only hides as well.
    form.SetDispMode(true);
    ASSERT_TRUE(form.isVisible());
    form.mnuF_Close->trigger();
    EXPECT_FALSE(form.isVisible());
}

TEST(Form1Window, TrayDoubleClickRestoresTheMaximisedStateAfterMinimiseAndClose)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    // The events are processed after each step so that the form sees the maximised state before
    // the minimised one. It has to remember the earlier state, as the window is minimised when it
    // is closed.
    form.showMaximized();
    QCoreApplication::processEvents();
    form.showMinimized();
    QCoreApplication::processEvents();
    form.close();
    ASSERT_FALSE(form.isVisible());

    form.notifyIcon_DoubleClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
}

TEST(Form1Window, ResizingBeforeTheFirstActivationChangesNoControl)
{
    Form1World world;
    Form1& form = *world.form;
    const QSize tree = form.LocalFolderTV->size();
    const QSize list = form.MailListLV->size();
    const int panel = form.statusBarPanels[0]->maximumWidth();
    form.resize(900, 700);
    // Qt holds back the resize event of a hidden widget until it is shown, so the handler is
    // called by hand to reach it before the first activation.
    form.Form1_Resize();
    EXPECT_EQ(form.LocalFolderTV->size(), tree);
    EXPECT_EQ(form.MailListLV->size(), list);
    EXPECT_EQ(form.statusBarPanels[0]->maximumWidth(), panel);
}

TEST(Form1Window, ResizingGrowsTreeListHeaderAndFirstPanelAndKeepsTheEdges)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    // Measured after the activation, so the differences below come from the resize alone.
    const QSize tree = form.LocalFolderTV->size();
    const QSize list = form.MailListLV->size();
    const int header = form.FolderNameLbl->width();
    const int panel = form.statusBarPanels[0]->maximumWidth();
    const QPoint treeAt = form.LocalFolderTV->pos();
    const QPoint listAt = form.MailListLV->pos();

    form.resize(form.width() + 100, form.height() + 80);
    QCoreApplication::processEvents();

    // Of the extra 100 by 80 the tree takes only the height, the list both, and the two header
    // labels only the width. In the status bar the first panel takes all the extra width while the
    // second stays at 95.
    EXPECT_EQ(form.LocalFolderTV->size(), QSize(tree.width(), tree.height() + 80));
    EXPECT_EQ(form.MailListLV->size(), QSize(list.width() + 100, list.height() + 80));
    EXPECT_EQ(form.FolderNameLbl->width(), header + 100);
    EXPECT_EQ(form.lklFolderInfo->width(), header + 100);
    EXPECT_EQ(form.statusBarPanels[0]->maximumWidth(), panel + 100);
    EXPECT_EQ(form.statusBarPanels[1]->maximumWidth(), 95);
    EXPECT_EQ(form.LocalFolderTV->pos(), treeAt);
    EXPECT_EQ(form.MailListLV->pos(), listAt);
    // The account panel stays at the right edge, the tool bar at the top and the status bar at the bottom.
    const QRect info(form.panelInfo->mapTo(&form, QPoint(0, 0)), form.panelInfo->size());
    // The panel's position is mapped to the form because it may lie inside another widget. The 12
    // pixels leave room for a margin at the edge.
    EXPECT_GE(info.right(), form.width() - 12);
    EXPECT_EQ(form.toolBarMenu->y(), form.mainMenu->height());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so a bar that
    // touches the lower edge gives height() - 1.
    EXPECT_EQ(form.statusBar1->geometry().bottom(), form.height() - 1);
}

TEST(Form1Window, ProcessingPanelIsCentredWithOrWithoutItsStopLink)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    form.ShowProcessingMsg(QStringLiteral("ログイン中です。しばらくお待ちください．．．"), true);
    EXPECT_TRUE(form.pnlProcessing->isVisible());
    // Worked out from the panel's size after the message is shown, with whole-number halves: a
    // form 801 wide and a panel 300 wide give 250.
    EXPECT_EQ(form.pnlProcessing->pos(), QPoint((form.width() - form.pnlProcessing->width()) / 2,
                                                (form.height() - form.pnlProcessing->height()) / 2));
    EXPECT_EQ(form.lblMsg->text(), QStringLiteral("ログイン中です。しばらくお待ちください．．．"));
    EXPECT_TRUE(form.lklEnd->isVisible());
    // The second argument decides about the stop link on each call, so the link shown for the
    // message before must go away again.
    form.ShowProcessingMsg(QStringLiteral("x"), false);
    EXPECT_FALSE(form.lklEnd->isVisible());
    form.HideProcessingMsg();
    EXPECT_FALSE(form.pnlProcessing->isVisible());
}

TEST(Form1Window, BusyGateClosesAndReopensTheCommands)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    // Reads the states anew on each call, because the form is captured by reference. The seven
    // entries are the commands that a closed gate must switch off together.
    const auto gated = [&] {
        return std::vector<bool>{form.toolBarMenu->isEnabled(),   form.lblMSRecvFax->isEnabled(),
                                 form.lblMSSendFax->isEnabled(),  form.lblMessage->isEnabled(),
                                 form.LocalFolderTV->isEnabled(), form.mnuF_Update->isEnabled(),
                                 form.mnuF_Send->isEnabled()};
    };

    // Logged in and online, so that a disabled command can only be the work of the gate.
    form.blnIsLogIn = form.blnIsOnline = true;
    // The first argument opens or closes the commands, the second sets g_bCMenuClickEnabled. The
    // call with true and false further down shows that the two are independent.
    form.ClickingEnabled(false, false);
    EXPECT_EQ(gated(), std::vector<bool>(7, false));
    EXPECT_FALSE(g_bCMenuClickEnabled);
    // Closed gate: the show command and the exit do nothing.
    form.hide();
    // The handlers are called directly, past any disabled menu item, so they have to check the
    // gate themselves.
    form.TaskTrayShowMnuItm_Click();
    EXPECT_FALSE(form.isVisible());
    form.AppEndMnuItm_Click();
    EXPECT_FALSE(g_bUnLoad);

    form.ClickingEnabled(true, true);
    EXPECT_TRUE(g_bCMenuClickEnabled);
    EXPECT_TRUE(form.mnuF_Update->isEnabled());
    EXPECT_TRUE(form.mnuF_Send->isEnabled());

    // Logged out: update and send stay off.
    form.blnIsLogIn = form.blnIsOnline = false;
    form.ClickingEnabled(true, true);
    // Opening the gate gives back the tool bar but must not switch on commands that the login
    // state forbids.
    EXPECT_TRUE(form.toolBarMenu->isEnabled());
    EXPECT_FALSE(form.mnuF_Update->isEnabled());
    EXPECT_FALSE(form.mnuF_Send->isEnabled());

    // Logged in and offline on a service folder without automatic download: send off, the list greyed.
    form.blnIsLogIn = true;
    // The list is greyed only when several things meet: a service folder, no automatic download
    // and no connection. blnIsOnline is still false from the step before.
    form.nSelFolder = SEL_FOLDER::MSRecvFax;
    form.xmlData.nAutoDownload = 0;
    // Switched on first, so that finding it disabled afterwards is due to ClickingEnabled.
    form.MailListLV->setEnabled(true);
    form.ClickingEnabled(true, false);
    EXPECT_FALSE(g_bCMenuClickEnabled);
    EXPECT_TRUE(form.mnuF_Update->isEnabled());
    EXPECT_FALSE(form.mnuF_Send->isEnabled());
    EXPECT_FALSE(form.MailListLV->isEnabled());
    // Base is the colour behind the list's rows. It has to change along with the enabled state and
    // return to white once the list is usable again.
    EXPECT_EQ(form.MailListLV->palette().color(QPalette::Base), QColor(245, 245, 245));
    // With automatic download the list stays usable offline.
    form.xmlData.nAutoDownload = 1;
    form.ClickingEnabled(true, true);
    EXPECT_TRUE(form.MailListLV->isEnabled());
    EXPECT_EQ(form.MailListLV->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST(Form1Window, TrayImageFollowsLoginConnectionAndUnreadCounts)
{
    Form1World world;
    Form1& form = *world.form;
    // The rows show which condition wins. Logged out beats everything, even two unread faxes with
    // a marker; offline beats unread ones. Only when logged in and online does a count in a label,
    // a marker in Tag or a turn of 0 change notifyIcon2 into notifyIcon3.
    const struct
    {
        bool login;
        bool online;
        const char* recvLabel;
        const char* tag;
        int turn;
        KestrelApp::Platform::TrayIcon* expected;
        const char* tip;
    } cases[] = {
        {false, false, "受信FAX", "", -1, form.notifyIcon1, "Kestrel(ﾛｸﾞｱｳﾄ)"},
        {false, true, "受信FAX(2)", "New-Fax", 0, form.notifyIcon1, "Kestrel(ﾛｸﾞｱｳﾄ)"},
        {true, false, "受信FAX(2)", "", 0, form.notifyIcon4, "Kestrel(ｵﾌﾗｲﾝ)"},
        {true, true, "受信FAX", "", -1, form.notifyIcon2, "Kestrel(ｵﾝﾗｲﾝ)"},
        {true, true, "受信FAX(1)", "", 1, form.notifyIcon3, "Kestrel(ｵﾝﾗｲﾝ)"},
        {true, true, "受信FAX", "New-Voice", -1, form.notifyIcon3, "Kestrel(ｵﾝﾗｲﾝ)"},
        {true, true, "受信FAX", "", 0, form.notifyIcon3, "Kestrel(ｵﾝﾗｲﾝ)"},
    };
    for (const auto& c : cases) {
        form.blnIsLogIn = c.login;
        form.blnIsOnline = c.online;
        form.lblRecvFax->setText(QString::fromUtf8(c.recvLabel));
        form.Tag = QString::fromUtf8(c.tag);
        form.UpdateTaskTrayIcon(c.turn);
        // Copies of a QIcon share their cache key, so equal keys mean that the image was taken
        // from the expected icon, with no pixels compared.
        EXPECT_EQ(form.notifyIcon->icon().cacheKey(), c.expected->icon().cacheKey())
            << c.login << c.online << c.recvLabel << c.tag << c.turn;
        EXPECT_EQ(form.notifyIcon->toolTip(), QString::fromUtf8(c.tip));
    }
    // A count on a service label counts as well.
    form.lblRecvFax->setText(QStringLiteral("受信FAX"));
    form.Tag.clear();
    // The label and the marker used above have been reset and the turn is -1, so this "(3)" is the
    // only thing left that can call for notifyIcon3.
    form.lblMSSendFax->setText(QStringLiteral("FAX送信履歴(3)"));
    form.UpdateTaskTrayIcon(-1);
    EXPECT_EQ(form.notifyIcon->icon().cacheKey(), form.notifyIcon3->icon().cacheKey());
}

TEST(Form1Window, ShowCommandWhileHiddenAndLoggedInActsOnThePendingView)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    form.blnIsLogIn = form.blnIsOnline = true;

    // Automatic update on: the marker's folder becomes current and the marker is cleared.
    form.xmlData.nUpdateAutomaticOperation = 1;
    form.hide();
    form.TaskTrayShowMnuItm_Click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Tag.isEmpty());

    // Set while the window is visible, and the activation handler is called directly, so this
    // checks the handler without the show command.
    form.Tag = TagNewFax;
    form.Form1_Activated();
    EXPECT_EQ(form.nSelFolder, SEL_FOLDER::MSRecvFax);
    EXPECT_TRUE(form.Tag.isEmpty());

    // Automatic update off: the marker picks the folder for the refresh.
    form.xmlData.nUpdateAutomaticOperation = 0;
    form.Tag = TagNewVoice;
    form.Form1_Activated();
    // Differs from the folder chosen in the step before, so the marker is seen to work with
    // automatic update off as well.
    EXPECT_EQ(form.nSelFolder, SEL_FOLDER::MSMessage);

    // Logged out: nothing is pending.
    form.blnIsLogIn = false;
    form.Tag = TagNewMail;
    form.Form1_Activated();
    EXPECT_TRUE(form.Tag.isEmpty());
    // The marker is dropped without being followed: TagNewMail would have led to MSSendFax, but
    // the folder stays the one chosen before.
    EXPECT_EQ(form.nSelFolder, SEL_FOLDER::MSMessage);
}

TEST(Form1Window, ShowCommandKeepsAPendingArrivalSoItsFolderIsShown)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    form.blnIsLogIn = form.blnIsOnline = true;
    form.xmlData.nUpdateAutomaticOperation = 1;
    const struct
    {
        const QString& tag;
        SEL_FOLDER folder;
    } cases[] = {
        {TagNewFax, SEL_FOLDER::MSRecvFax}, {TagNewMail, SEL_FOLDER::MSSendFax}, {TagNewVoice, SEL_FOLDER::MSMessage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        // None of the rows expects RecvFax, so a folder left over from the row before cannot pass
        // for the right one.
        form.nSelFolder = SEL_FOLDER::RecvFax;
        form.hide();
        // An arrival announced while the window was in the tray.
        form.Tag = c.tag;
        // The marker is set after hiding and before this call. The show command must leave it in
        // place, since the activation that follows reads it to choose the folder and only then
        // clears it.
        form.TaskTrayShowMnuItm_Click();
        // Lets an activation that is still queued run before the folder is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.nSelFolder, c.folder);
        EXPECT_TRUE(form.Tag.isEmpty());
    }
}

TEST(Form1Window, TheStatusFilesFirstPositionIsTheScreensMiddleWhoeverReadsItFirst)
{
    Form1World world;
    // Read before the status window was ever shown, as the options dialog or the window itself may.
    int x = 0, y = 0, view = -1, top = -1;
    // False because there is no file yet, but the position is filled in all the same. The second
    // read answers true with the same values, so the first one must have stored them.
    EXPECT_FALSE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    ASSERT_FALSE(screen.isEmpty());
    // Half the screen less a fixed offset: 1920 by 1080 gives 960 - 73 = 887 and 540 - 69 = 471.
    EXPECT_EQ(x, screen.width() / 2 - 73);
    EXPECT_EQ(y, screen.height() / 2 - 69);
    int x2 = 0, y2 = 0;
    EXPECT_TRUE(XmlStatusCls().Kestrel_StatusXmlRead(x2, y2, view, top));
    EXPECT_EQ(std::tie(x2, y2), std::tie(x, y));
}

TEST(Form1Window, TheWorkFolderBelongsToThisUserAloneAndAPlantedOneIsRefused)
{
    // lstat describes a link itself and not what it points to. If the path is missing the answer
    // is 0777, which cannot pass for the 0700 expected of a private folder.
    const auto modeOf = [](const QString& path) {
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0777u;
    };
    // A missing path gives -1, which matches neither this user nor the other one used below. This
    // also backs up the later check for 0777, which modeOf alone would pass for a missing folder.
    const auto ownerOf = [](const QString& path) {
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
    };
    {
        Form1World world;
        // Nothing of ours in the shared temporary folder; a folder left open is tightened.
        ASSERT_TRUE(QDir().mkpath(world.workDir()));
        // The mode is set explicitly because the one mkpath gives depends on the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(world.workDir()).constData(), 0777), 0);
        // The call does more than name the folder: it also narrows the rights of the folder and of
        // its parent to 0700, and answers the path with a slash at the end.
        const QString work = world.form->GetWorkFolder();
        EXPECT_EQ(work, world.workDir() + QLatin1Char('/'));
        EXPECT_FALSE(work.startsWith(world.tempDir()));
        EXPECT_EQ(modeOf(world.workDir()), 0700u);
        EXPECT_EQ(modeOf(QFileInfo(world.workDir()).path()), 0700u);
        EXPECT_EQ(ownerOf(world.workDir()), ::getuid());
    }
    {
        // A link planted at the name, pointing at a folder the client would otherwise write into.
        Form1World world;
        const QString elsewhere = world.env.root() + QStringLiteral("/elsewhere");
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        // Only the parent is made. The work folder itself must be missing, or the link could not
        // be created under its name.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(world.workDir()).path()));
        ASSERT_TRUE(QFile::link(elsewhere, world.workDir()));
        // An empty path is the refusal. The folder behind the link must stay empty, so nothing may
        // be written before the check.
        EXPECT_TRUE(world.form->GetWorkFolder().isEmpty());
        EXPECT_TRUE(world.log().contains(QStringLiteral("not a folder of this user alone")));
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
    // The skip leaves the test here, after the two parts above have already run for any user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    {
        Form1World world;
        ASSERT_TRUE(QDir().mkpath(world.workDir()));
        ASSERT_EQ(::chmod(QFile::encodeName(world.workDir()).constData(), 0777), 0);
        // This part runs as root, so any id other than 0 makes the folder somebody else's.
        ASSERT_EQ(::chown(QFile::encodeName(world.workDir()).constData(), 65534, 65534), 0);
        ASSERT_TRUE(TesselaTest::writeFile(world.workDir() + QStringLiteral("/theirs.tif"), "theirs"));
        EXPECT_TRUE(world.form->GetWorkFolder().isEmpty());
        // Neither taken over nor emptied at exit.
        EXPECT_EQ(ownerOf(world.workDir()), 65534u);
        EXPECT_EQ(modeOf(world.workDir()), 0777u);
        // The clean-up at exit applies the same ownership rule and answers false instead of
        // emptying the folder.
        EXPECT_FALSE(world.form->DeleteTempFolder());
        EXPECT_TRUE(QFileInfo::exists(world.workDir() + QStringLiteral("/theirs.tif")));
    }
}

TEST(Form1Window, ExitRemovesNothingThroughALinkOrAFolderOthersCanChange)
{
    struct Case
    {
        const char* what;
        // Plants the fault; answers the folder whose file must survive.
        std::function<QString(Form1World&)> plant;
    };
    // The folder gets mode 0700, so its own rights give no reason to refuse; only the link that
    // leads to it does.
    const auto keepsSecrets = [](Form1World& world) {
        const QString secrets = world.env.root() + QStringLiteral("/home/.ssh");
        EXPECT_TRUE(TesselaTest::writeFile(secrets + QStringLiteral("/id_rsa"), "key"));
        EXPECT_EQ(::chmod(QFile::encodeName(secrets).constData(), 0700), 0);
        return secrets;
    };
    const Case cases[] = {
        {"a link at the work folder",
         [&](Form1World& world) {
             const QString secrets = keepsSecrets(world);
             EXPECT_TRUE(QDir().mkpath(QFileInfo(world.workDir()).path()));
             EXPECT_TRUE(QFile::link(secrets, world.workDir()));
             return secrets;
         }},
        {"a link at the program's cache folder",
         [&](Form1World& world) {
             // Here the link is one level higher. Seen through it, the work folder is a real
             // directory with mode 0700, so checking that folder alone would find nothing wrong;
             // its parent has to be checked too.
             const QString elsewhere = world.env.root() + QStringLiteral("/elsewhere");
             EXPECT_TRUE(TesselaTest::writeFile(elsewhere + QStringLiteral("/TesselaTemp/id_rsa"), "key"));
             EXPECT_EQ(::chmod(QFile::encodeName(elsewhere + QStringLiteral("/TesselaTemp")).constData(), 0700), 0);
             EXPECT_TRUE(QDir().mkpath(world.env.root() + QStringLiteral("/cache")));
             EXPECT_TRUE(QFile::link(elsewhere, QFileInfo(world.workDir()).path()));
             return elsewhere + QStringLiteral("/TesselaTemp");
         }},
        {"a cache folder inside a folder anybody can change",
         [&](Form1World& world) {
             // No link this time: the work folder and its parent are both private. Only the root
             // above them is open to everyone, and whoever can write there can rename what lies in
             // it, so the check has to go further up the path.
             EXPECT_TRUE(TesselaTest::writeFile(world.workDir() + QStringLiteral("/id_rsa"), "key"));
             EXPECT_EQ(::chmod(QFile::encodeName(world.workDir()).constData(), 0700), 0);
             EXPECT_EQ(::chmod(QFile::encodeName(QFileInfo(world.workDir()).path()).constData(), 0700), 0);
             EXPECT_EQ(::chmod(QFile::encodeName(world.env.root()).constData(), 0777), 0);
             return world.workDir();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form1World world;
        const QString kept = c.plant(world);
        // Both ways of deleting must answer false and leave the file's contents as they were,
        // whichever level of the path is at fault.
        EXPECT_FALSE(world.form->DeleteTempFolder());
        EXPECT_FALSE(world.form->DeleteTempFile());
        EXPECT_EQ(TesselaTest::readFile(kept + QStringLiteral("/id_rsa")), QByteArray("key"));
        EXPECT_TRUE(world.log().contains(QStringLiteral("Form1::DeleteTempFolder")));
        // Takes back the 0777 of the third case while the world still exists; the other two cases
        // pass through here as well.
        EXPECT_EQ(::chmod(QFile::encodeName(world.env.root()).constData(), 0700), 0);
    }
}

TEST(Form1Window, ExitSequenceClearsTheHandleWorkFolderAndTray)
{
    Form1World world;
    Form1& form = *world.form;
    AdapterWindow adapter;
    world.showAndActivate();
    // Set by hand, as if the adapter had been found at the start, so that the exit has a window to
    // send WM_APP_EXIT to.
    form.bFax_adapter = true;
    form.hAdapterWnd = adapter.endpoint.handle();
    const QString work = world.workDir();
    // Lies in a subfolder, so the work folder can only disappear if its whole tree is removed.
    ASSERT_TRUE(TesselaTest::writeFile(work + QStringLiteral("/sub/file.tif"), "x"));

    form.TaskTrayAppEndMnuItm->trigger();

    EXPECT_TRUE(g_bUnLoad);
    EXPECT_EQ(registryText(RegValue::WndHWND), QStringLiteral("0"));
    EXPECT_FALSE(QDir(work).exists());
    EXPECT_FALSE(form.notifyIcon->isVisible());
    EXPECT_FALSE(form.isVisible());
    // Nobody is logged in, so the count of waiting faxes is 0 and the exit asks nothing.
    EXPECT_TRUE(world.boxes.shown().empty());
    ASSERT_TRUE(TesselaTest::waitFor([&] { return adapter.count("WM_APP_EXIT") == 1; }));
    EXPECT_TRUE(world.log().contains(QStringLiteral("○▲End(KestrelApp::Form1::AppEndMnuItm_Click)")));
}

TEST(Form1Window, ExitAsksAboutWaitingFaxesAndCancelKeepsThePollingRunning)
{
    Form1World world;
    Form1& form = *world.form;
    world.showAndActivate();
    const QString waiting = world.env.root() + QStringLiteral("/send/temp_adapter/0312345678");
    ASSERT_TRUE(TesselaTest::writeFile(waiting + QStringLiteral("/MLSF20261201093000_0611112222.tif"), "II*"));
    RegCls store;
    // The count takes its folder from this stored value, so it has to be written before the count
    // is read.
    ASSERT_TRUE(store.WriteValue(QLatin1String(RegValue::SendPath), waiting));
    form.blnIsLogIn = true;
    form.blnIsOnline = false;
    ASSERT_EQ(form.GetCountWaitSendFax(), 1);

    // The answer is queued before the exit is called, because the box is shown and answered within
    // that call.
    world.boxes.answer(MsgResult::Cancel);
    form.AppEndMnuItm_Click();
    ASSERT_EQ(world.boxes.shown().size(), 1u);
    const auto& box = world.boxes.last();
    EXPECT_EQ(box.text, QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"));
    EXPECT_EQ(box.caption, QStringLiteral("Tessela"));
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.buttons, MsgButtons::YesNoCancel);
    EXPECT_FALSE(g_bUnLoad);
    // The test never starts the timer itself, so cancelling has to leave it active and not merely
    // end the exit early.
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
    EXPECT_TRUE(form.notifyIcon->isVisible());

    // No keeps the faxes and ends.
    world.boxes.answer(MsgResult::No);
    // The second exit starts from the state that Cancel left, so cancelling must not block a later
    // one.
    form.AppEndMnuItm_Click();
    EXPECT_TRUE(g_bUnLoad);
    EXPECT_FALSE(form.CheckArrivedMailTmr->isActive());
    EXPECT_TRUE(QFile::exists(waiting + QStringLiteral("/MLSF20261201093000_0611112222.tif")));
}

TEST(Form1Window, WaitingFaxCountNeedsLoginAndTheNamePattern)
{
    Form1World world;
    Form1& form = *world.form;
    const QString waiting = world.env.root() + QStringLiteral("/waiting");
    // Only the first two fit: the second shows that letter case and a further "_" do not matter,
    // while the others lack the "_", the prefix or the extension.
    for (const char* name : {"MLSF20261201093000_0611112222.tif", "MLSF20261201093100_0611112222_N.TIF",
                             "MLSF20261201093200.tif", "other_1.tif", "MLSF20261201093000_0611112222.pdf"})
        ASSERT_TRUE(TesselaTest::writeFile(waiting + QLatin1Char('/') + QLatin1String(name), "x"));
    // A folder whose name fits the pattern; it must not be counted as a fax.
    ASSERT_TRUE(QDir().mkpath(waiting + QStringLiteral("/MLSF_sub_dir.tif")));
    RegCls store;
    ASSERT_TRUE(store.WriteValue(QLatin1String(RegValue::SendPath), waiting));

    // The files are already there, so the 0 comes from the missing login alone.
    EXPECT_EQ(form.GetCountWaitSendFax(), 0);
    form.blnIsLogIn = true;
    EXPECT_EQ(form.GetCountWaitSendFax(), 2);
    // A stored path without a folder behind it counts as no waiting faxes, even when logged in.
    ASSERT_TRUE(store.WriteValue(QLatin1String(RegValue::SendPath), waiting + QStringLiteral("/missing")));
    EXPECT_EQ(form.GetCountWaitSendFax(), 0);
}
