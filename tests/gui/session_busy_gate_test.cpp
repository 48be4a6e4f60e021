// The busy gate against kestrel-sim: commands that arrive while an operation holds it, and changes of the
// connection state reported in the middle of such an operation.

#include "SessionTestSupport.h"

#include <QAction>
#include <QDir>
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

namespace {

// Answers OK, or No to a question, and notes for every box whether commands were accepted while it was up.
struct GateAtEachBox final : Platform::MessageBox
{
    std::vector<std::pair<QString, bool>> seen;
    GateAtEachBox() { install(this); }
    ~GateAtEachBox() override { install(nullptr); }
    Platform::MsgResult show(const Platform::MsgRequest& request) override
    {
        seen.emplace_back(request.text, g_bCMenuClickEnabled);
        return request.buttons == Platform::MsgButtons::Ok ? Platform::MsgResult::Ok : Platform::MsgResult::No;
    }
};

} // namespace

TEST(SessionBusyGate, ARefreshInsideAnotherOperationLeavesTheGateToThatOperation)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.logIn());
    Form1& form = s.form;

    // Called while the gate is closed, the refresh leaves it closed.
    form.ClickingEnabled(false, false);
    form.UpdateServerFolderInfo(1);
    EXPECT_FALSE(g_bCMenuClickEnabled);
    EXPECT_FALSE(form.toolBarMenu->isEnabled());
    form.ClickingEnabled(true, true);

    // A fax waits, so the next login asks about it after its refresh of the folders: no command is accepted yet.
    QString sendPath;
    ASSERT_TRUE(RegCls::ReadQueryValue(QStringLiteral("SendPath"), sendPath));
    ASSERT_TRUE(QDir().mkpath(sendPath));
    ASSERT_TRUE(writeFile(sendPath + QStringLiteral("/MLSF20261201_0311112222.tif"), "II*\0"));
    s.world.boxes.answer(Platform::MsgResult::No);
    form.mnuF_Logout_Click();
    ASSERT_FALSE(form.blnIsLogIn);

    GateAtEachBox boxes;
    ASSERT_TRUE(s.logIn());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].first, QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？"));
    EXPECT_FALSE(boxes.seen[0].second);
    EXPECT_TRUE(g_bCMenuClickEnabled);
}

TEST(SessionBusyGate, AnActivationDuringAGatedRefreshWaitsForItAndRunsOnceAfterwards)
{
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.logIn());
    Form1& form = s.form;
    g_bFirstLoad = false;
    form.show();
    QCoreApplication::processEvents();
    form.xmlData.nUpdateAutomaticOperation = 0;
    ASSERT_EQ(form.nSelFolder, SEL_FOLDER::MSMessage);
    // A voice message to mirror: its download lets events through in the middle of the refresh.
    ASSERT_FALSE(s.sim.addMessage(kTel, SimFolder::Msg).isEmpty());
    form.xmlData.nAutoDownload = 1;
    form.xmlData.pstrAutoDownloadFolderName = s.world.env.root() + QStringLiteral("/AutoDownload");
    ASSERT_TRUE(s.sim.clearReceived());

    bool clicked = false;
    s.world.clock.onProcessEvents = [&] {
        if (clicked)
            return;
        clicked = true;
        // The fax kind of the desktop notification, chosen twice while the refresh runs.
        form.RecvNotification_KindInvoked(TagNewFax);
        form.RecvNotification_KindInvoked(TagNewFax);
    };
    form.toolBarMenu_ButtonClick(form.toolUpdate);
    s.world.clock.onProcessEvents = nullptr;

    ASSERT_TRUE(clicked) << "the refresh let no events through";
    // Nothing ran inside the refresh: one pass of three lists, the folder as it was.
    EXPECT_EQ(s.requests(QStringLiteral("/ts/update")), 3);
    EXPECT_EQ(form.nSelFolder, SEL_FOLDER::MSMessage);
    EXPECT_EQ(form.Tag, TagNewFax);
    // Once the refresh has ended, the activation acts on the marker, once.
    EXPECT_TRUE(waitFor([&] { return form.nSelFolder == SEL_FOLDER::MSRecvFax && form.Tag.isEmpty(); }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(s.requests(QStringLiteral("/ts/update")), 6);
    EXPECT_TRUE(g_bCMenuClickEnabled);
}
