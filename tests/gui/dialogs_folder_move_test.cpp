// Moving the automatic-download folder to another file system: what is copied and with which modes, what is left,
// and the staging copy a cut-off move leaves behind.
#include "SessionTestSupport.h"

#include "dialogs/FolderMove.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// Returns the permission, setuid, setgid and sticky bits without the file type. lstat looks at the
// entry itself, so a link isn't followed to its target. A missing entry gives -1, which equals no
// real mode, so a comparison with an expected mode fails instead of passing by chance.
int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Asks lstat for the type instead of opening the path, since opening a pipe for reading would
// block until a writer comes. A missing path counts as no pipe.
bool isFifo(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A folder on another file system than the test's own (tmpfs against the disk), or none.
QString otherFileSystem(const QString& root, QTemporaryDir& other)
{
    struct stat a
    {
    }, b{};
    // Equal st_dev values mean both folders are on one file system, where a move would not need to
    // copy. The empty result tells the caller to skip. Otherwise the path belongs to the
    // QTemporaryDir and lasts only as long as that object.
    if (!other.isValid() || ::stat(QFile::encodeName(root).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        return {};
    return other.path();
}

// Opens and closes a pipe's writing end whenever a reader waits on it, so a copy that blocks reading the pipe ends
// instead of hanging the test for ever.
class PipeUnblocker
{
public:
    explicit PipeUnblocker(const QString& fifo) : m_fifo(QFile::encodeName(fifo))
    {
        // The thread starts in the constructor's body, when the path and the stop flag it reads
        // are already initialised.
        m_thread = std::thread([this] {
            while (!m_stop) {
                // With O_NONBLOCK, opening a pipe for writing fails at once while no reader has it
                // open, so this loop can't hang itself. When a reader is waiting, the open
                // succeeds, and the close that follows gives that reader end of file.
                const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                ::usleep(20000);
            }
        });
    }
    ~PipeUnblocker()
    {
        // The flag has to be set before the join, or the loop would run on and the join would not
        // return. The thread notices it after its current pause of 20 ms at the latest.
        m_stop = true;
        m_thread.join();
    }

private:
    QByteArray m_fifo;
    // Written by the destroying thread while the polling thread reads it, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void setMode(const QString& path, int mode)
{
    // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
    // goes on.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0) << path.toStdString();
}

TEST(FolderMoveAcross, KeepsModesCopiesLinksAndLeavesAPipeReported)
{
    ScopedTestEnv env;
    QTemporaryDir shm(QStringLiteral("/dev/shm/tessela-move-XXXXXX"));
    const QString other = otherFileSystem(env.root(), shm);
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QString from = env.root() + QStringLiteral("/AD/0312345678");
    ASSERT_TRUE(writeFile(from + QStringLiteral("/rfax/a.tif"), "II*fax"));
    ASSERT_TRUE(writeFile(from + QStringLiteral("/message/b.wav"), QByteArray(200000, 'w')));
    // The link's text is relative, so it resolves against whichever folder holds the link. Copied
    // unchanged, it points at the new rfax/a.tif, which the symLinkTarget check below relies on.
    ASSERT_TRUE(QFile::link(QStringLiteral("rfax/a.tif"), from + QStringLiteral("/latest")));
    const QString pipe = from + QStringLiteral("/message/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct
    {
        // Appended to the root of the tree, so the empty string stands for the moved folder
        // itself. Folders with 0700 and 0750 and files with 0600 and 0640 are mixed, so a copy
        // using one fixed mode for each kind would fail.
        const char* path;
        int mode;
    } modes[] = {{"", 0700}, {"/rfax", 0700}, {"/rfax/a.tif", 0600}, {"/message", 0750}, {"/message/b.wav", 0640}};
    for (const auto& m : modes)
        setMode(from + QLatin1String(m.path), m.mode);

    // Has to run before MoveFolder, which would block this very thread if it opened the pipe for
    // reading.
    const PipeUnblocker unblocker(pipe);
    const QString to = other + QStringLiteral("/AD2/0312345678");
    QString error;
    ASSERT_EQ(FolderMove::MoveFolder(from, to, error), FolderMove::Result::MovedPartly) << error.toStdString();

    // Everything but the pipe is in the new place, each with the mode it had.
    for (const auto& m : modes)
        EXPECT_EQ(modeOf(to + QLatin1String(m.path)), m.mode) << m.path;
    EXPECT_EQ(readFile(to + QStringLiteral("/rfax/a.tif")), QByteArray("II*fax"));
    EXPECT_EQ(readFile(to + QStringLiteral("/message/b.wav")).size(), 200000);
    EXPECT_EQ(QFileInfo(to + QStringLiteral("/latest")).symLinkTarget(), to + QStringLiteral("/rfax/a.tif"));
    EXPECT_FALSE(QFileInfo::exists(to + QStringLiteral("/message/pipe")));
    // The pipe stays where it was, named in the report; what was moved is gone from the old place.
    EXPECT_TRUE(isFifo(pipe));
    EXPECT_TRUE(error.contains(pipe)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(from + QStringLiteral("/rfax")));
    EXPECT_FALSE(QFileInfo::exists(from + QStringLiteral("/message/b.wav")));
    // Tests isSymLink because exists() follows links: with rfax/a.tif gone, it would be false even
    // if the link had stayed behind.
    EXPECT_FALSE(QFileInfo(from + QStringLiteral("/latest")).isSymLink());
    // No staging copy beside the new folder.
    EXPECT_EQ(QDir(other + QStringLiteral("/AD2")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("0312345678")});
}

TEST(FolderMoveAcross, AStagingCopyLeftByACutOffMoveGoesAtTheNextMove)
{
    ScopedTestEnv env;
    const QString from = env.root() + QStringLiteral("/AD/0312345678");
    ASSERT_TRUE(writeFile(from + QStringLiteral("/rfax/a.tif"), "II*"));
    const QString base = env.root() + QStringLiteral("/AD2");
    // A cut-off move's copy, with a folder it had already made read-only; and names that only look like one.
    const QString staging = base + QStringLiteral("/.0312345678.0123456789ab.part");
    ASSERT_TRUE(writeFile(staging + QStringLiteral("/rfax/half.tif"), "II"));
    // Set only after half.tif is written. Without write permission on the folder an ordinary user
    // can't delete its entries, so the clean-up has to deal with the mode first.
    setMode(staging + QStringLiteral("/rfax"), 0500);
    // Each name misses the staging pattern for account 0312345678 in one way: no hex part and
    // .part ending, another account's number, or no leading dot.
    const QStringList kept{QStringLiteral(".0312345678.keep"), QStringLiteral(".0999999999.0123456789ab.part"),
                           QStringLiteral("0312345678.0123456789ab.part")};
    for (const QString& name : kept)
        ASSERT_TRUE(writeFile(base + QLatin1Char('/') + name + QStringLiteral("/x"), "x"));

    QString error;
    // Called directly because both paths are on one file system, where MoveFolder would rename and
    // not copy.
    ASSERT_EQ(FolderMove::CopyVerifyRemove(from, base + QStringLiteral("/0312345678"), error),
              FolderMove::Result::Moved)
        << error.toStdString();
    QStringList expected = kept + QStringList{QStringLiteral("0312345678")};
    expected.sort();
    QStringList names = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(readFile(base + QStringLiteral("/0312345678/rfax/a.tif")), QByteArray("II*"));
}

TEST(FolderMoveAcross, AStagingCopyLeftByACutOffMoveGoesAtTheNextLogin)
{
    SessionWorld w;
    ASSERT_TRUE(w.ready()) << w.sim.errorText().toStdString();
    ASSERT_TRUE(w.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(w.logIn());
    const QFileInfo mirror(w.form.GetAutoDownloadUserDir(w.form.xmlData.pstrAutoDownloadFolderName));
    w.form.mnuF_Logout_Click();
    ASSERT_FALSE(w.form.blnIsLogIn);
    // For a mirror /x/AD/0312345678 this gives /x/AD/.0312345678.00112233aabb.part. It is planted
    // after the logout, so only the second login can have removed it.
    const QString staging =
        mirror.absolutePath() + QStringLiteral("/.") + mirror.fileName() + QStringLiteral(".00112233aabb.part");
    ASSERT_TRUE(writeFile(staging + QStringLiteral("/sfax/r.txt"), "half"));

    ASSERT_TRUE(w.logIn());
    EXPECT_FALSE(QFileInfo::exists(staging));
}

} // namespace

// Within one file system the folder itself is renamed, inside its opened parent folders: an entry already at the
// target, a link in the old folder's place, or either one found by the copy across file systems, is a failure that
// changes nothing and follows no link.
TEST(FolderMoveWithin, NeverOverAnExistingTargetNorThroughALink)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/tessela-move-XXXXXX"));
    enum class Place { Folder, File, DanglingLink, LinkToFolder };
    struct Case
    {
        const char* what;
        Place place;
        // When true, place is not used: nothing is planted at the target, so the refusal can only
        // come from the source being a link.
        bool sourceIsLink;
    };
    const Case cases[] = {
        {"an empty folder at the target", Place::Folder, false},
        {"a file at the target", Place::File, false},
        {"a dangling link at the target", Place::DanglingLink, false},
        {"a link to another folder at the target", Place::LinkToFolder, false},
        {"a link in the old folder's place", Place::Folder, true},
    };
    for (const bool across : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (across ? " (across file systems)" : ""));
            ScopedTestEnv env;
            // Without a second file system the five across cases are passed over, while the five
            // within one file system have already run.
            const QString base = across ? otherFileSystem(env.root(), other) : env.root();
            if (base.isEmpty())
                continue;
            const QString elsewhere = env.root() + QStringLiteral("/elsewhere");
            ASSERT_TRUE(QDir().mkpath(elsewhere));
            QString from = env.root() + QStringLiteral("/AD/0312345678");
            ASSERT_TRUE(writeFile(from + QStringLiteral("/rfax/a.tif"), "II*"));
            if (c.sourceIsLink) {
                const QString link = env.root() + QStringLiteral("/AD/linked");
                ASSERT_TRUE(QFile::link(from, link));
                from = link;
            }
            // With a root of /tmp/abc the target is AD2/abc under base. Only its parent is made
            // next, so whatever stands at the target comes from the switch.
            const QString to = base + QStringLiteral("/AD2/") + QFileInfo(env.root()).fileName();
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
            const QString planted = elsewhere + QStringLiteral("/planted");
            switch (c.sourceIsLink ? Place::Folder : c.place) {
            case Place::Folder:
                if (!c.sourceIsLink) {
                    ASSERT_TRUE(QDir().mkdir(to));
                }
                break;
            case Place::File:
                ASSERT_TRUE(writeFile(to, "mine"));
                break;
            case Place::DanglingLink:
                // The planted path does not exist, so the link dangles. A move that wrote through
                // it would create that path, which is checked below.
                ASSERT_TRUE(QFile::link(planted, to));
                break;
            case Place::LinkToFolder:
                ASSERT_TRUE(QFile::link(elsewhere, to));
                break;
            }

            QString error;
            EXPECT_EQ(FolderMove::MoveFolder(from, to, error), FolderMove::Result::NotMoved);
            EXPECT_FALSE(error.isEmpty());
            // Reads through the real folder and not through from, which may be the link by now.
            EXPECT_EQ(readFile(env.root() + QStringLiteral("/AD/0312345678/rfax/a.tif")), QByteArray("II*"));
            EXPECT_FALSE(QFileInfo::exists(planted));
            EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
            if (c.place == Place::File && !c.sourceIsLink) {
                EXPECT_EQ(readFile(to), QByteArray("mine"));
            }
            // The second file system's folder is shared by the cases, unlike env, which is new
            // each time round; AD2 is removed so that the next case starts empty.
            if (across && !other.path().isEmpty())
                FolderMove::RemoveFolder(QFileInfo(to).path(), error);
        }
    }
}

TEST(FolderMoveWithin, RenamesTheFolderAndLeavesNoOldOne)
{
    ScopedTestEnv env;
    const QString from = env.root() + QStringLiteral("/AD/0312345678");
    ASSERT_TRUE(writeFile(from + QStringLiteral("/rfax/a.tif"), "II*"));
    // Neither new nor new/base exists yet, so MoveFolder has to make the parents before it can
    // rename.
    const QString to = env.root() + QStringLiteral("/new/base/0312345678");
    QString error;
    ASSERT_EQ(FolderMove::MoveFolder(from, to, error), FolderMove::Result::Moved) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(readFile(to + QStringLiteral("/rfax/a.tif")), QByteArray("II*"));
}
