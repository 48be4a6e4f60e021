// Outgoing faxes of a logged-in main window against kestrel-sim: the uploads of the waiting faxes in their
// order, the stop at the first failure, the reservation time, the automatic sending's creation-time rule and
// the waiting-fax questions of login and logout.
#include "FerroxSimFixture.h"
#include "SessionTestSupport.h"

#include "dialogs/ClickableLabel.h"
#include "fax/FaxSendProgressFrm.h"
#include "fax/WaitingFaxFolder.h"

#include <QDir>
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

// Puts fax files into the waiting folder of a logged-in Form1, starts the sending directly, by
// menu, by the polling timer or by a window message, and then compares what the client and the
// service hold. A fax the service accepts moves from the waiting folder to the send folder under
// the same name and appears among the account's pending sends; a refused one stays where it is.
// The count of "/ts/send" requests shows whether a fax was tried at all or sent twice. Message
// boxes are answered in advance by a script, and the clock is set by the tests, so due times do
// not depend on the real time.
const QString kWaitingQuestion = QStringLiteral("送信待ちFAXがあります。送信待ちFAXを削除しますか？");

class FaxSendTest : public ::testing::Test
{
protected:
    // The waiting folder is read from the form after the login, and it must exist, because the
    // tests write straight into it.
    void SetUp() override
    {
        ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
        ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
        ASSERT_TRUE(s.logIn());
        waiting = form.GetWaitSendFaxFolder();
        ASSERT_FALSE(waiting.isEmpty());
        ASSERT_TRUE(QDir(waiting).exists());
        // Drops what the login showed, so the box counts in the tests start at zero.
        s.world.boxes.clear();
    }

    // The name matters: the sending takes the reservation time and the destination number from it.
    // EXPECT is used because gtest's ASSERT cannot be used in a function that returns a value.
    QString putFax(const QString& name, int pages = 1)
    {
        const QString path = QDir(waiting).filePath(name);
        EXPECT_TRUE(writeFaxImage(path, pages));
        return path;
    }
    // Just builds the path; whether a file is there is for the caller to check.
    QString sent(const QString& name) const { return QDir(form.xmlData.pstrFaxSendSendWorkFolderName).filePath(name); }
    // The service's own view of what it accepted, independent of the files the client moved.
    QJsonArray pendingSends() const
    {
        return s.sim.account(kTel).value(QStringLiteral("pending_sends")).toArray();
    }
    // Goes through the client's own listing and keeps its order, so comparing the result also
    // checks the order in which faxes are taken.
    QStringList waitingNames() const
    {
        QStringList names;
        for (const QFileInfo& f : WaitingFaxFolder::List(waiting))
            names << f.fileName();
        return names;
    }

    SessionWorld s;
    // A reference into the member above, which must therefore stay declared before it.
    Form1& form = s.form;
    QString waiting;
};

} // namespace

TEST_F(FaxSendTest, UploadsInOrderAndStopsAtTheFirstFailureLeavingTheRestWaiting)
{
    form.xmlData.nFaxSendAutomaticOperation = 1;
    form.xmlData.nFaxSendProgress = 1;
    // MLSF20261201090000_0311110001.tif stands for a reservation at 2026-12-01 09:00:00 to
    // 0311110001, as the pending send below confirms.
    putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"), 2);
    // Not a fax image: the service refuses it.
    ASSERT_TRUE(writeFile(QDir(waiting).filePath(QStringLiteral("MLSF20261201091000_0311110002.tif")), "text"));
    putFax(QStringLiteral("MLSF20261201092000_0311110003.tif"));
    // The timer must be running beforehand, or the check at the end that it runs again after the
    // failed pass would prove nothing.
    ASSERT_TRUE(form.CheckArrivedMailTmr->isActive());

    EXPECT_FALSE(form.SendFaxFolderUpload());

    EXPECT_TRUE(QFileInfo::exists(sent(QStringLiteral("MLSF20261201090000_0311110001.tif"))));
    // The refused fax and the untried one are left, in their order; a later pass would start with
    // the refused one.
    EXPECT_EQ(waitingNames(), (QStringList{QStringLiteral("MLSF20261201091000_0311110002.tif"),
                                           QStringLiteral("MLSF20261201092000_0311110003.tif")}));
    const QJsonArray pending = pendingSends();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0][QStringLiteral("destination_number")].toString(), QStringLiteral("0311110001"));
    EXPECT_EQ(pending[0][QStringLiteral("reserve_datetime")].toString(), QStringLiteral("2026-12-01 09:00:00"));
    EXPECT_EQ(pending[0][QStringLiteral("pages")].toInt(), 2);
    // The third was never tried.
    EXPECT_EQ(s.requests(QStringLiteral("/ts/send")), 2);
    // A refusal that keeps the session is the offline outcome, with its reason in the log.
    EXPECT_FALSE(form.blnIsOnline);
    EXPECT_TRUE(s.world.log().contains(QStringLiteral("Kestrelサーバーに接続できませんでした。[003]")));
    EXPECT_TRUE(s.world.boxes.shown().empty());

    // A fatal check, because the next lines use the window's pointer.
    ASSERT_TRUE(form.IsShowFaxSendProgressFrm());
    EXPECT_EQ(form.pFaxSendProgressFrm->State(), -2);
    EXPECT_EQ(form.pFaxSendProgressFrm->lblStatus->text(), QStringLiteral("【エラー】FAX送信予約処理に失敗しました。"));
    // The bracketed number is the count of faxes still waiting: three put in, one sent.
    EXPECT_EQ(form.lblWaitSendFax->text(), QStringLiteral("送信待ちFAX[2]"));
    EXPECT_TRUE(form.CheckArrivedMailTmr->isActive());
}

TEST_F(FaxSendTest, SendsEverythingAndReplacesAnOlderRecordOfTheSameName)
{
    form.xmlData.nFaxSendProgress = 1;
    putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    putFax(QStringLiteral("MLSF20261201091000_0311110002.tif"));
    // A file of the same name already lies in the send folder, so the move has to replace it and
    // not fail on it.
    ASSERT_TRUE(writeFile(sent(QStringLiteral("MLSF20261201090000_0311110001.tif")), "older record"));
    // The timer is stopped on purpose: the pass must leave it in the state it found it in, here
    // stopped, in the previous test running.
    form.CheckArrivedMailTmr->stop();

    EXPECT_TRUE(form.SendFaxFolderUpload());

    EXPECT_TRUE(waitingNames().isEmpty());
    EXPECT_EQ(pendingSends().size(), 2);
    EXPECT_NE(readFile(sent(QStringLiteral("MLSF20261201090000_0311110001.tif"))), QByteArray("older record"));
    EXPECT_TRUE(QFileInfo::exists(sent(QStringLiteral("MLSF20261201091000_0311110002.tif"))));
    ASSERT_TRUE(form.IsShowFaxSendProgressFrm());
    EXPECT_EQ(form.pFaxSendProgressFrm->State(), 3);
    // After several faxes the window shows the number of the last one sent.
    EXPECT_EQ(form.pFaxSendProgressFrm->lblTelNumber->text(), QStringLiteral("0311110002"));
    EXPECT_EQ(form.pFaxSendProgressFrm->lblEndTime->text(), QStringLiteral("2026/12/01 10:00:00")); // the clock's now
    // With nothing waiting the label has no bracketed count, not even a zero.
    EXPECT_EQ(form.lblWaitSendFax->text(), QStringLiteral("送信待ちFAX"));
    // A timer that was not running is not started.
    EXPECT_FALSE(form.CheckArrivedMailTmr->isActive());
    EXPECT_TRUE(s.world.boxes.shown().empty());
}

TEST_F(FaxSendTest, AStampThatIsNoDateSendsTheFilesTimeAsTheReservation)
{
    // Month 13 and day 99 make the stamp unusable as a date, but the number after the underscore
    // is still read from the name.
    const QString path = putFax(QStringLiteral("MLSF20261399999999_0455556666.tif"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Qt sets a file time only on an open file. This time must come back as the reservation time,
    // 2026-11-30 08:15:00.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 11, 30), QTime(8, 15, 0)), QFileDevice::FileModificationTime));
    file.close();

    EXPECT_TRUE(form.SendFaxFolderUpload());

    const QJsonArray pending = pendingSends();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0][QStringLiteral("destination_number")].toString(), QStringLiteral("0455556666"));
    EXPECT_EQ(pending[0][QStringLiteral("reserve_datetime")].toString(), QStringLiteral("2026-11-30 08:15:00"));
}

TEST_F(FaxSendTest, AutomaticSendingWaitsUntilAFaxIsOlderThanNowTheManualCommandDoesNot)
{
    const QString path = putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    // The rule goes by the creation time of the file, not by the stamp in its name, so the clock
    // is set relative to the time the file really has.
    const QDateTime made = WaitingFaxFolder::CreationTime(QFileInfo(path));
    s.world.clock.setNow(made.addSecs(-3600));
    // Despite its name, the method answers true when there is something to send automatically. An
    // hour before the creation it is false, one second after it is true.
    EXPECT_FALSE(form.CheckNoSendFileInFaxFolder());
    s.world.clock.setNow(made.addSecs(1));
    EXPECT_TRUE(form.CheckNoSendFileInFaxFolder());

    // The manual command sends whatever waits.
    s.world.clock.setNow(made.addSecs(-3600));
    // The clock stands an hour before the creation again, where the automatic check above said no.
    form.mnuF_Send_Click();
    EXPECT_TRUE(waitingNames().isEmpty());
    EXPECT_EQ(pendingSends().size(), 1);
    // The processing panel must not stay up after the command has finished.
    EXPECT_FALSE(form.pnlProcessing->isVisible());
}

TEST_F(FaxSendTest, ARefusedSessionAsksToLogInAgainAndKeepsTheFax)
{
    putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    // Ends the session at the service alone; the form still believes it is logged in and learns
    // otherwise from the refused upload.
    ASSERT_TRUE(s.sim.endSession(kTel));
    EXPECT_FALSE(form.SendFaxFolderUpload());
    EXPECT_EQ(s.boxesWith(QStringLiteral("Kestrelサーバーに接続できませんでした。ログインし直して下さい。")), 1);
    // The fax stays in the waiting folder, so it can go out after the new login.
    EXPECT_EQ(waitingNames().size(), 1);
}

TEST_F(FaxSendTest, AFailedOrGarbledUploadGoesOfflineWithoutAskingForANewLogin)
{
    putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    // The session's first upload fails in transfer, the second gets an answer that is no JSON: neither is the
    // service saying the session ended.
    ASSERT_TRUE(s.sim.failNext(1, SimFailMode::Http500, QStringLiteral("/ts/send")));
    // Both failures leave the fax waiting, so the second call tries the same file again.
    EXPECT_FALSE(form.SendFaxFolderUpload());
    ASSERT_TRUE(s.sim.malformedNext(1, QStringLiteral("/ts/send")));
    EXPECT_FALSE(form.SendFaxFolderUpload());

    EXPECT_FALSE(form.blnIsOnline);
    EXPECT_TRUE(s.world.log().contains(QStringLiteral("Kestrelサーバーに接続できませんでした。[003]")));
    EXPECT_EQ(s.boxesWith(QStringLiteral("Kestrelサーバーに接続できませんでした。ログインし直して下さい。")), 0);
    // Being offline and being logged out are separate states: the connection flag falls, the login
    // stays.
    EXPECT_TRUE(form.blnIsLogIn);
    EXPECT_EQ(waitingNames().size(), 1);
}

TEST_F(FaxSendTest, LogoutAndLoginAskAboutWaitingFaxes)
{
    putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    putFax(QStringLiteral("MLSF20261201091000_0311110002.tif"));
    putFax(QStringLiteral("MLSF20261201092000_0311110003.tif"));

    // Cancel keeps the login and the faxes.
    s.world.boxes.answer(MsgResult::Cancel);
    form.mnuF_Logout_Click();
    ASSERT_EQ(s.world.boxes.shown().size(), 1u);
    EXPECT_EQ(s.world.boxes.last().text, kWaitingQuestion);
    EXPECT_EQ(s.world.boxes.last().caption, QStringLiteral("Tessela"));
    EXPECT_EQ(s.world.boxes.last().icon, MsgIcon::Question);
    // The logout can be called off, so it offers Cancel; the question at the login has just Yes
    // and No, as checked further down.
    EXPECT_EQ(s.world.boxes.last().buttons, MsgButtons::YesNoCancel);
    EXPECT_TRUE(form.blnIsLogIn);
    EXPECT_EQ(waitingNames().size(), 3);
    // The service was not told either: the session stays valid there.
    EXPECT_EQ(s.requests(QStringLiteral("/ts/logout")), 0);
    EXPECT_FALSE(s.sim.sessionId(kTel).isEmpty());

    // No logs out and keeps them; at the next login No keeps them and shows their count.
    s.world.boxes.answer(MsgResult::No);
    form.mnuF_Logout_Click();
    EXPECT_FALSE(form.blnIsLogIn);
    EXPECT_EQ(waitingNames().size(), 3);
    // Forgets the boxes so far, so the count below is of the login's question alone.
    s.world.boxes.clear();
    s.world.boxes.answer(MsgResult::No);
    ASSERT_TRUE(s.logIn());
    ASSERT_EQ(s.boxesWith(kWaitingQuestion), 1);
    EXPECT_EQ(s.world.boxes.last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(waitingNames().size(), 3);
    EXPECT_EQ(form.lblWaitSendFax->text(), QStringLiteral("送信待ちFAX[3]"));

    // Yes at the login deletes them all.
    s.world.boxes.answer(MsgResult::No); // the logout's question
    form.mnuF_Logout_Click();
    // Set after the logout has used its own answer, so this Yes belongs to the login.
    s.world.boxes.answer(MsgResult::Yes);
    ASSERT_TRUE(s.logIn());
    EXPECT_TRUE(waitingNames().isEmpty());
    EXPECT_EQ(form.lblWaitSendFax->text(), QStringLiteral("送信待ちFAX"));
}

TEST_F(FaxSendTest, ThePollingPassSendsNothingWhileEveryWaitingFaxIsNewerThanNow)
{
    form.xmlData.nFaxSendAutomaticOperation = 1;
    const QString first = putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    const QDateTime made = WaitingFaxFolder::CreationTime(QFileInfo(first));
    // Moves the last run back by exactly the fax interval, so the pass finds the outgoing work due
    // at the given time. The pass then stamps dtLastFaxSend with that time, which tells a pass
    // that ran and sent nothing from one that skipped the work.
    auto runDuePass = [&](const QDateTime& now) {
        s.world.clock.setNow(now);
        form.dtLastFaxSend = now.addSecs(-form.httpCov.nFaxInterval);
        form.CheckArrivedMailTmr_Elapsed();
        EXPECT_EQ(form.dtLastFaxSend, now); // the outgoing-fax work was due and ran
    };

    runDuePass(made.addSecs(-3600));
    EXPECT_EQ(s.requests(QStringLiteral("/ts/send")), 0);
    EXPECT_EQ(waitingNames().size(), 1);

    // As soon as one of them is older than now, the pass sends all of them.
    settle(50);
    const QString second = putFax(QStringLiteral("MLSF20261201091000_0311110002.tif"));
    const QDateTime now = made.addMSecs(1);
    // Now lies 1 ms after the first fax and before the second. Without this the test could pass
    // with both faxes older than now.
    ASSERT_GT(WaitingFaxFolder::CreationTime(QFileInfo(second)), now);
    runDuePass(now);
    // The second fax is newer than now and still goes: the time rule decides whether the pass
    // sends, not which faxes it takes.
    EXPECT_EQ(s.requests(QStringLiteral("/ts/send")), 2);
    EXPECT_TRUE(waitingNames().isEmpty());
}

TEST_F(FaxSendTest, YesAtTheLogoutOrTheExitQuestionDeletesTheWaitingFaxesFirst)
{
    putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    putFax(QStringLiteral("MLSF20261201091000_0311110002.tif"));
    s.world.boxes.answer(MsgResult::Yes);
    form.mnuF_Logout_Click();
    ASSERT_EQ(s.boxesWith(kWaitingQuestion), 1);
    EXPECT_TRUE(waitingNames().isEmpty());
    EXPECT_FALSE(form.blnIsLogIn);
    // Unlike after Cancel, the service has been told and no longer holds a session for the
    // account.
    EXPECT_TRUE(s.sim.sessionId(kTel).isEmpty());

    ASSERT_TRUE(s.logIn());
    // The count runs on from the logout before, so an unchanged 1 means the login did not ask.
    EXPECT_EQ(s.boxesWith(kWaitingQuestion), 1); // nothing waited at this login
    putFax(QStringLiteral("MLSF20261201092000_0311110003.tif"));
    s.world.boxes.answer(MsgResult::Yes);
    form.AppEndMnuItm_Click();
    ASSERT_EQ(s.boxesWith(kWaitingQuestion), 2);
    EXPECT_EQ(s.world.boxes.last().buttons, MsgButtons::YesNoCancel);
    EXPECT_TRUE(waitingNames().isEmpty());
    // The exit was carried through: with Yes answered, the question did not hold it up.
    EXPECT_TRUE(g_bUnLoad);
    EXPECT_FALSE(form.blnIsLogIn);
    EXPECT_TRUE(s.sim.sessionId(kTel).isEmpty());
    // An empty waiting folder alone could also mean the faxes were sent on the way out; the
    // service having none rules that out.
    EXPECT_TRUE(pendingSends().isEmpty()); // deleted, never sent
}

TEST_F(FaxSendTest, TriggersArrivingDuringAnUploadPassFollowItAndSendNothingTwice)
{
    form.xmlData.nFaxSendAutomaticOperation = 1;
    const QString first = putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    putFax(QStringLiteral("MLSF20261201091000_0311110002.tif"));
    // A minute after the first fax was made, so the automatic rule would let the polling pass send
    // if it were not held back.
    s.world.clock.setNow(WaitingFaxFolder::CreationTime(QFileInfo(first)).addSecs(60));
    // A day back makes the outgoing work overdue for the polling pass that arrives in the middle.
    form.dtLastFaxSend = s.world.clock.now().addDays(-1);
    // Offline after a refresh that missed a folder: the first upload's success asks for a full refresh, whose
    // automatic download lets events through. There the adapter's notice and a polling pass arrive.
    form.SetConnectionStatus(false, QStringLiteral("test"), QStringLiteral("offline"));
    ASSERT_FALSE(form.blnIsOnline);
    form.bLastUpdateServerFolder = false;
    form.xmlData.nAutoDownload = 1;
    form.xmlData.pstrAutoDownloadFolderName = s.world.env.root() + QStringLiteral("/AutoDownload");
    // Gives the automatic download something to fetch during the refresh.
    s.sim.addMessage(kTel, SimFolder::Fax, {{"pages", 1}});
    int arrivals = 0;
    s.world.clock.onProcessEvents = [&] {
        // The triggers fire at the first arrival alone. They run client code that may let events
        // through again, and without the counter they would start themselves over and over.
        if (++arrivals != 1)
            return;
        form.WndProc(form.lWM_User_KESTREL, 2, 0);
        form.CheckArrivedMailTmr_Elapsed();
    };

    EXPECT_TRUE(form.SendFaxFolderUpload());

    // Shows that the hook was really reached; otherwise the checks below would hold without any
    // trigger having arrived.
    EXPECT_GE(arrivals, 1);
    EXPECT_TRUE(form.blnIsOnline);
    QStringList destinations;
    for (const QJsonValue& send : pendingSends())
        destinations << send[QStringLiteral("destination_number")].toString();
    // Sorted because the point is that each destination appears exactly once, not the order the
    // service lists them in.
    destinations.sort();
    EXPECT_EQ(destinations, (QStringList{QStringLiteral("0311110001"), QStringLiteral("0311110002")}));
    // Three triggers in all, the direct call, the notice and the polling pass, but one request for
    // each of the two faxes.
    EXPECT_EQ(s.requests(QStringLiteral("/ts/send")), 2);
    EXPECT_TRUE(waitingNames().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(sent(QStringLiteral("MLSF20261201090000_0311110001.tif"))));
    EXPECT_TRUE(s.world.boxes.shown().empty());
    // The flag must be down again at the end, or later triggers would go on being put off.
    EXPECT_FALSE(form.bUploadPassRunning);
}

TEST_F(FaxSendTest, ASendingTriggerDuringAPassRunsOnceAfterIt)
{
    putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    // A pass runs further up the call stack: the trigger waits for it and is not lost.
    form.bUploadPassRunning = true;
    // Being put off counts as success for the caller, although nothing has been sent yet.
    EXPECT_TRUE(form.SendFaxFolderUpload());
    EXPECT_EQ(s.requests(QStringLiteral("/ts/send")), 0);
    EXPECT_EQ(waitingNames().size(), 1);
    form.bUploadPassRunning = false;
    // Catches up on the work that was put off. It has to come after the flag is cleared, or the
    // sending would be put off again.
    form.RunPutOffWork();
    EXPECT_EQ(s.requests(QStringLiteral("/ts/send")), 1);
    EXPECT_TRUE(waitingNames().isEmpty());
    // The request for another run is used up, so one trigger leads to one pass.
    EXPECT_FALSE(form.bSendFaxUploadAgain);
}

TEST_F(FaxSendTest, AFaxTheServiceTookButThatCannotBeMovedIsNeverSentAgain)
{
    const QString fax = putFax(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    putFax(QStringLiteral("MLSF20261201091000_0311110002.tif"));
    // A folder holds the first one's name in the send folder: the sent fax cannot take its place.
    const QString blocker = sent(QStringLiteral("MLSF20261201090000_0311110001.tif"));
    // The subfolder keeps the blocking folder from being empty, so a file cannot simply take its
    // place.
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/inside")));
    // Counts by caption, so boxes with another caption do not disturb the result.
    const auto errorBoxes = [&] {
        return std::count_if(s.world.boxes.shown().begin(), s.world.boxes.shown().end(),
                             [](const auto& box) { return box.caption == QStringLiteral("Error"); });
    };

    // The service accepted the first fax, but the move failed. The pass reports failure and stops
    // there, so there is one request and the second fax was not tried.
    EXPECT_FALSE(form.SendFaxFolderUpload());
    EXPECT_EQ(s.requests(QStringLiteral("/ts/send")), 1);
    EXPECT_EQ(errorBoxes(), 1);
    EXPECT_TRUE(QFileInfo::exists(fax));

    // Still blocked: the accepted one is not sent again and not shown again; the next one goes.
    EXPECT_TRUE(form.SendFaxFolderUpload());
    EXPECT_EQ(s.requests(QStringLiteral("/ts/send")), 2);
    EXPECT_EQ(errorBoxes(), 1);
    EXPECT_EQ(waitingNames(), QStringList{QStringLiteral("MLSF20261201090000_0311110001.tif")});

    // Unblocked: it only moves.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    EXPECT_TRUE(form.SendFaxFolderUpload());
    // The count stays at 2, one for each fax, so this pass moved the file without uploading it
    // again.
    EXPECT_EQ(s.requests(QStringLiteral("/ts/send")), 2);
    EXPECT_TRUE(waitingNames().isEmpty());
    // Existence alone would not do, since the blocking folder had the same path; it must now be a
    // file.
    EXPECT_TRUE(QFileInfo(blocker).isFile());
    EXPECT_EQ(pendingSends().size(), 2);
}
