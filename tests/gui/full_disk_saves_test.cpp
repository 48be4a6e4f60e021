// Every file Tessela replaces, saved on a full disk: the save fails and says so, and the earlier file stays byte
// for byte. The disk is a small tmpfs the test mounts and fills (as root, as CI runs).
#include "fax/AcceptedFaxJournal.h"
#include "foundation/CommonKernelCls.h"
#include "foundation/XmlCls.h"
#include "foundation/XmlStatusCls.h"
#include "platform/Registry.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// True only when the program ends by itself within 30 seconds with exit code 0. A program that
// cannot be started gives false as well.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Each test saves a file while there is room, keeps its bytes, calls fill(), saves again with
// other values and compares. What the test saves before fill() has to fit on the small disk.
class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked before anything is created. Skipping in SetUp() also skips the test body, so no
        // test runs against the ordinary disk.
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root";
        disk = env.root() + QStringLiteral("/disk");
        ASSERT_TRUE(QDir().mkpath(disk));
        // 64 KiB is sixteen blocks of 4096 bytes, so fill() needs only a few writes. The test's
        // own files and the filler share this space.
        mounted = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                QStringLiteral("size=64k,mode=0700"), QStringLiteral("tmpfs"), disk});
        if (!mounted)
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    // This runs after a skipped SetUp() too, hence the check of mounted. It also runs before env
    // is destroyed, so the disk is detached before the folder it was mounted on goes away.
    void TearDown() override
    {
        // Lazily: the log writer keeps the day's log open for the whole process, and here it lies on the disk.
        if (mounted) {
            EXPECT_TRUE(run(QStringLiteral("umount"), {QStringLiteral("-l"), disk}));
        }
    }
    // Writes a filler file until the file system has no block left.
    void fill()
    {
        // The filler lies directly on the small disk and is left there, since removing it would
        // give the space back before the save under test.
        const int fd = ::open(QFile::encodeName(disk + QStringLiteral("/filler")).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'f');
        // A write may take fewer bytes than asked for and still return a positive count, so the
        // loop goes on until a write fails. The single bytes after it use up what is too small for
        // a whole block.
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        // The last partial block too.
        while (::write(fd, block.constData(), 1) > 0) {
        }
        // errno is read before close(), which may change it. Any reason other than a full disk
        // would make the tests after it meaningless.
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }

    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    QString disk;
    bool mounted = false;
};

} // namespace

TEST_F(FullDisk, TheSettingsFileStaysAsItWasAndTheErrorIsShown)
{
    XmlCls xml;
    xml.SetXmlFileName(disk + QStringLiteral("/settings/0312345678.xml"));
    xml.pstrAutoDownloadFolderName = QStringLiteral("/earlier/auto");
    ASSERT_TRUE(xml.Kestrel_XmlWrite());
    const QByteArray earlier = readFile(xml.GetXmlFileName());
    ASSERT_FALSE(earlier.isEmpty());
    fill();

    // The new value differs from the earlier one, so a save that got through even in part would
    // show in the byte comparison.
    xml.pstrAutoDownloadFolderName = QString(100, QLatin1Char('x'));
    // Cleared so that the one box counted below belongs to the failed save.
    boxes.clear();
    EXPECT_FALSE(xml.Kestrel_XmlWrite());
    EXPECT_EQ(readFile(xml.GetXmlFileName()), earlier);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));
    // Hidden files are counted too, since a temporary file often has a hidden name. The one entry
    // is the settings file itself.
    EXPECT_EQ(QDir(disk + QStringLiteral("/settings")).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no half-written file is left beside it";
}

TEST_F(FullDisk, TheRegistryStoreStaysAsItWas)
{
    // Set before the key is made, so that the store's file is created on the small disk.
    env.set("XDG_CONFIG_HOME", disk + QStringLiteral("/config"));
    Platform::RegistryKey key(Platform::RegistryRoot::CurrentUser, QLatin1String(Platform::kKestrelKeyPath));
    ASSERT_EQ(key.create(), Platform::RegStatus::Ok);
    ASSERT_EQ(key.writeString(QStringLiteral("Body"), QStringLiteral("saved login")), Platform::RegStatus::Ok);
    ASSERT_EQ(key.writeNumber(QStringLiteral("Hwnd"), 4711), Platform::RegStatus::Ok);
    const QByteArray earlier = readFile(key.filePath());
    ASSERT_FALSE(earlier.isEmpty());
    fill();

    // A new value is added here, not an old one changed; the whole file must still stay as it was.
    EXPECT_NE(key.writeString(QStringLiteral("Folder"), QString(100, QLatin1Char('x'))), Platform::RegStatus::Ok);
    EXPECT_FALSE(key.errorText().isEmpty());
    EXPECT_EQ(readFile(key.filePath()), earlier);
    QString text;
    // The same key object is asked again after its failed write and must still give the earlier
    // value.
    EXPECT_EQ(key.readString(QStringLiteral("Body"), text), Platform::RegStatus::Ok);
    EXPECT_EQ(text, QStringLiteral("saved login"));
}

TEST_F(FullDisk, TheStatusFileTheAdapterIniAndTheJournalStayAsTheyWere)
{
    const QString program = disk + QStringLiteral("/program");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Both folders are moved to the small disk before the first save, so the status file is
    // written there and later meets the full disk.
    env.set("TESSELA_PROGRAM_DIR", program);
    env.set("XDG_DATA_HOME", disk + QStringLiteral("/data"));
    ASSERT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(10, 20, 1, 0));
    const QString status = program + QStringLiteral("/Status.xml");
    const QByteArray earlierStatus = readFile(status);
    ASSERT_FALSE(earlierStatus.isEmpty());

    const QString ini = disk + QStringLiteral("/Mode.ini");
    ASSERT_TRUE(CommonKernelCls().ComWritePrivateProfileString(QStringLiteral("Mode"), QStringLiteral("Start"),
                                                               QStringLiteral("1"), ini));
    const QByteArray earlierIni = readFile(ini);

    // The faxes lie outside the small disk. Otherwise the second one could not be written after
    // fill(), and the test would stop before it reached the journal.
    const QString fax = env.root() + QStringLiteral("/20261201090000_0311112222_N.tif");
    ASSERT_TRUE(writeFile(fax, "fax"));
    const QString journalPath = disk + QStringLiteral("/journal/0312345678.txt");
    const AcceptedFaxJournal journal(journalPath);
    QString error;
    ASSERT_TRUE(journal.Add(AcceptedFaxJournal::Kind::Forward, fax, error)) << error.toStdString();
    const QByteArray earlierJournal = readFile(journalPath);
    fill();

    boxes.clear();
    // All four numbers differ from those saved earlier, so any of them reaching the file would
    // change its bytes.
    EXPECT_FALSE(XmlStatusCls().Kestrel_StatusXmlWrite(30, 40, 2, 1));
    EXPECT_EQ(readFile(status), earlierStatus);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));

    // The ini file reports its failure through the return value, and the journal below through the
    // return value and its error text.
    EXPECT_FALSE(CommonKernelCls().ComWritePrivateProfileString(QStringLiteral("Mode"), QStringLiteral("Folder"),
                                                                QString(100, QLatin1Char('x')), ini));
    EXPECT_EQ(readFile(ini), earlierIni);

    const QString another = env.root() + QStringLiteral("/20261201100000_0311112222_N.tif");
    ASSERT_TRUE(writeFile(another, "another fax"));
    // Emptied first, so a text found afterwards comes from the failed Add().
    error.clear();
    EXPECT_FALSE(journal.Add(AcceptedFaxJournal::Kind::Upload, another, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(journalPath), earlierJournal);
    // The failed Add() must not cost the entry made before it: the first fax is still known as
    // forwarded.
    EXPECT_TRUE(journal.Contains(AcceptedFaxJournal::Kind::Forward, fax));
}
