/*
 * Checks how XmlStatusCls keeps a window position and two flags in a small file. A read answers
 * true only when the values came from the file. Without a file it answers false but still fills
 * the outputs, centred on the primary screen, and stores them if the screen size is known. With an
 * unreadable file it also answers false, yet leaves the outputs alone and shows a box. The screen
 * size comes from a replaceable source shared by all objects, so the fixture sets it before each
 * test and clears it afterwards.
 */
#include "foundation/XmlStatusCls.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;
using TesselaTest::ScriptedMessageBox;

namespace {

QByteArray fixture(const char* name)
{
    return TesselaTest::readFile(QStringLiteral(TESSELA_FIXTURES_DIR "/settings/") + QLatin1String(name));
}

class XmlStatus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XmlStatusCls::SetPrimaryScreenSizeSource([] { return QSize(1920, 1080); });
        // The place used while the program folder is not open to other users; the last test covers
        // the other place.
        path = env.programDir() + QStringLiteral("/Status.xml");
    }
    // The source is static and would stay in force for later tests. An empty one means that no
    // screen is known.
    void TearDown() override { XmlStatusCls::SetPrimaryScreenSizeSource({}); }

    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    QString path;
};

} // namespace

TEST_F(XmlStatus, WithoutAFileTheWindowGoesToTheMiddleAndTheFileIsWritten)
{
    XmlStatusCls status;
    // Starting at -1 makes a zero in the flags prove that the read stored it.
    int x = -1, y = -1, view = -1, top = -1;
    EXPECT_FALSE(status.Kestrel_StatusXmlRead(x, y, view, top));
    // Half the screen less a fixed offset: 960 - 73 = 887 across and 540 - 69 = 471 down.
    EXPECT_EQ(x, 1920 / 2 - 73);
    EXPECT_EQ(y, 1080 / 2 - 69);
    EXPECT_EQ(view, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(TesselaTest::readFile(path).toStdString(), fixture("status_default.xml").toStdString());

    int x2 = -1, y2 = -1, view2 = -1, top2 = -1;
    // The first read left a file behind, so the same call now answers true with the same four
    // values.
    EXPECT_TRUE(status.Kestrel_StatusXmlRead(x2, y2, view2, top2));
    EXPECT_EQ(std::tie(x2, y2, view2, top2), std::tie(x, y, view, top));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(XmlStatus, OddScreenSizesAreHalvedDownwards)
{
    XmlStatusCls::SetPrimaryScreenSizeSource([] { return QSize(1365, 767); });
    int x = 0, y = 0, view = 0, top = 0;
    EXPECT_FALSE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    // 1365 / 2 is 682.5 and 767 / 2 is 383.5; both lose the half.
    EXPECT_EQ(x, 682 - 73);
    EXPECT_EQ(y, 383 - 69);
}

TEST_F(XmlStatus, WithoutAKnownScreenTheGuessedPositionIsNotKept)
{
    XmlStatusCls::SetPrimaryScreenSizeSource({});
    int x = 0, y = 0, view = -1, top = -1;
    EXPECT_FALSE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    EXPECT_EQ(std::tie(view, top), std::make_tuple(0, 0));
    // A stored guess would be read back from then on and keep the window from being centred once
    // the screen is known.
    EXPECT_FALSE(QFile::exists(path));

    // The first read that knows the screen stores its middle.
    XmlStatusCls::SetPrimaryScreenSizeSource([] { return QSize(1280, 1024); });
    // The order counts: this read finds no file and writes one, and only the next can answer true.
    EXPECT_FALSE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    EXPECT_TRUE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    EXPECT_EQ(std::tie(x, y), std::make_tuple(640 - 73, 512 - 69));
}

TEST_F(XmlStatus, WrittenValuesReadBack)
{
    XmlStatusCls status;
    ASSERT_TRUE(status.Kestrel_StatusXmlWrite(-1200, 35, 1, 1));
    // The second write must replace the first completely; the checks below expect its values. The
    // negative x must keep its sign.
    ASSERT_TRUE(status.Kestrel_StatusXmlWrite(-1280, 40, 1, 0));
    int x = 0, y = 0, view = 0, top = 0;
    EXPECT_TRUE(status.Kestrel_StatusXmlRead(x, y, view, top));
    EXPECT_EQ(x, -1280);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(view, 1);
    EXPECT_EQ(top, 0);
}

TEST_F(XmlStatus, ElementsInAnyOrderOthersSkippedMissingAsZero)
{
    ASSERT_TRUE(TesselaTest::writeFile(path, fixture("status_in_other_order.xml")));
    int x = 0, y = 0, view = 0, top = 0;
    EXPECT_TRUE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    EXPECT_EQ(x, 1500);
    EXPECT_EQ(y, -12);
    EXPECT_EQ(view, 1);
    EXPECT_EQ(top, 1);

    ASSERT_TRUE(TesselaTest::writeFile(path, "<XmlStatusCls><nView>1</nView></XmlStatusCls>"));
    // Leftovers that the read has to overwrite with 0, as the file holds only nView.
    x = y = top = 9;
    EXPECT_TRUE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    EXPECT_EQ(std::tie(x, y, view, top), std::make_tuple(0, 0, 1, 0));
}

TEST_F(XmlStatus, UnreadableFileLeavesTheOutputsAndAnswersFalse)
{
    // A document cut short, a wrong root element, and text where a number belongs.
    const char* cases[] = {
        "<XmlStatusCls><nX>1</nX>",
        "<XmlDataCls><nX>1</nX></XmlDataCls>",
        "<XmlStatusCls><nX>left</nX></XmlStatusCls>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(TesselaTest::writeFile(path, text));
        boxes.clear();
        // Four different values, so that any output touched or swapped by the failed read is
        // noticed.
        int x = 5, y = 6, view = 7, top = 8;
        EXPECT_FALSE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
        EXPECT_EQ(std::tie(x, y, view, top), std::make_tuple(5, 6, 7, 8));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));
        EXPECT_EQ(TesselaTest::readFile(path), QByteArray(text)) << "an unreadable file is not replaced";
    }
}

TEST_F(XmlStatus, FailedWriteIsShown)
{
    // The program folder and the state folder are files here, so nothing can be written below them.
    TesselaTest::writeFile(env.root() + QStringLiteral("/plain"), "x");
    env.set("TESSELA_PROGRAM_DIR", env.root() + QStringLiteral("/plain"));
    env.set("XDG_STATE_HOME", env.root() + QStringLiteral("/plain"));
    EXPECT_FALSE(XmlStatusCls().Kestrel_StatusXmlWrite(1, 2, 1, 1));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));
}

TEST_F(XmlStatus, TheFileIsTheUsersAloneAndALinkAtItsNameIsNeverFollowed)
{
    int x = 0, y = 0, view = 0, top = 0;
    EXPECT_FALSE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    struct stat info;
    // lstat looks at the name itself and would not follow a link there, unlike stat.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A link planted at the name: its target is neither read nor written.
    const QString victim = env.root() + QStringLiteral("/victim.xml");
    // The target gets valid content, so the failed read below can only be due to the link and not
    // to what it points at.
    const QByteArray content = TesselaTest::readFile(path);
    ASSERT_TRUE(TesselaTest::writeFile(victim, content));
    // The name has to be free first, because QFile::link does not replace an existing file.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(victim, path));
    EXPECT_FALSE(XmlStatusCls().Kestrel_StatusXmlRead(x, y, view, top));
    EXPECT_EQ(boxes.shown().size(), 1u);
    // The write succeeds by putting a regular file in place of the link, which is why the target
    // keeps its old content.
    EXPECT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(1, 2, 1, 1));
    EXPECT_EQ(TesselaTest::readFile(victim), content);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}

TEST_F(XmlStatus, ASharedProgramFolderKeepsTheFileInTheUsersStateFolder)
{
    // Writable for everybody, which is what makes the class turn away from the program folder.
    ASSERT_EQ(::chmod(QFile::encodeName(env.programDir()).constData(), 0777), 0);
    env.set("XDG_STATE_HOME", env.root() + QStringLiteral("/state"));
    EXPECT_TRUE(XmlStatusCls().Kestrel_StatusXmlWrite(1, 2, 1, 1));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(env.root() + QStringLiteral("/state/tessela/Status.xml")));
    // The checks above do not end the test on failure, so the folder gets its narrower mode back
    // either way.
    ASSERT_EQ(::chmod(QFile::encodeName(env.programDir()).constData(), 0755), 0);
}
