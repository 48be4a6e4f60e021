// Automatic download: the account's mirror of the server folders, against a local Kestrel service.
#include "server_window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

using namespace KestrelApp;
using namespace ServerTest;
using TesselaTest::KestrelSim;
using TesselaTest::SimFailMode;
using TesselaTest::SimFolder;

namespace {

class AutoDownload : public LoggedInServerWindow
{
protected:
    void SetUp() override
    {
        LoggedInServerWindow::SetUp();
        if (HasFatalFailure())
            return;
        form->xmlData.nAutoDownload = 1;
        form->xmlData.pstrAutoDownloadFolderName = env.root() + QStringLiteral("/AutoDownload");
        user = env.root() + QStringLiteral("/AutoDownload/") + Tel;
    }

    QStringList files(const char* folder) const
    {
        return QDir(user + QLatin1Char('/') + QLatin1String(folder)).entryList(QDir::Files, QDir::Name);
    }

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
    const QString fax1 =
        add(SimFolder::Fax, {{"pages", 1}, {"number", "0311112222"}, {"datetime", "2012-03-15 12:34:56.123456+09"}});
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
    form->lblMSRecvFax_Click();
    list().clearSelection();
    list().topLevelItem(rowOf(fax1))->setSelected(true);
    boxes.answer(Platform::MsgResult::Yes);
    form->mnuE_Delete_Click();
    ASSERT_EQ(sim().folder(Tel, SimFolder::Fax).size(), 1);
    ASSERT_TRUE(TesselaTest::writeFile(user + QStringLiteral("/rfax/notes.txt"), "mine"));
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(files("rfax"),
              QStringList{QStringLiteral("MCRF20120315123500_0000000000.") + fax2 + QStringLiteral(".tif")});
    EXPECT_EQ(files("sfax"), QStringList{resultFile});
    EXPECT_EQ(recvDownloads(), 0);
    EXPECT_TRUE(sim().received(QStringLiteral("/ts/data")).isEmpty());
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
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_FALSE(form->blnIsOnline);
    EXPECT_FALSE(form->bLastUpdateServerFolder);
    EXPECT_EQ(files("rfax").size(), 1);
    EXPECT_EQ(files("sfax").size(), 1);
    EXPECT_EQ(files("message").size(), 1);
    ASSERT_TRUE(sim().clearFaults());

    // An answer that is no JSON at all counts as an empty folder for the list, never as every message deleted.
    ASSERT_TRUE(sim().malformedNext(1, QStringLiteral("/ts/update")));
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    EXPECT_EQ(files("rfax").size(), 1);
    EXPECT_EQ(files("sfax").size(), 1);
    EXPECT_EQ(files("message").size(), 1);

    // "New only" with the connection dropped: the lists fall back to the previous ones, the mirror stays.
    ASSERT_TRUE(sim().clearFaults());
    ASSERT_TRUE(form->UpdateServerFolderInfo(1));
    ASSERT_TRUE(sim().failNext(50, SimFailMode::Close));
    ASSERT_TRUE(form->UpdateServerFolderInfo(2));
    EXPECT_FALSE(form->blnIsOnline);
    EXPECT_EQ(form->httpCov.nFaxListCnt, 1);
    EXPECT_EQ(files("rfax").size(), 1);
    EXPECT_EQ(files("sfax").size(), 1);
    EXPECT_EQ(files("message").size(), 1);
}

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
    EXPECT_EQ(files("sfax").size(), 2);
    EXPECT_TRUE(form->blnIsOnline);
}
