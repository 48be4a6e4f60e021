// The busy gate against kestrel-sim: commands that arrive while an operation holds it, and changes of the
// connection state reported in the middle of such an operation.

#include "SessionTestSupport.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>

using namespace KestrelApp;
using namespace TesselaTest;

TEST(SessionBusyGate, ToolBarRefreshClickedDuringAGatedRefreshStartsNoSecondOne)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.logIn());
    Form1& form = s.form;
    // A voice message to mirror: its download lets events through in the middle of the refresh.
    ASSERT_FALSE(s.sim.addMessage(kTel, SimFolder::Msg).isEmpty());
    form.xmlData.nAutoDownload = 1;
    form.xmlData.pstrAutoDownloadFolderName = s.world.env.root() + QStringLiteral("/AutoDownload");
    ASSERT_TRUE(s.sim.clearReceived());
    // The received-fax list fails, so the refresh reports the client offline and then online again.
    ASSERT_TRUE(s.sim.failNext(1, SimFailMode::Http500, QStringLiteral("/ts/update")));

    bool clicked = false;
    bool toolBarEnabled = true;
    bool updateEnabled = true;
    s.world.clock.onProcessEvents = [&] {
        if (clicked)
            return;
        clicked = true;
        toolBarEnabled = form.toolBarMenu->isEnabled();
        updateEnabled = form.mnuF_Update->isEnabled();
        form.toolBarMenu_ButtonClick(form.toolUpdate);
    };
    form.toolBarMenu_ButtonClick(form.toolUpdate);
    s.world.clock.onProcessEvents = nullptr;

    ASSERT_TRUE(clicked) << "the refresh let no events through";
    EXPECT_FALSE(toolBarEnabled);
    EXPECT_FALSE(updateEnabled);
    EXPECT_TRUE(g_bCMenuClickEnabled);
    // One pass: three lists, one of them failed.
    EXPECT_EQ(s.requests(QStringLiteral("/ts/update")), 3);
    EXPECT_EQ(s.requests(QStringLiteral("/ts/data")), 1);
    EXPECT_TRUE(form.blnIsOnline);
    EXPECT_TRUE(form.toolBarMenu->isEnabled());
    EXPECT_TRUE(form.mnuF_Update->isEnabled());
}

TEST(SessionBusyGate, ToolBarIgnoresEveryButtonWhileTheGateIsClosed)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.logIn());
    Form1& form = s.form;
    ASSERT_TRUE(s.sim.clearReceived());

    form.ClickingEnabled(false, false);
    for (QAction* button : form.toolButtons)
        form.toolBarMenu_ButtonClick(button);
    // Neither a logout nor a refresh happened.
    EXPECT_TRUE(form.blnIsLogIn);
    EXPECT_TRUE(s.sim.received().isEmpty());
    EXPECT_FALSE(s.world.log().contains(QStringLiteral("手動更新")));

    form.ClickingEnabled(true, true);
    form.toolBarMenu_ButtonClick(form.toolUpdate);
    EXPECT_EQ(s.requests(QStringLiteral("/ts/update")), 3);
}
