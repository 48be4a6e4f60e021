/*
 * Checks two helpers against real folders and files: the lookup of the temporary folder and the
 * writing of one key into an ini file. Each test starts with its own ScopedTestEnv and builds its
 * paths from that. Successful writes are judged by what the file then holds, as raw bytes where
 * the layout matters and through QSettings where only the values do.
 */
#include "foundation/CommonFuncMngCodCls.h"
#include "foundation/CommonKernelCls.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSettings>
#include <gtest/gtest.h>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;

TEST(CommonFuncMngCod, TemporaryPathIsTheSystemsTemporaryFolderWithATrailingSlash)
{
    ScopedTestEnv env;
    const QString tmp = env.root() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    env.set("TMPDIR", tmp);
    EXPECT_EQ(CommonFuncMngCodCls().GetTemporaryPath(), QDir::cleanPath(tmp) + QLatin1Char('/'));
    // TMPDIR now ends in a slash already: the answer must still end in one, not two.
    env.set("TMPDIR", tmp + QLatin1Char('/'));
    EXPECT_EQ(CommonFuncMngCodCls().GetTemporaryPath(), QDir::cleanPath(tmp) + QLatin1Char('/'));
}

TEST(CommonKernel, WritingOneKeyCreatesTheFileInThePlainIniForm)
{
    ScopedTestEnv env;
    const QString file = env.programDir() + QStringLiteral("/Mode.ini");
    EXPECT_TRUE(CommonKernelCls().ComWritePrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("MODE"),
                                                               QStringLiteral("0"), file));
    // Comparing bytes pins the layout too: no spaces around "=", bare line feeds, no blank line.
    EXPECT_EQ(TesselaTest::readFile(file), QByteArray("[SYSTEM]\nMODE=0\n"));
}

TEST(CommonKernel, WritingOneKeyKeepsEveryOtherKeyAndSection)
{
    ScopedTestEnv env;
    const QString file = env.programDir() + QStringLiteral("/Mode.ini");
    ASSERT_TRUE(TesselaTest::writeFile(file, "[SYSTEM]\r\nMODE=1\r\nPORT=COM3\r\n\r\n[LINE]\r\nNUMBER=0312345678\r\n"));

    EXPECT_TRUE(CommonKernelCls().ComWritePrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("MODE"),
                                                               QStringLiteral("0"), file));
    // Neither the section nor the key exists yet, so both have to be added.
    EXPECT_TRUE(CommonKernelCls().ComWritePrivateProfileString(QStringLiteral("NEW"), QStringLiteral("KEY"),
                                                               QStringLiteral("v"), file));

    QSettings ini(file, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("SYSTEM/MODE")).toString(), QStringLiteral("0"));
    EXPECT_EQ(ini.value(QStringLiteral("SYSTEM/PORT")).toString(), QStringLiteral("COM3"));
    EXPECT_EQ(ini.value(QStringLiteral("LINE/NUMBER")).toString(), QStringLiteral("0312345678"));
    EXPECT_EQ(ini.value(QStringLiteral("NEW/KEY")).toString(), QStringLiteral("v"));
    // MODE, PORT, NUMBER and KEY: a key written under a wrong name would make five.
    EXPECT_EQ(ini.allKeys().size(), 4);
}

TEST(CommonKernel, AFileThatCannotBeWrittenIsReported)
{
    ScopedTestEnv env;
    // A plain file stands where the ini file's folder should be.
    ASSERT_TRUE(TesselaTest::writeFile(env.programDir() + QStringLiteral("/blocked"), "x"));
    EXPECT_FALSE(CommonKernelCls().ComWritePrivateProfileString(
        QStringLiteral("SYSTEM"), QStringLiteral("MODE"), QStringLiteral("0"),
        env.programDir() + QStringLiteral("/blocked/Mode.ini")));
    // The folder itself is writable here, so the refusal comes from the empty section name.
    EXPECT_FALSE(CommonKernelCls().ComWritePrivateProfileString(QString(), QStringLiteral("MODE"), QStringLiteral("0"),
                                                                env.programDir() + QStringLiteral("/Mode.ini")));
}

TEST(CommonKernel, AnIniFileThatWouldBuildValuesFromBinaryDataIsLeftAsItIs)
{
    ScopedTestEnv env;
    const QString file = env.programDir() + QStringLiteral("/Mode.ini");
    // The doubled backslashes reach the file as single ones. QSettings reads @Variant(...) as a
    // serialized QVariant and would build a value from its bytes.
    const QByteArray contents("[SYSTEM]\r\nMODE=1\r\nCOM=@Variant(\\0\\0\\0\\x31\\x7f\\xff\\xff\\xff)\r\n");
    ASSERT_TRUE(TesselaTest::writeFile(file, contents));
    // MODE is plain text; another key's value is enough to refuse the write.
    EXPECT_FALSE(CommonKernelCls().ComWritePrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("MODE"),
                                                                QStringLiteral("0"), file));
    EXPECT_EQ(TesselaTest::readFile(file), contents);
}
