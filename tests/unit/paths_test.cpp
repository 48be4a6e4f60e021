/*
 * Pins down which folders the program uses for its settings, runtime files and kept state, and
 * when it refuses one. Each test builds a ScopedTestEnv, points environment variables at folders
 * below its root and then calls the path functions, which answer from the variables as they stand
 * at that moment. The runtime and state tests turn on owner, mode and links, so they change these
 * on disk and look at the folder afterwards. Handing a folder to another user needs root, and the
 * cache fallback can be seen only where this user has no usable session folder, so those parts
 * skip themselves otherwise.
 */
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp::Platform;
using TesselaTest::ScopedTestEnv;

namespace {

// lstat looks at a link itself and not at its target. A path that cannot be examined gives 0,
// which no check here takes for a good mode; the mask leaves only the permission bits, so 0700 can
// be compared directly.
mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// The folder the login manager gives this user; when it exists, a start without XDG_RUNTIME_DIR goes there.
QString sessionFolder()
{
    // User id 1000, for example, gives /run/user/1000.
    return QStringLiteral("/run/user/") + QString::number(::getuid());
}

// Takes away the session runtime folder; answers where the runtime folder then falls back to.
QString withoutSessionRuntimeFolder(ScopedTestEnv& env)
{
    // Only the expected path is worked out here. The folder is not created, so the caller can
    // first put one in its place in whatever state the test needs.
    env.set("XDG_RUNTIME_DIR", QString());
    return env.root() + QStringLiteral("/cache/tessela-runtime-") + QSysInfo::machineHostName();
}

} // namespace

TEST(Paths, ProgramFolderAndJoining)
{
    ScopedTestEnv env;
    EXPECT_EQ(programDir(), QDir::cleanPath(env.programDir()));
    env.set("TESSELA_PROGRAM_DIR", env.programDir() + QStringLiteral("/"));
    EXPECT_EQ(programDir(), QDir::cleanPath(env.programDir()));
    EXPECT_EQ(joinPath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(joinPath(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    // An empty base adds no separator; otherwise "b" would turn into the absolute path "/b".
    EXPECT_EQ(joinPath(QString(), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(machineConfigDir(), QDir::cleanPath(env.machineConfigDir()));
    EXPECT_EQ(userConfigDir(), QDir::cleanPath(env.configDir()));
}

TEST(Paths, TheRuntimeFolderIsAlwaysPrivateAndOnePlaceWhateverTheTemporaryFolder)
{
    ScopedTestEnv env;
    EXPECT_EQ(runtimeDir(), QDir::cleanPath(env.runtimeDir()));
    if (isPrivateFolder(sessionFolder()))
        GTEST_SKIP() << "this machine has a login manager's runtime folder, which comes before the cache";

    // A session folder that others may enter is not used; our own folder under the cache folder is, the same
    // whatever TMPDIR says.
    const QString open = env.root() + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkpath(open));
    // mkpath leaves the mode to the umask, so 0755 is set outright: others may enter, which is
    // what disqualifies the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    env.set("XDG_RUNTIME_DIR", open);
    const QString fallback = env.root() + QStringLiteral("/cache/tessela-runtime-") + QSysInfo::machineHostName();
    for (const char* tmp : {"/tmp-a", "/tmp-b"}) {
        ASSERT_TRUE(QDir().mkpath(env.root() + QLatin1String(tmp)));
        env.set("TMPDIR", env.root() + QLatin1String(tmp));
        EXPECT_EQ(runtimeDir(), fallback) << tmp;
    }
    EXPECT_EQ(modeOf(fallback), 0700u);
    // Without the variable the answer is the same folder as with an unusable one.
    env.set("XDG_RUNTIME_DIR", QString());
    EXPECT_EQ(runtimeDir(), fallback);

    // Left open by somebody: tightened when it is ours.
    ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0777), 0);
    // The call itself repairs the mode, from 0777 back to 0700, before it hands out the folder.
    EXPECT_EQ(runtimeDir(), fallback);
    EXPECT_EQ(modeOf(fallback), 0700u);

    // A link in its place is not followed.
    ASSERT_TRUE(QDir(fallback).removeRecursively());
    ASSERT_TRUE(QFile::link(open, fallback));
    // An empty string means there is no runtime folder. The target keeping its 0755 shows that the
    // mode was not tightened through the link either.
    EXPECT_TRUE(runtimeDir().isEmpty());
    EXPECT_EQ(modeOf(open), 0755u);
}

TEST(Paths, ALinkToAPrivateFolderIsNoPrivateFolderWithOrWithoutATrailingSeparator)
{
    ScopedTestEnv env;
    const QString own = env.root() + QStringLiteral("/own");
    const QString link = env.root() + QStringLiteral("/link");
    ASSERT_TRUE(makePrivateFolder(own));
    ASSERT_TRUE(QFile::link(own, link));
    // With a separator at the end the system resolves the link even for lstat, so "link/" would
    // look like the real folder unless the separators are dropped before the check.
    for (const QString& path : {link, link + QLatin1Char('/'), link + QStringLiteral("//")}) {
        EXPECT_FALSE(isPrivateFolder(path)) << path.toStdString();
        EXPECT_FALSE(makePrivateFolder(path)) << path.toStdString();
    }
    EXPECT_TRUE(isPrivateFolder(own + QLatin1Char('/')));
}

TEST(Paths, AFolderOfAnotherUserIsNeverUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    ScopedTestEnv env;
    // The window-message folder inside a private runtime folder: no endpoint is opened and nothing is posted.
    const QString wm = env.runtimeDir() + QStringLiteral("/tessela-wm");
    ASSERT_TRUE(QDir().mkpath(wm));
    // The parent stays private and ours; only the owner of the inner folder is wrong, and that
    // alone must stop its use.
    ASSERT_EQ(::chown(QFile::encodeName(wm).constData(), 65534, 65534), 0);
    EXPECT_TRUE(windowMessageFolder().isEmpty());
    MessageEndpoint endpoint;
    EXPECT_FALSE(endpoint.open());
    EXPECT_FALSE(postWindowMessage(1234, 0xC000, 0, 0));
}

TEST(Paths, KeptFilesStayBesideTheProgramOnlyWhenItsFolderIsTheUsersAlone)
{
    ScopedTestEnv env;
    const QString state = env.root() + QStringLiteral("/state");
    env.set("XDG_STATE_HOME", state);
    const QByteArray program = QFile::encodeName(env.programDir());
    struct Case
    {
        const char* name;
        mode_t mode;
        uid_t owner;
        bool beside;
    };
    // The program folder counts as the user's alone when the user owns it and neither group nor
    // others may write: 0775 fails on the group's write bit, 0757 on that of the others.
    const Case cases[] = {
        {"ours, 0755", 0755, ::getuid(), true},
        {"ours, 0700", 0700, ::getuid(), true},
        {"writable by the group", 0775, ::getuid(), false},
        {"writable by others", 0757, ::getuid(), false},
        {"another user's", 0755, 65534, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GTEST_SKIP would end the whole test here; this passes over a single case and lets the
        // rest run.
        if (c.owner != ::getuid() && ::geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << c.name << ": handing a folder to another user needs root\n";
            continue;
        }
        // A group id of -1 leaves the group unchanged, so only the owner differs between the
        // cases.
        ASSERT_EQ(::chown(program.constData(), c.owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(program.constData(), c.mode), 0);
        const QString dir = programStateDir();
        EXPECT_EQ(dir, c.beside ? QDir::cleanPath(env.programDir()) : state + QStringLiteral("/tessela"));
        if (!c.beside) {
            EXPECT_EQ(modeOf(dir), 0700u);
        }
        // Puts owner and mode back, so that the next case and the read-only check below start from
        // a folder of ours.
        ASSERT_EQ(::chown(program.constData(), ::getuid(), static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(program.constData(), 0755), 0);
    }
    // A read-only program folder of ours, as a package unpacked by the user leaves it; root may write it anyway.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(program.constData(), 0555), 0);
        EXPECT_EQ(programStateDir(), state + QStringLiteral("/tessela"));
        ASSERT_EQ(::chmod(program.constData(), 0755), 0);
    } else {
        std::cout << "[  SKIPPED ] ours, read-only: root may write it\n";
    }
}

TEST(Paths, WithoutAnyPrivateRuntimeFolderNoneIsUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    if (isPrivateFolder(sessionFolder()))
        GTEST_SKIP() << "this machine has a login manager's runtime folder, which comes before the cache";
    ScopedTestEnv env;
    const QString cache = withoutSessionRuntimeFolder(env);
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_EQ(::chown(QFile::encodeName(cache).constData(), 65534, 65534), 0);
    // In contrast to an open folder of our own, which is tightened, this one is refused: its owner
    // decides.
    ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0777), 0);
    EXPECT_TRUE(runtimeDir().isEmpty());
    EXPECT_TRUE(windowMessageFolder().isEmpty());
    SingleInstance mutex(QStringLiteral("Tessela_test"));
    // With no folder to keep its lock in, the instance is not acquired, and the empty listing
    // below shows that nothing was left in the other user's folder.
    EXPECT_FALSE(mutex.tryAcquire());
    EXPECT_TRUE(QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
