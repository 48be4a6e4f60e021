// Faxes the adapter received locally, forwarded to the service by a logged-in main window (kestrel-sim).
#include "FerroxSimFixture.h"
#include "SessionTestSupport.h"

#include "dialogs/ClickableLabel.h"
#include "support/CoWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

class FaxForwardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
        ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
        ASSERT_TRUE(s.logIn());
        recv = form.xmlData.pstrFaxSendRecvWorkFolderName;
        ASSERT_TRUE(QDir().mkpath(recv));
        s.sim.clearReceived();
        s.world.boxes.clear();
    }
    QString inRecv(const QString& name) const { return QDir(recv).filePath(name); }
    QJsonArray faxFolder() const { return s.sim.folder(kTel, SimFolder::Fax); }

    SessionWorld s;
    Form1& form = s.form;
    QString recv;
};

} // namespace

TEST_F(FaxForwardTest, AFailedForwardPutsTheUnreadMarkBackTheNextFaxStillGoes)
{
    form.xmlData.nLocalRecvFaxForward = 1;
    // The first forward does not get through.
    ASSERT_TRUE(s.sim.failNext(1, SimFailMode::Http500, QStringLiteral("/ts/receive")));
    ASSERT_TRUE(writeFaxImage(inRecv(QStringLiteral("20261201090000_0311112222_N.tif"))));
    ASSERT_TRUE(writeFaxImage(inRecv(QStringLiteral("20261201091000_0322223333_N.tif")), 2));
    ASSERT_TRUE(writeFaxImage(inRecv(QStringLiteral("20261201080000_0333334444.tif")))); // already forwarded
    ASSERT_TRUE(form.CheckArrivedMailTmr->isActive());

    EXPECT_TRUE(form.ForwardLocalRecvFax()); // the last attempt's result

    EXPECT_TRUE(QFileInfo::exists(inRecv(QStringLiteral("20261201090000_0311112222_N.tif"))));
    EXPECT_FALSE(QFileInfo::exists(inRecv(QStringLiteral("20261201090000_0311112222.tif"))));
    EXPECT_TRUE(QFileInfo::exists(inRecv(QStringLiteral("20261201091000_0322223333.tif"))));
    EXPECT_FALSE(QFileInfo::exists(inRecv(QStringLiteral("20261201091000_0322223333_N.tif"))));
    // Both went up under their read names.
    const QJsonArray uploads = s.sim.received(QStringLiteral("/ts/receive"));
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(KestrelSim::part(uploads[0].toObject(), QStringLiteral("send_file"))[QStringLiteral("filename")],
              QStringLiteral("20261201090000_0311112222.tif"));
    EXPECT_EQ(KestrelSim::part(uploads[1].toObject(), QStringLiteral("send_file"))[QStringLiteral("filename")],
              QStringLiteral("20261201091000_0322223333.tif"));
    // The failed one switched the client offline with its reason; the next success brought it back.
    EXPECT_TRUE(s.world.log().contains(QStringLiteral("Kestrelサーバーに接続できませんでした。[003]")));
    EXPECT_TRUE(form.blnIsOnline);
    const QJsonArray faxes = faxFolder();
    ASSERT_EQ(faxes.size(), 1);
    EXPECT_EQ(faxes[0][QStringLiteral("sender_telnumber")].toString(), QStringLiteral("0322223333"));
    EXPECT_EQ(faxes[0][QStringLiteral("size")].toInt(), 2);
    EXPECT_EQ(form.lblRecvFax->text(), QStringLiteral("受信FAX(1)"));
    EXPECT_FALSE(form.bForwardLocalRecvFax);
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());

    // The next forward retries the one left unread.
    EXPECT_TRUE(form.ForwardLocalRecvFax());
    EXPECT_EQ(s.requests(QStringLiteral("/ts/receive")), 3);
    EXPECT_TRUE(QFileInfo::exists(inRecv(QStringLiteral("20261201090000_0311112222.tif"))));
    EXPECT_EQ(faxFolder().size(), 2);
    EXPECT_EQ(form.lblRecvFax->text(), QStringLiteral("受信FAX"));
}

// A co-worker who can write the shared receive folder plants an unread fax and, at its read name, a link to a
// start-up file of the user's: nothing is ever written through it.
TEST_F(FaxForwardTest, ALinkAtTheReadNameIsNeverWrittenThrough)
{
    CoWorker coworker;
    if (!coworker.available())
        GTEST_SKIP() << coworker.skipReason().toStdString();
    form.xmlData.nLocalRecvFaxForward = 1;
    ASSERT_TRUE(coworker.share(recv));
    const QString victim = QDir::homePath() + QStringLiteral("/.xsessionrc");
    const QString unread = inRecv(QStringLiteral("20261201090000_0311112222_N.tif"));
    const QString link = inRecv(QStringLiteral("20261201090000_0311112222.tif"));
    ASSERT_TRUE(writeFaxImage(unread));
    ASSERT_TRUE(QFile::link(victim, link));
    ASSERT_TRUE(coworker.own(unread));
    ASSERT_TRUE(coworker.own(link));
    // The link appears only once the fax is on its way up, after the pass looked at the name.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(s.sim.delayNext(1, 300, QStringLiteral("/ts/receive")));
    std::atomic<bool> done{false};
    std::thread planter([&] {
        while (!done && s.sim.received(QStringLiteral("/ts/receive")).isEmpty())
            std::this_thread::yield();
        QFile::link(victim, link);
        coworker.own(link);
    });
    form.ForwardLocalRecvFax();
    done = true;
    planter.join();

    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(unread));
    // Once more with the link there from the start: the fax is not even forwarded, and still nothing is written.
    form.ForwardLocalRecvFax();
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_TRUE(s.world.log().contains(QStringLiteral("cannot be marked read")));
}

TEST_F(FaxForwardTest, ASessionTheServiceEndedIsToldOnceNotForEveryFax)
{
    form.xmlData.nLocalRecvFaxForward = 1;
    ASSERT_TRUE(writeFaxImage(inRecv(QStringLiteral("20261201090000_0311112222_N.tif"))));
    ASSERT_TRUE(writeFaxImage(inRecv(QStringLiteral("20261201091000_0322223333_N.tif"))));
    ASSERT_TRUE(s.sim.endSession(kTel));
    const QString relogin = QStringLiteral("Kestrelサーバーに接続できませんでした。ログインし直して下さい。");

    form.ForwardLocalRecvFax();
    form.ForwardLocalRecvFax(); // the next pass, the session still ended

    EXPECT_EQ(s.boxesWith(relogin), 1);
    // Nothing was taken: both stay unread for a later session.
    EXPECT_TRUE(QFileInfo::exists(inRecv(QStringLiteral("20261201090000_0311112222_N.tif"))));
    EXPECT_TRUE(QFileInfo::exists(inRecv(QStringLiteral("20261201091000_0322223333_N.tif"))));
}

TEST_F(FaxForwardTest, SwitchedOffOrAlreadyRunningTouchesNothing)
{
    ASSERT_TRUE(writeFaxImage(inRecv(QStringLiteral("20261201091000_0322223333_N.tif"))));
    form.xmlData.nLocalRecvFaxForward = 0;
    EXPECT_TRUE(form.ForwardLocalRecvFax());
    form.xmlData.nLocalRecvFaxForward = 1;
    form.bForwardLocalRecvFax = true; // a forward is running further up the stack
    EXPECT_TRUE(form.ForwardLocalRecvFax());
    EXPECT_TRUE(QFileInfo::exists(inRecv(QStringLiteral("20261201091000_0322223333_N.tif"))));
    EXPECT_EQ(s.requests(QStringLiteral("/ts/receive")), 0);
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
}

TEST_F(FaxForwardTest, AForwardCutShortLeavesTheFaxUnreadForTheNextPass)
{
    form.xmlData.nLocalRecvFaxForward = 1;
    const QString unread = inRecv(QStringLiteral("20261201090000_0311112222_N.tif"));
    const QString read = inRecv(QStringLiteral("20261201090000_0311112222.tif"));
    ASSERT_TRUE(writeFaxImage(unread));
    // The service holds the upload a while; what lies on the disk meanwhile is what a client killed at that
    // moment would leave.
    ASSERT_TRUE(s.sim.delayNext(1, 1500, QStringLiteral("/ts/receive")));
    std::atomic<bool> sawUnread{false};
    std::atomic<bool> sawRead{false};
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        // Only while the service still holds the upload: a request whose answer the service has not made yet (its
        // status still 0) before and after the look at the disk. Once it answered, the client renames the fax.
        const auto held = [&] {
            const QJsonArray uploads = s.sim.received(QStringLiteral("/ts/receive"));
            return uploads.size() == 1 && uploads[0][QStringLiteral("status")].toInt() == 0;
        };
        while (!done) {
            if (held()) {
                const bool unreadThere = QFileInfo::exists(unread);
                const bool readThere = QFileInfo::exists(read);
                if (held()) {
                    sawUnread = sawUnread || unreadThere;
                    sawRead = sawRead || readThere;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    EXPECT_TRUE(form.ForwardLocalRecvFax());
    done = true;
    watcher.join();

    EXPECT_TRUE(sawUnread);
    EXPECT_FALSE(sawRead);
    // Once the service has it, it is read.
    EXPECT_TRUE(QFileInfo::exists(read));
    EXPECT_FALSE(QFileInfo::exists(unread));
    const QJsonArray uploads = s.sim.received(QStringLiteral("/ts/receive"));
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(KestrelSim::part(uploads[0].toObject(), QStringLiteral("send_file"))[QStringLiteral("filename")],
              QStringLiteral("20261201090000_0311112222.tif"));
    EXPECT_EQ(faxFolder().size(), 1);
}

TEST_F(FaxForwardTest, AForwardTheServiceTookButThatCannotBeMarkedReadIsNeverSentAgain)
{
    form.xmlData.nLocalRecvFaxForward = 1;
    const QString unread = inRecv(QStringLiteral("20261201090000_0311112222_N.tif"));
    const QString read = inRecv(QStringLiteral("20261201090000_0311112222.tif"));
    ASSERT_TRUE(writeFaxImage(unread));
    // While the service holds the upload, the read name is taken: once accepted, the fax cannot be renamed.
    ASSERT_TRUE(s.sim.delayNext(1, 1500, QStringLiteral("/ts/receive")));
    std::thread blocker([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s.sim.received(QStringLiteral("/ts/receive")).isEmpty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QDir().mkdir(read);
    });
    EXPECT_TRUE(form.ForwardLocalRecvFax());
    blocker.join();
    ASSERT_TRUE(QFileInfo(read).isDir());
    EXPECT_TRUE(QFileInfo::exists(unread));
    EXPECT_TRUE(s.world.log().contains(QStringLiteral(": forwarded, but cannot be marked read")));
    const auto unmarkedBoxes = [&] {
        return std::count_if(s.world.boxes.shown().begin(), s.world.boxes.shown().end(), [](const auto& box) {
            return box.text.contains(QStringLiteral("転送済みの印")) &&
                   box.text.contains(QStringLiteral("20261201090000_0311112222_N.tif"));
        });
    };
    EXPECT_EQ(unmarkedBoxes(), 1);

    // The next pass finds the name free: the fax is only marked read, not sent again, and nothing more is shown.
    ASSERT_TRUE(QDir().rmdir(read));
    form.ForwardLocalRecvFax();
    EXPECT_TRUE(QFileInfo(read).isFile());
    EXPECT_FALSE(QFileInfo::exists(unread));
    EXPECT_EQ(s.requests(QStringLiteral("/ts/receive")), 1);
    EXPECT_EQ(faxFolder().size(), 1);
    EXPECT_EQ(unmarkedBoxes(), 1);
}
