// Automatic download: the account's mirror of the server folders, against a local Kestrel service.
#include "server_window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp;
using namespace ServerTest;
using TesselaTest::KestrelSim;
using TesselaTest::SimFailMode;
using TesselaTest::SimFolder;

namespace {

// Logged-in server window with automatic download switched on and its base folder inside the test
// environment. A test adds messages to the simulated service, calls UpdateServerFolderInfo and
// compares the files on disk and the requests received.
class AutoDownload : public LoggedInServerWindow
{
protected:
    void SetUp() override
    {
        LoggedInServerWindow::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the lines below could use a form that was never created.
        if (HasFatalFailure())
            return;
        form->xmlData.nAutoDownload = 1;
        form->xmlData.pstrAutoDownloadFolderName = env.root() + QStringLiteral("/AutoDownload");
        // The mirror lives in a folder named after the subscriber's number below the base folder.
        // This path is not recomputed, so a test that changes the base folder cannot use files()
        // for the new place.
        user = env.root() + QStringLiteral("/AutoDownload/") + Tel;
    }

    // Sorted by name, so the lists can be compared directly. A folder that does not exist gives an
    // empty list just as an empty folder does; a test that cares about the difference has to check
    // for existence itself.
    QStringList files(const char* folder) const
    {
        return QDir(user + QLatin1Char('/') + QLatin1String(folder)).entryList(QDir::Files, QDir::Name);
    }

    // Counts only the requests for received messages. The texts of send results are fetched from
    // the same address, so the plain number of requests would mix the two.
    int recvDownloads() const
    {
        int n = 0;
        for (const QJsonValue& request : sim().received(QStringLiteral("/ts/data")))
            n += KestrelSim::field(request.toObject(), QStringLiteral("data_section")) == QStringLiteral("recv");
        return n;
    }

    QString user;
};

} // namespace

TEST_F(AutoDownload, MirrorsFaxesAndSendResultsAndFollowsDeletions)
{
    // The id that add returns becomes part of the file name. The offset in the date is dropped,
    // not applied: 12:34:56.123456+09 appears as 123456 in the name.
    const QString fax1 =
        add(SimFolder::Fax, {{"pages", 1}, {"number", "0311112222"}, {"datetime", "2012-03-15 12:34:56.123456+09"}});
    // The empty number stands for a withheld caller and appears as ten zeros in the file name.
    const QString fax2 =
        add(SimFolder::Fax, {{"pages", 2}, {"number", ""}, {"datetime", "2012-03-15 12:35:00.000001+09"}});
    const QString sent = add(
        SimFolder::Send,
        {{"pages", 1}, {"number", "0455556666"}, {"report", "送信結果：正常"}, {"datetime", "2012-03-16 08:00:00"}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));

    EXPECT_EQ(files("rfax"),
              (QStringList{QStringLiteral("MCRF20120315123456_0311112222.") + fax1 + QStringLiteral(".tif"),
                           QStringLiteral("MCRF20120315123500_0000000000.") + fax2 + QStringLiteral(".tif")}));
    const QString resultFile = QStringLiteral("MCSF20120316080000_0455556666.") + sent + QStringLiteral(".txt");
    EXPECT_EQ(files("sfax"), QStringList{resultFile});
    EXPECT_EQ(TesselaTest::readFile(user + QStringLiteral("/sfax/") + resultFile),
              QStringLiteral("送信結果：正常").toUtf8());
    // Folders are made when a message of theirs is first checked: no voice message, no folder.
    EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/message")));
    // The service was told both faxes are opened; the client's list keeps them unread until the next refresh.
    for (const QJsonValue& record : sim().folder(Tel, SimFolder::Fax))
        EXPECT_TRUE(record.toObject()[QStringLiteral("is_read")].toBool());
    EXPECT_EQ(form->lblMSRecvFax->text(), QStringLiteral("受信FAX(2)"));

    // Nothing is fetched again; a fax deleted on the service and a stray file go.
    ASSERT_TRUE(sim().clearReceived());
    // The fax list has to be on screen before a row can be found and selected in it.
    form->lblMSRecvFax_Click();
    list().clearSelection();
    list().topLevelItem(rowOf(fax1))->setSelected(true);
    // The answer is set before the delete, because the delete asks for confirmation while it runs.
    boxes.answer(Platform::MsgResult::Yes);
    form->mnuE_Delete_Click();
    // The service must have dropped the fax already, or the refresh below would have no deletion
    // to follow.
    ASSERT_EQ(sim().folder(Tel, SimFolder::Fax).size(), 1);
    ASSERT_TRUE(TesselaTest::writeFile(user + QStringLiteral("/rfax/notes.txt"), "mine"));
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(files("rfax"),
              QStringList{QStringLiteral("MCRF20120315123500_0000000000.") + fax2 + QStringLiteral(".tif")});
    EXPECT_EQ(files("sfax"), QStringList{resultFile});
    EXPECT_EQ(recvDownloads(), 0);
    // Stricter than the count before it: the text of the send result was not requested again
    // either.
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/data")).isEmpty());
}

// A complete mirror of several messages per folder: the next refresh fetches nothing and marks nothing opened
// again (each folder is listed once per pass, and a listing of the same folder sees all its files).
TEST_F(AutoDownload, ACompleteMirrorOfManyMessagesFetchesNothingAgain)
{
    for (int i = 0; i < 3; ++i) {
        add(SimFolder::Fax, {{"pages", 1}});
        add(SimFolder::Msg, {{"seconds", 2}});
    }
    add(SimFolder::Send, {{"pages", 1}, {"report", "送信結果：正常"}});
    add(SimFolder::Send, {{"pages", 1}, {"report", "送信結果：正常"}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    ASSERT_EQ(files("rfax").size(), 3);
    ASSERT_EQ(files("message").size(), 3);
    ASSERT_EQ(files("sfax").size(), 2);

    ASSERT_TRUE(sim().clearReceived());
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/data")).isEmpty());
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/read")).isEmpty());
    EXPECT_EQ(files("rfax").size(), 3);
}

TEST_F(AutoDownload, FaxFormatChangeDoesNotFetchAgain)
{
    add(SimFolder::Fax, {{"pages", 1}});
    add(SimFolder::Msg, {{"seconds", 4}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    ASSERT_EQ(files("rfax").size(), 1);
    ASSERT_EQ(files("message").size(), 1);
    EXPECT_TRUE(files("message").first().endsWith(QStringLiteral(".wav")));

    ASSERT_TRUE(sim().clearReceived());
    // Switches newly downloaded faxes from tif to pdf. The mirror has to recognise the fax it
    // already holds by something other than the full file name, or it would fetch a second copy
    // and treat the first as stray.
    form->xmlData.nFaxFormat = 1;
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(recvDownloads(), 0);
    ASSERT_EQ(files("rfax").size(), 1);
    EXPECT_TRUE(files("rfax").first().endsWith(QStringLiteral(".tif")));
}

TEST_F(AutoDownload, UnreachableOrGarbledServiceKeepsEverything)
{
    add(SimFolder::Fax, {{"pages", 1}});
    add(SimFolder::Send, {{"pages", 1}, {"report", "ok"}});
    add(SimFolder::Msg, {{"seconds", 4}});
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    ASSERT_EQ(files("rfax").size(), 1);
    ASSERT_EQ(files("sfax").size(), 1);
    ASSERT_EQ(files("message").size(), 1);

    // Every request fails: the lists come back empty, the mirror stays.
    ASSERT_TRUE(sim().failNext(50, SimFailMode::Http500));
    // The call returns true although every request failed; the failure shows only in the two flags
    // below.
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_FALSE(form->blnIsOnline);
    EXPECT_FALSE(form->bLastUpdateServerFolder);
    EXPECT_EQ(files("rfax").size(), 1);
    EXPECT_EQ(files("sfax").size(), 1);
    EXPECT_EQ(files("message").size(), 1);
    // Fifty failures were queued so that the whole refresh is covered; the unused ones must go
    // before the next step.
    ASSERT_TRUE(sim().clearFaults());

    // An answer that is no JSON at all counts as an empty folder for the list, never as every message deleted.
    ASSERT_TRUE(sim().malformedNext(1, QStringLiteral("/ts/update")));
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(files("rfax").size(), 1);
    EXPECT_EQ(files("sfax").size(), 1);
    EXPECT_EQ(files("message").size(), 1);

    // "New only" with the connection dropped: the lists fall back to the previous ones, the mirror stays.
    ASSERT_TRUE(sim().clearFaults());
    // A good refresh in between renews the lists that the next step falls back on. Without it the
    // earlier failures would have left them empty, and the count of 1 below could not hold.
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    ASSERT_TRUE(sim().failNext(50, SimFailMode::Close));
    ASSERT_TRUE(form->UpdateServerFolderInfo(2));
    EXPECT_FALSE(form->blnIsOnline);
    EXPECT_EQ(form->httpCov.nFaxListCnt, 1);
    EXPECT_EQ(files("rfax").size(), 1);
    EXPECT_EQ(files("sfax").size(), 1);
    EXPECT_EQ(files("message").size(), 1);
}

// Only the first of the two result downloads is set to fail. The second would have succeeded, so a
// single received request proves that the refresh stopped asking after the failure.
TEST_F(AutoDownload, FailedResultTextStopsTheSendResultsOfThisRefresh)
{
    add(SimFolder::Send, {{"pages", 1}, {"report", "a"}});
    add(SimFolder::Send, {{"pages", 1}, {"report", "b"}});
    ASSERT_TRUE(sim().failNext(1, SimFailMode::Http500, QStringLiteral("/ts/data")));
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_TRUE(files("sfax").isEmpty());
    EXPECT_EQ(sim().received(QStringLiteral("/ts/data")).size(), 1);
    EXPECT_FALSE(form->blnIsOnline);

    // The next refresh fetches both.
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    // Both texts arrive now, so the failed attempt left nothing behind that marks them as already
    // fetched.
    EXPECT_EQ(files("sfax").size(), 2);
    EXPECT_TRUE(form->blnIsOnline);
}

TEST_F(AutoDownload, ALinkOrAForeignFolderInTheMirrorsPlaceIsRefusedAndNothingThereIsDeleted)
{
    struct Case
    {
        // Printed with a failure inside the loop, so it tells which of the cases broke.
        const char* what;
        bool needsRoot;
        // Plants the fault under the subscriber's folder user; answers the folder whose file must survive.
        std::function<QString(const QString& user, const QString& precious)> plant;
    };
    const Case cases[] = {
        {"rfax is a link to the user's documents", false,
         [](const QString& user, const QString& precious) {
             EXPECT_TRUE(QDir().mkpath(user));
             // The link stands exactly where the mirror expects its own folder, so following it
             // would mean cleaning up in precious.
             EXPECT_TRUE(QFile::link(precious, user + QStringLiteral("/rfax")));
             return precious;
         }},
        {"the subscriber's folder is a link", false,
         [](const QString& user, const QString& precious) {
             // Only the parent is created, because the subscriber's folder itself has to be the
             // link.
             EXPECT_TRUE(QDir().mkpath(QFileInfo(user).path()));
             EXPECT_TRUE(QFile::link(QFileInfo(precious).path(), user));
             // Renamed so that the path through the link ends in a real folder called rfax. Only
             // the link one level higher gives it away, and the file now survives or dies under
             // the new name, which is returned.
             EXPECT_TRUE(QFile::rename(precious, QFileInfo(precious).path() + QStringLiteral("/rfax")));
             return QFileInfo(precious).path() + QStringLiteral("/rfax");
         }},
        {"rfax belongs to a co-worker", true,
         [](const QString& user, const QString& precious) {
             const QString rfax = user + QStringLiteral("/rfax");
             EXPECT_TRUE(QDir().mkpath(user));
             EXPECT_TRUE(QFile::rename(precious, rfax));
             // The folder is a real one in the right place; only its owner differs from the user
             // running the test.
             EXPECT_EQ(::chown(QFile::encodeName(rfax).constData(), 65534, 65534), 0);
             return rfax;
         }},
    };
    // One fax waits on the service for all cases, so every refresh has something to download and
    // the zero count below means refusal, not lack of work.
    const QString fax = add(SimFolder::Fax, {{"pages", 1}});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // handing a folder to another user needs root
        // A base folder shared with co-workers, as in an office.
        const QString base = env.root() + QStringLiteral("/shared%1").arg(++n);
        const QString precious = env.root() + QStringLiteral("/docs%1/precious").arg(n);
        ASSERT_TRUE(TesselaTest::writeFile(precious + QStringLiteral("/thesis.odt"), "mine"));
        ASSERT_TRUE(QDir().mkpath(base));
        // Set explicitly because the mode that mkpath gives is narrowed by the process umask.
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0777), 0);
        form->xmlData.pstrAutoDownloadFolderName = base;
        const QString kept = c.plant(base + QLatin1Char('/') + Tel, precious);
        ASSERT_TRUE(sim().clearReceived());

        ASSERT_TRUE(form->UpdateServerFolderInfo(1));
        // Compares the whole listing, so it catches a fax written into the foreign folder as well
        // as a deleted file.
        EXPECT_EQ(QDir(kept).entryList(QDir::Files), QStringList{QStringLiteral("thesis.odt")});
        EXPECT_EQ(TesselaTest::readFile(kept + QStringLiteral("/thesis.odt")), QByteArray("mine"));
        EXPECT_EQ(recvDownloads(), 0);
        QString log;
        const QDir logs(env.programDir() + QStringLiteral("/TsLog"));
        for (const QString& name : logs.entryList(QDir::Files))
            log += QString::fromUtf8(TesselaTest::readFile(logs.filePath(name)));
        EXPECT_TRUE(log.contains(QStringLiteral("refused, nothing done in it")));
    }
    // A sound mirror in the shared base is still filled.
    form->xmlData.pstrAutoDownloadFolderName = env.root() + QStringLiteral("/shared0");
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    const QStringList mirrored =
        QDir(env.root() + QStringLiteral("/shared0/") + Tel + QStringLiteral("/rfax")).entryList(QDir::Files);
    ASSERT_EQ(mirrored.size(), 1);
    EXPECT_TRUE(mirrored.first().endsWith(QLatin1Char('.') + fax + QStringLiteral(".tif")));
}
