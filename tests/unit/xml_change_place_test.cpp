/*
 * Checks ChangePlaceofXml, which takes an account's settings file from the program folder to the
 * account folder and loads it into an XmlCls. The fixture works out both paths; a test then puts
 * files there, runs the move and looks at both places, the loaded settings, the log, the message
 * boxes and the calls to the adapter path store. Settings whose folders are missing get the
 * default ones, while a file already at the new place, or one that others could have written,
 * leaves the loaded settings as they were.
 */
#include "foundation/RegCls.h"
#include "foundation/XmlChangePlace.h"
#include "foundation/XmlPaths.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;
using TesselaTest::ScriptedMessageBox;

namespace {

const QString kTelNo = QStringLiteral("0312345678");

// The three-string form of arg() fills all places at once, so a percent sign in a path is not
// taken for another place. Nothing is escaped, so the paths must hold no XML markup characters.
// The fax format of 1 lets a test see that other settings survive the move.
QByteArray settingsWith(const QString& data, const QString& send, const QString& recv)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<XmlDataCls>\r\n"
                           "  <nFaxFormat>1</nFaxFormat>\r\n"
                           "  <pstrFaxSendDataFolderName>%1</pstrFaxSendDataFolderName>\r\n"
                           "  <pstrFaxSendSendWorkFolderName>%2</pstrFaxSendSendWorkFolderName>\r\n"
                           "  <pstrFaxSendRecvWorkFolderName>%3</pstrFaxSendRecvWorkFolderName>\r\n"
                           "</XmlDataCls>\r\n")
                .arg(data, send, recv))
        .toUtf8();
}

// The environment is the first member, so it is ready before the paths are built from it and is
// destroyed last.
class XmlChangePlace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // POSIX counts the offset westwards, so this is nine hours ahead of UTC; local times then
        // do not depend on the machine.
        env.set("TZ", QStringLiteral("JST-9"));
        docs = env.home() + QStringLiteral("/Documents");
        // Only named here, not created: making the folder is part of what is tested.
        folder = env.dataDir() + QStringLiteral("/Tessela for Kestrel");
        newFile = folder + QLatin1Char('/') + kTelNo + QStringLiteral(".xml");
        earlierFile = env.programDir() + QLatin1Char('/') + kTelNo + QStringLiteral(".xml");
    }

    // Counts the calls and stores nothing. It holds a pointer to the fixture and must not outlive
    // it.
    AdapterPathStore registry()
    {
        return [this](const QString&, const QString&) { ++registryCalls; };
    }

    // Joins all files of the log folder, so a test need not know their names; the text is empty
    // while there is no folder.
    QString logText() const
    {
        QString text;
        const QDir logs(env.programDir() + QStringLiteral("/TsLog"));
        for (const QString& name : logs.entryList(QDir::Files))
            text += QString::fromUtf8(TesselaTest::readFile(logs.filePath(name)));
        return text;
    }

    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    int registryCalls = 0;
    QString docs;
    QString folder;
    QString newFile;
    QString earlierFile;
};

} // namespace

// Slashes and backslashes become underscores and dots stay, so ../03\12/34 ends up as the plain
// name .._03_12_34.xml.
TEST_F(XmlChangePlace, TheAccountFolderAndFileNamesAreThoseOfTheLogin)
{
    EXPECT_EQ(XmlPaths::accountSettingsFile(kTelNo), newFile);
    EXPECT_EQ(XmlPaths::earlierSettingsFile(kTelNo), earlierFile);
    // A number can never lead the file out of its folder.
    EXPECT_EQ(XmlPaths::accountSettingsFile(QStringLiteral("../03\\12/34")),
              folder + QStringLiteral("/.._03_12_34.xml"));
}

TEST_F(XmlChangePlace, EarlierFileWithMissingFoldersIsMovedAndItsFoldersReset)
{
    ASSERT_TRUE(
        TesselaTest::writeFile(earlierFile, settingsWith(QStringLiteral("/gone/data"), QStringLiteral("/gone/send"),
                                                         QStringLiteral("/gone/recv"))));
    XmlCls xml;
    // Appended to the send folder to form the path in the registry, which is where the ending of
    // the value checked below comes from.
    xml.pstrAdapterTempDir = QStringLiteral("temp_adapter/0399999999");
    // The real store instead of the counting one, so that a new RegCls can read back what was
    // written.
    RegCls reg;
    ChangePlaceofXml(xml, kTelNo, reg);

    EXPECT_FALSE(QFile::exists(earlierFile));
    ASSERT_TRUE(QFile::exists(newFile));
    EXPECT_EQ(xml.GetXmlFileName(), newFile);
    EXPECT_EQ(xml.nFaxFormat, 1);
    EXPECT_EQ(xml.pstrFaxSendDataFolderName, docs + QStringLiteral("/My Tessela/data"));
    // The read mirrored the folders as the earlier file had them; the login's own read mirrors them again.
    EXPECT_EQ(RegCls().pstrSendPath, QStringLiteral("/gone/send/temp_adapter/0399999999"));

    // What was saved is the moved settings with the default folders.
    XmlCls saved;
    // Read into a fresh object, so the checks see what is in the file and not what the first
    // object still holds in memory.
    saved.SetXmlFileName(newFile);
    ASSERT_TRUE(saved.Kestrel_XmlRead({}));
    EXPECT_EQ(saved.nFaxFormat, 1);
    EXPECT_EQ(saved.pstrFaxSendDataFolderName, docs + QStringLiteral("/My Tessela/data"));
    EXPECT_EQ(saved.pstrFaxSendSendWorkFolderName, docs + QStringLiteral("/My Tessela/send"));
    EXPECT_EQ(saved.pstrFaxSendRecvWorkFolderName, docs + QStringLiteral("/My Tessela/recv"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(XmlChangePlace, EarlierFileWithItsFoldersInPlaceIsMovedAsItIs)
{
    const QString base = env.root() + QStringLiteral("/fax");
    // Whether these folders exist decides if the settings are kept or reset, so they are made
    // before the move.
    for (const char* sub : {"/data", "/send", "/recv"})
        QDir().mkpath(base + QLatin1String(sub));
    const QByteArray earlier =
        settingsWith(base + QStringLiteral("/data"), base + QStringLiteral("/send"), base + QStringLiteral("/recv"));
    ASSERT_TRUE(TesselaTest::writeFile(earlierFile, earlier));

    XmlCls xml;
    ChangePlaceofXml(xml, kTelNo, registry());

    EXPECT_FALSE(QFile::exists(earlierFile));
    EXPECT_EQ(TesselaTest::readFile(newFile), earlier) << "a file whose folders exist is not rewritten";
    EXPECT_EQ(xml.pstrFaxSendSendWorkFolderName, base + QStringLiteral("/send"));
}

TEST_F(XmlChangePlace, OneMissingFolderResetsAllThree)
{
    const QString base = env.root() + QStringLiteral("/fax");
    QDir().mkpath(base + QStringLiteral("/data"));
    QDir().mkpath(base + QStringLiteral("/send"));
    // Two folders exist and the third has no name, which counts as missing. The two sound ones are
    // replaced as well, so the three always stay under one base.
    ASSERT_TRUE(TesselaTest::writeFile(
        earlierFile, settingsWith(base + QStringLiteral("/data"), base + QStringLiteral("/send"), QString())));
    XmlCls xml;
    ChangePlaceofXml(xml, kTelNo, registry());
    EXPECT_EQ(xml.pstrFaxSendDataFolderName, docs + QStringLiteral("/My Tessela/data"));
    EXPECT_EQ(xml.pstrFaxSendSendWorkFolderName, docs + QStringLiteral("/My Tessela/send"));
    EXPECT_EQ(xml.pstrFaxSendRecvWorkFolderName, docs + QStringLiteral("/My Tessela/recv"));
}

TEST_F(XmlChangePlace, AFileAlreadyMovedIsLeftAlone)
{
    // The two files differ in every folder, so a mix-up of old and new would show.
    const QByteArray moved =
        settingsWith(QStringLiteral("/m/data"), QStringLiteral("/m/send"), QStringLiteral("/m/recv"));
    const QByteArray earlier =
        settingsWith(QStringLiteral("/e/data"), QStringLiteral("/e/send"), QStringLiteral("/e/recv"));
    ASSERT_TRUE(TesselaTest::writeFile(newFile, moved));
    ASSERT_TRUE(TesselaTest::writeFile(earlierFile, earlier));

    XmlCls xml;
    const QString before = xml.GetXmlFileName();
    ChangePlaceofXml(xml, kTelNo, registry());

    EXPECT_EQ(TesselaTest::readFile(newFile), moved);
    EXPECT_EQ(TesselaTest::readFile(earlierFile), earlier);
    // The object is not even pointed at the moved file: the call returns without reading either
    // one, which is also why the store is not called.
    EXPECT_EQ(xml.GetXmlFileName(), before);
    EXPECT_EQ(registryCalls, 0);
}

TEST_F(XmlChangePlace, WithoutAnyFileOnlyTheFolderIsMade)
{
    XmlCls xml;
    const QString before = xml.GetXmlFileName();
    // Without this the check after the call would prove nothing.
    ASSERT_FALSE(QDir(folder).exists());
    ChangePlaceofXml(xml, kTelNo, registry());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_FALSE(QFile::exists(newFile));
    EXPECT_EQ(xml.GetXmlFileName(), before);
    EXPECT_EQ(registryCalls, 0);
}

TEST_F(XmlChangePlace, UnreadableEarlierFileIsKeptAndNothingWrittenOverIt)
{
    // Cut off in the middle, so it can be copied but not parsed.
    ASSERT_TRUE(TesselaTest::writeFile(earlierFile, "<XmlDataCls><nFaxFormat>"));
    XmlCls xml;
    // Stands for settings loaded earlier; a failed read must not replace them with defaults or
    // half-read values.
    xml.pstrFaxSendDataFolderName = QStringLiteral("/other/account/data");
    ChangePlaceofXml(xml, kTelNo, registry());

    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(QFile::exists(earlierFile));
    // The copy is made before the read fails, and it must still hold the same bytes: default
    // settings are not saved over it.
    EXPECT_EQ(TesselaTest::readFile(newFile), QByteArray("<XmlDataCls><nFaxFormat>"));
    EXPECT_EQ(xml.pstrFaxSendDataFolderName, QStringLiteral("/other/account/data"));
    EXPECT_TRUE(logText().contains(QStringLiteral("(Form1::ChangePlaceofXml)")));
}

TEST_F(XmlChangePlace, EarlierNameThatCannotBeCopiedIsLogged)
{
    // A folder under the file's name exists but cannot be copied as a file, which makes the copy
    // step fail.
    QDir().mkpath(earlierFile);
    XmlCls xml;
    ChangePlaceofXml(xml, kTelNo, registry());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_FALSE(QFile::exists(newFile));
    EXPECT_TRUE(QDir(earlierFile).exists());
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("0312345678 ●"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("(Form1::ChangePlaceofXml)\r\n"))) << log.toStdString();
}

TEST_F(XmlChangePlace, EarlierFileThatCannotBeDeletedIsLogged)
{
    // Root can delete from a folder without write permission, so the failure could not be brought
    // about.
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind the superuser";
    ASSERT_TRUE(
        TesselaTest::writeFile(earlierFile, settingsWith(QStringLiteral("/gone/data"), QStringLiteral("/gone/send"),
                                                         QStringLiteral("/gone/recv"))));
    // Made beforehand, since nothing can be created in the program folder once it is read-only.
    QDir().mkpath(env.programDir() + QStringLiteral("/TsLog"));
    // Deleting a file needs write permission on its folder, not on the file. Reading and entering
    // stay allowed, so the copy still succeeds and only the removal fails.
    QFile::setPermissions(env.programDir(), QFile::ReadOwner | QFile::ExeOwner);
    XmlCls xml;
    ChangePlaceofXml(xml, kTelNo, registry());
    // Given back before the checks, so the folder can be cleared away afterwards.
    QFile::setPermissions(env.programDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(QFile::exists(earlierFile));
    EXPECT_TRUE(QFile::exists(newFile));
    EXPECT_TRUE(logText().contains(QStringLiteral("(Form1::ChangePlaceofXml)")));
}

TEST_F(XmlChangePlace, AnEarlierFileOthersCouldHavePlantedIsNotTakenOver)
{
    // Another user's automatic-download folder must never become this user's.
    const QByteArray planted =
        settingsWith(QStringLiteral("/planted/data"), QStringLiteral("/planted/send"), QStringLiteral("/planted/recv"));
    const QString own = env.root() + QStringLiteral("/own.xml");
    // Each case changes the planted file in one way and answers whether that worked, so a failed
    // setup is not mistaken for a refusal. Cases that hand the file to another owner or group need
    // root.
    struct Case
    {
        const char* name;
        std::function<bool()> plant;
        bool needsRoot;
    };
    const Case cases[] = {
        {"writable by others", [&] { return ::chmod(QFile::encodeName(earlierFile).constData(), 0666) == 0; }, false},
        // A group of the user's own alone would be the user: this one is another's.
        {"writable by a group of others",
         [&] {
             // The owner stays this user and only the group is foreign, so the group's write bit
             // in 0620 is the sole reason to refuse.
             const QByteArray name = QFile::encodeName(earlierFile);
             return ::chown(name.constData(), ::getuid(), 65534) == 0 && ::chmod(name.constData(), 0620) == 0;
         },
         true},
        {"a link to a file of this user",
         [&] {
             // The target belongs to this user and would pass by itself; being a link is what
             // counts. The file goes first because QFile::link does not replace an existing name.
             return QFile::remove(earlierFile) && TesselaTest::writeFile(own, planted) && QFile::link(own, earlierFile);
         },
         false},
        {"owned by another user",
         [&] { return ::chown(QFile::encodeName(earlierFile).constData(), 65534, 65534) == 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves on to the next case; GTEST_SKIP would end the whole test and lose the cases that
        // need no root.
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << c.name << ": handing a file to another user needs root\n";
            continue;
        }
        // Starts each case afresh, so the mode, owner or link of the one before does not carry
        // over. Removing a link leaves its target alone.
        QFile::remove(newFile);
        QFile::remove(earlierFile);
        ASSERT_TRUE(TesselaTest::writeFile(earlierFile, planted));
        ASSERT_TRUE(c.plant());

        XmlCls xml;
        const QString before = xml.GetXmlFileName();
        ChangePlaceofXml(xml, kTelNo, registry());

        EXPECT_FALSE(QFile::exists(newFile));
        EXPECT_TRUE(QFileInfo::exists(earlierFile)) << "what is not taken over is not removed either";
        EXPECT_EQ(xml.GetXmlFileName(), before);
        // Still the default of a new object, so nothing from the planted file was loaded.
        EXPECT_EQ(xml.pstrFaxSendDataFolderName, XmlCls::GetDataFolderNameDef());
        EXPECT_EQ(registryCalls, 0);
        EXPECT_TRUE(logText().contains(QStringLiteral("not taken over"))) << logText().toStdString();
    }
}

TEST_F(XmlChangePlace, TheTakenOverFileIsTheUsersAlone)
{
    const QString base = env.root() + QStringLiteral("/fax");
    // With its folders in place the file is not rewritten, so the mode checked below comes from
    // the move itself.
    for (const char* sub : {"/data", "/send", "/recv"})
        QDir().mkpath(base + QLatin1String(sub));
    ASSERT_TRUE(
        TesselaTest::writeFile(earlierFile, settingsWith(base + QStringLiteral("/data"), base + QStringLiteral("/send"),
                                                         base + QStringLiteral("/recv"))));
    // Being readable by others is no reason to refuse the file, unlike being writable. A copy that
    // kept the mode would stay at 0644.
    ASSERT_EQ(::chmod(QFile::encodeName(earlierFile).constData(), 0644), 0);
    XmlCls xml;
    ChangePlaceofXml(xml, kTelNo, registry());
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(newFile).constData(), &info), 0);
    // The mask drops the file type and leaves the permission bits: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
