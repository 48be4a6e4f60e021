// The journal of faxes the service accepted but that could not be put in place: which file it knows, across
// kinds, names of any form, a file that changed since, and a damaged journal file.
#include "fax/AcceptedFaxJournal.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace KestrelApp;
using namespace TesselaTest;
using Kind = AcceptedFaxJournal::Kind;

TEST(AcceptedFaxJournal, KnowsEachFaxAsItLiesAndForgetsItOnceInPlace)
{
    ScopedTestEnv env;
    const AcceptedFaxJournal journal(AcceptedFaxJournal::PathFor(QStringLiteral("0312345678")));
    const QString folder = env.root() + QStringLiteral("/受信 FAX %41");
    const QString fax = folder + QStringLiteral("/20261201090000_0311112222_N.tif");
    const QString other = folder + QStringLiteral("/MLSF20261201090000_0311110001.tif");
    ASSERT_TRUE(writeFile(fax, "one"));
    ASSERT_TRUE(writeFile(other, "two"));
    QString error;

    ASSERT_TRUE(journal.Add(Kind::Forward, fax, error)) << error.toStdString();
    ASSERT_TRUE(journal.Add(Kind::Upload, other, error)) << error.toStdString();
    EXPECT_TRUE(journal.Contains(Kind::Forward, fax));
    EXPECT_TRUE(journal.Contains(Kind::Upload, other));
    // Each entry only for its own kind.
    EXPECT_FALSE(journal.Contains(Kind::Upload, fax));
    EXPECT_FALSE(journal.Contains(Kind::Forward, other));

    // Another fax under the same name is not the accepted one.
    ASSERT_TRUE(QFile::remove(other));
    ASSERT_TRUE(writeFile(other, "another fax"));
    EXPECT_FALSE(journal.Contains(Kind::Upload, other));

    ASSERT_TRUE(journal.Remove(Kind::Forward, fax, error)) << error.toStdString();
    EXPECT_FALSE(journal.Contains(Kind::Forward, fax));
    // The entry whose file changed went with that write.
    EXPECT_FALSE(readFile(AcceptedFaxJournal::PathFor(QStringLiteral("0312345678"))).contains("upload"));
}

TEST(AcceptedFaxJournal, ADamagedJournalKnowsNothingAndIsWrittenAnew)
{
    ScopedTestEnv env;
    const QString path = AcceptedFaxJournal::PathFor(QStringLiteral("0312345678"));
    const QString fax = env.root() + QStringLiteral("/20261201090000_0311112222_N.tif");
    ASSERT_TRUE(writeFile(fax, "one"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    for (const QByteArray& damaged : {QByteArray("forward x y z\nupload 1 2\n\n\xff\xfe"), QByteArray(2 << 20, 'a')}) {
        ASSERT_TRUE(writeFile(path, damaged));
        const AcceptedFaxJournal journal(path);
        EXPECT_FALSE(journal.Contains(Kind::Forward, fax));
        QString error;
        ASSERT_TRUE(journal.Add(Kind::Forward, fax, error)) << error.toStdString();
        EXPECT_TRUE(journal.Contains(Kind::Forward, fax));
        EXPECT_LT(QFileInfo(path).size(), 1024);
    }
}

// It names the user's faxes: like the settings file, the user's alone whatever the umask.
TEST(AcceptedFaxJournal, IsTheUsersAloneWhateverTheUmask)
{
    ScopedTestEnv env;
    const AcceptedFaxJournal journal(AcceptedFaxJournal::PathFor(QStringLiteral("0312345678")));
    const QString fax = env.root() + QStringLiteral("/20261201090000_0311112222_N.tif");
    ASSERT_TRUE(writeFile(fax, "one"));
    const mode_t before = ::umask(002);
    QString error;
    const bool added = journal.Add(Kind::Forward, fax, error);
    ::umask(before);
    ASSERT_TRUE(added) << error.toStdString();
    EXPECT_EQ(QFile::permissions(AcceptedFaxJournal::PathFor(QStringLiteral("0312345678"))),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}
