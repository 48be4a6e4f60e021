/*
 * Tests the settings store from the bottom up: RegistryKey, which keeps registry keys as INI
 * files; RegCls, which reads and writes the program's settings through such a key and moves them
 * from the machine's root to the user's; and RegCls2, which looks up browsers. Many tests play
 * another program by writing the files directly and then read through the classes, or write
 * through the classes and read back with a plain QSettings. A ScopedTestEnv has to exist before
 * either, because the file paths come from it. RegCls and RegCls2 read during construction, so
 * files and variables must be in place before the object is made. Tests that look into the log
 * also hold a ManualClock, as the log's name contains a fixed date.
 */
#include "foundation/RegCls.h"
#include "foundation/RegCls2.h"
#include "platform/Cp932.h"
#include "platform/Registry.h"
#include "support/ManualClock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace KestrelApp;
using Platform::RegistryKey;
using Platform::RegistryRoot;
using Platform::RegStatus;
using TesselaTest::ManualClock;
using TesselaTest::ScopedTestEnv;
using TesselaTest::ScriptedMessageBox;

namespace {

// One key path serves both roots; the root passed to RegistryKey decides whether the user's or the
// machine's file is meant.
const QString kKey = QString::fromLatin1(Platform::kKestrelKeyPath);

QString userFile(const ScopedTestEnv& env)
{
    return env.configDir() + QStringLiteral("/NORVALE/KESTREL.ini");
}

QString machineFile(const ScopedTestEnv& env)
{
    return env.machineConfigDir() + QStringLiteral("/NORVALE/KESTREL.ini");
}

// Values as another program (the adapter, an older version) would leave them, read back by a plain QSettings.
void writeIni(const QString& path, const std::vector<std::pair<QString, QString>>& values)
{
    // QSettings is given a file in a folder that may not exist yet, so the folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    for (const auto& [name, value] : values)
        ini.setValue(name, value);
    // Forces the values onto the disk before the code under test opens the file, and brings the
    // status up to date. A failed ASSERT in a helper leaves only the helper, so the calling test
    // would still go on.
    ini.sync();
    ASSERT_EQ(ini.status(), QSettings::NoError);
}

// childKeys lists the names outside any section and spells them as the file does, so the tests can
// tell a renamed value from a copied one.
QStringList namesIn(const QString& path)
{
    QSettings ini(path, QSettings::IniFormat);
    return ini.childKeys();
}

// The date in the name is the one the tests' ManualClock is expected to give; without that clock
// the log would be looked for under the wrong day.
QString todaysLog(const ScopedTestEnv& env)
{
    return QString::fromUtf8(TesselaTest::readFile(env.programDir() + QStringLiteral("/TsLog/TsLog_20261201.txt")));
}

// The status is dropped, so a missing value and an empty one both come back as an empty string.
// Tests that must tell them apart ask readString or ReadQueryValue instead.
QString readUser(const QString& name)
{
    QString text;
    RegistryKey(RegistryRoot::CurrentUser, kKey).readString(name, text);
    return text;
}

} // namespace

// ---- the INI-backed registry

TEST(Registry, KeysMapToIniFilesBelowTheirRootFolder)
{
    ScopedTestEnv env;
    EXPECT_EQ(RegistryKey(RegistryRoot::CurrentUser, kKey).filePath(), userFile(env));
    EXPECT_EQ(RegistryKey(RegistryRoot::LocalMachine, kKey).filePath(), machineFile(env));
    // The leading SOFTWARE is dropped and every further part becomes a folder. The same key has a
    // folder for its subkeys and, by filePath, an INI file named after its last part.
    EXPECT_EQ(RegistryKey(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\NORVALE")).folderPath(),
              env.machineConfigDir() + QStringLiteral("/NORVALE"));
    EXPECT_EQ(RegistryKey(RegistryRoot::LocalMachine,
                          QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\USB7554"))
                  .filePath(),
              env.machineConfigDir() + QStringLiteral("/Microsoft/Windows/CurrentVersion/Uninstall/USB7554.ini"));

    // A key needs at least one part below SOFTWARE, and a part may be neither ".." nor contain
    // "/", since either could lead out of the root folder. Such a key has an empty file path, and
    // its calls answer Failed, not NotFound.
    for (const char* bad : {"", "SOFTWARE", "SOFTWARE\\..\\x", "SOFTWARE\\a/b"}) {
        RegistryKey key(RegistryRoot::CurrentUser, QString::fromLatin1(bad));
        EXPECT_TRUE(key.filePath().isEmpty()) << bad;
        EXPECT_FALSE(key.exists());
        EXPECT_EQ(key.create(), RegStatus::Failed);
        QString text;
        EXPECT_EQ(key.readString(QStringLiteral("x"), text), RegStatus::Failed);
    }
}

TEST(Registry, MissingKeyMissingValueAndEmptyValueAreTold)
{
    ScopedTestEnv env;
    RegistryKey key(RegistryRoot::CurrentUser, kKey);
    EXPECT_FALSE(key.exists());
    EXPECT_EQ(key.open(), RegStatus::NotFound);
    // The marker text shows that a failed read leaves the caller's variable alone, so a default
    // put there beforehand survives.
    QString text = QStringLiteral("untouched");
    EXPECT_EQ(key.readString(QStringLiteral("Body"), text), RegStatus::NotFound);
    // Writing a string does not bring a key into being; create has to come first. The file check
    // after it makes sure no file was left behind by the attempt.
    EXPECT_EQ(key.writeString(QStringLiteral("Body"), QStringLiteral("x")), RegStatus::NotFound);
    EXPECT_FALSE(QFile::exists(userFile(env)));

    ASSERT_EQ(key.create(), RegStatus::Ok);
    EXPECT_TRUE(key.exists());
    EXPECT_EQ(key.open(), RegStatus::Ok);
    EXPECT_EQ(key.readString(QStringLiteral("Body"), text), RegStatus::NotFound);
    EXPECT_EQ(text, QStringLiteral("untouched"));

    // An empty value is a value: the read answers Ok and overwrites the marker, unlike the
    // NotFound just above.
    ASSERT_EQ(key.writeString(QStringLiteral("Body"), QString()), RegStatus::Ok);
    EXPECT_EQ(key.readString(QStringLiteral("Body"), text), RegStatus::Ok);
    EXPECT_EQ(text, QString());

    // Numbers are stored as decimal text and can be read as strings, sign included.
    ASSERT_EQ(key.writeNumber(QStringLiteral("WndHWND"), -5), RegStatus::Ok);
    EXPECT_EQ(key.readString(QStringLiteral("WndHWND"), text), RegStatus::Ok);
    EXPECT_EQ(text, QStringLiteral("-5"));

    // The name is matched without regard to case here as well, so "body" removes "Body" and the
    // second delete finds nothing.
    EXPECT_EQ(key.deleteValue(QStringLiteral("body")), RegStatus::Ok);
    EXPECT_EQ(key.readString(QStringLiteral("Body"), text), RegStatus::NotFound);
    EXPECT_EQ(key.deleteValue(QStringLiteral("Body")), RegStatus::NotFound);
    // QSettings takes "/" in a name as the border between a section and a value, so such a name is
    // refused and not stored elsewhere.
    EXPECT_EQ(key.writeString(QStringLiteral("a/b"), QStringLiteral("x")), RegStatus::Failed);
}

TEST(Registry, ValueNamesAreComparedWithoutRegardToCase)
{
    ScopedTestEnv env;
    RegistryKey key(RegistryRoot::CurrentUser, kKey);
    ASSERT_EQ(key.create(), RegStatus::Ok);
    ASSERT_EQ(key.writeString(QStringLiteral("PSTN NO"), QStringLiteral("0312345678")), RegStatus::Ok);
    QString text;
    EXPECT_EQ(key.readString(QStringLiteral("pstn no"), text), RegStatus::Ok);
    EXPECT_EQ(text, QStringLiteral("0312345678"));

    ASSERT_EQ(key.writeNumber(QStringLiteral("WndHWND"), 1), RegStatus::Ok);
    // The second spelling replaces the first value and also its name, so the list holds just
    // "wndhwnd" and not two entries that differ in case.
    ASSERT_EQ(key.writeNumber(QStringLiteral("wndhwnd"), 2), RegStatus::Ok);
    QStringList names;
    ASSERT_EQ(key.valueNames(names), RegStatus::Ok);
    EXPECT_EQ(names.filter(QStringLiteral("wndhwnd"), Qt::CaseInsensitive), QStringList{QStringLiteral("wndhwnd")});

    ASSERT_EQ(key.writeString(QStringLiteral("KSALIK1"), QStringLiteral("code")), RegStatus::Ok);
    ASSERT_EQ(key.writeString(QStringLiteral("Body"), QStringLiteral("old")), RegStatus::Ok);
    // Renaming finds its source in any case and overwrites a value that already has the new name:
    // "old" gives way to "code".
    ASSERT_EQ(key.renameValue(QStringLiteral("ksalik1"), QStringLiteral("Body")), RegStatus::Ok);
    EXPECT_EQ(key.readString(QStringLiteral("Body"), text), RegStatus::Ok);
    EXPECT_EQ(text, QStringLiteral("code"));
    EXPECT_EQ(key.readString(QStringLiteral("Ksalik1"), text), RegStatus::NotFound);
    EXPECT_EQ(key.renameValue(QStringLiteral("Ksalik1"), QStringLiteral("Body")), RegStatus::NotFound);
}

TEST(Registry, ChangesByAnotherProgramAreSeenAndKept)
{
    ScopedTestEnv env;
    RegistryKey key(RegistryRoot::CurrentUser, kKey);
    ASSERT_EQ(key.create(), RegStatus::Ok);
    ASSERT_EQ(key.writeString(QStringLiteral("SendPath"), QStringLiteral("/a")), RegStatus::Ok);
    QString text;
    // The same key object has now seen the file without the number, so the later read succeeds
    // only if the file is looked at again and not answered from an earlier state.
    ASSERT_EQ(key.readString(QStringLiteral("PSTN NO"), text), RegStatus::NotFound);

    // The adapter, a separate process, adds its values to the same file.
    const QString script =
        QStringLiteral("printf '[General]\\nSendPath=/a\\nPSTN%%20NO=0312345678\\nFaxAdpHWND=77\\n' > '") +
        userFile(env) + QLatin1Char('\'');
    // The shell's printf turns %%20 into %20, the spelling of a blank in a QSettings name, so the
    // value is called "PSTN NO". The redirection replaces the whole file.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), script}), 0);

    EXPECT_EQ(key.readString(QStringLiteral("PSTN NO"), text), RegStatus::Ok);
    EXPECT_EQ(text, QStringLiteral("0312345678"));
    // Our next write does not drop them.
    ASSERT_EQ(key.writeNumber(QStringLiteral("WndHWND"), 5), RegStatus::Ok);
    // A separate QSettings checks what is really on disk: the write of one value must have started
    // from the file's present contents, or the other program's two values would be lost.
    QSettings ini(userFile(env), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("FaxAdpHWND")).toString(), QStringLiteral("77"));
    EXPECT_EQ(ini.value(QStringLiteral("PSTN NO")).toString(), QStringLiteral("0312345678"));
    EXPECT_EQ(ini.value(QStringLiteral("WndHWND")).toString(), QStringLiteral("5"));
}

TEST(Registry, AFileThatWouldBuildValuesFromBinaryDataIsNotReadAndStaysAsItIs)
{
    // QSettings builds a value of any type from the binary data after "@Variant(", trusting its lengths: this one
    // asks for room for a list of 2^31 byte arrays. However the file spells it, the key is refused unread and left as
    // it was.
    const char* const spellings[] = {
        "@Variant(\\0\\0\\0\\x31\\x7f\\xff\\xff\\xff)",
        "\"\\x40Variant(\\0\\0\\0\\x31\\x7f\\xff\\xff\\xff)\"",
        "\\100V\\qariant(\\0\\0\\0\\x31\\x7f\\xff\\xff\\xff)",
        "first, \"@Var\"  iant(\\0\\0\\0\\x31\\x7f\\xff\\xff\\xff)",
    };
    // The spellings hide the "@" or break up the word: hexadecimal 40 and octal 100 are both 64,
    // the code of "@". A plain search of the raw file for "@Variant(" would miss them.
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        ScopedTestEnv env;
        const QByteArray contents = QByteArray("[General]\nSendPath=/a\nWndHWND=") + spelling + "\n";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(userFile(env)).absolutePath()));
        ASSERT_TRUE(TesselaTest::writeFile(userFile(env), contents));
        RegistryKey key(RegistryRoot::CurrentUser, kKey);
        QString text;
        // SendPath itself is harmless and stands before the bad line, yet it is refused too: the
        // file is taken as a whole or not at all.
        EXPECT_EQ(key.readString(QStringLiteral("SendPath"), text), RegStatus::Failed);
        // The Japanese text says that the file cannot be read; errorText carries the reason that
        // the status alone does not give.
        EXPECT_TRUE(key.errorText().contains(QStringLiteral("読み込めません"))) << key.errorText().toStdString();
        QStringList names;
        EXPECT_EQ(key.valueNames(names), RegStatus::Failed);
        // Writing and deleting must fail as well, since both would have to read the file first and
        // then replace it. The byte comparison at the end proves that neither touched it.
        EXPECT_EQ(key.writeString(QStringLiteral("SendPath"), QStringLiteral("/b")), RegStatus::Failed);
        EXPECT_EQ(key.deleteValue(QStringLiteral("SendPath")), RegStatus::Failed);
        EXPECT_EQ(TesselaTest::readFile(userFile(env)), contents);
    }
    // Text that merely holds an "@" is text.
    ScopedTestEnv env;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userFile(env)).absolutePath()));
    ASSERT_TRUE(TesselaTest::writeFile(userFile(env), "[General]\nSendPath=/home/taro@example/Variant(1)\n"));
    EXPECT_EQ(readUser(QStringLiteral("SendPath")), QStringLiteral("/home/taro@example/Variant(1)"));
}

TEST(Registry, DeleteTreeRemovesFileAndSubkeys)
{
    ScopedTestEnv env;
    RegistryKey kestrel(RegistryRoot::LocalMachine, kKey);
    // Only the KESTREL key is created. NORVALE has no INI file of its own and exists merely
    // through the folder that holds this one.
    ASSERT_EQ(kestrel.create(), RegStatus::Ok);
    ASSERT_EQ(kestrel.writeString(QStringLiteral("Ksalik1"), QStringLiteral("x")), RegStatus::Ok);
    RegistryKey norvale(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\NORVALE"));
    EXPECT_TRUE(norvale.exists()); // it has a subkey
    // Deleting the parent takes the folder with everything below it, so the other key object finds
    // its key gone at its next call.
    ASSERT_EQ(norvale.deleteTree(), RegStatus::Ok);
    EXPECT_FALSE(QFileInfo::exists(env.machineConfigDir() + QStringLiteral("/NORVALE")));
    EXPECT_FALSE(kestrel.exists());
    QString text;
    EXPECT_EQ(kestrel.readString(QStringLiteral("Ksalik1"), text), RegStatus::NotFound);
    EXPECT_EQ(norvale.deleteTree(), RegStatus::NotFound);
}

TEST(Registry, RefusedAccessIsToldApart)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not hold for root";
    ScopedTestEnv env;
    RegistryKey key(RegistryRoot::CurrentUser, kKey);
    ASSERT_EQ(key.create(), RegStatus::Ok);
    ASSERT_EQ(key.writeString(QStringLiteral("Body"), QStringLiteral("x")), RegStatus::Ok);
    // Write permission alone makes the file unreadable while it still exists; the key must then
    // say AccessDenied, because NotFound would pass for a first run.
    ASSERT_TRUE(QFile::setPermissions(userFile(env), QFileDevice::WriteOwner));
    QString text;
    EXPECT_EQ(key.readString(QStringLiteral("Body"), text), RegStatus::AccessDenied);
    EXPECT_EQ(key.open(), RegStatus::AccessDenied);
    QFile::setPermissions(userFile(env), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// ---- RegCls

TEST(RegCls, FirstRunCreatesTheKeyWithTheDefaultPaths)
{
    ScopedTestEnv env;
    ManualClock clock;
    // Construction alone does the work: it finds no key, creates one and stores the defaults that
    // are checked below.
    RegCls reg;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(reg.pstrSendPath, documents + QStringLiteral("/My Tessela/send/temp_adapter"));
    EXPECT_EQ(reg.pstrRecvPath, documents + QStringLiteral("/My Tessela/recv"));
    EXPECT_EQ(reg.pstrWndClsName, QStringLiteral("WindowsForms10.Window.8.app4"));
    // The SSL choice has a default in memory only. It is on and the port is 443, but no SSLFlag is
    // written, as the failed ReadQueryValue further down shows.
    EXPECT_EQ(reg.pstrSSLFlag, QString());
    EXPECT_TRUE(reg.bSSLFlag);
    EXPECT_EQ(reg.nPortNo, 443);

    EXPECT_EQ(readUser(QStringLiteral("SendPath")), reg.pstrSendPath);
    EXPECT_EQ(readUser(QStringLiteral("RecvPath")), reg.pstrRecvPath);
    EXPECT_EQ(readUser(QStringLiteral("WndClsName")), reg.pstrWndClsName);
    QString ssl = QStringLiteral("untouched");
    EXPECT_FALSE(RegCls::ReadQueryValue(QStringLiteral("SSLFlag"), ssl));
    EXPECT_EQ(ssl, QStringLiteral("untouched"));
    // A missing SSLFlag does not make the read fail, whereas a missing window class does, as a
    // later test shows.
    EXPECT_TRUE(reg.ReadRegKey());
}

TEST(RegCls, ReadsTheSslChoiceAndPort)
{
    ScopedTestEnv env;
    ManualClock clock;
    struct Case
    {
        const char* ssl;
        const char* port; // nullptr: missing
        bool bSSL;
        qint32 nPort;
    };
    // Among these texts only the exact "true" turns SSL on; "TRUE" does not. The port takes the
    // leading digits, so "8080x" gives 8080, while "abc" and an empty text give 0. Only a port
    // that is missing altogether keeps the default of 443.
    const Case cases[] = {
        {"false", "80", false, 80}, {"true", "443", true, 443}, {"TRUE", "8080x", false, 8080},
        {"false", "abc", false, 0}, {"", "", false, 0},         {"false", nullptr, false, 443},
    };
    for (const Case& c : cases) {
        // writeIni adds to an existing file. Without the removal the last case, which has no port,
        // would still find the PortNo left by the case before it.
        QFile::remove(userFile(env));
        std::vector<std::pair<QString, QString>> values = {
            {"SendPath", "/s"}, {"RecvPath", "/r"}, {"WndClsName", "cls"}, {"SSLFlag", c.ssl}};
        if (c.port)
            values.emplace_back("PortNo", c.port);
        writeIni(userFile(env), values);
        RegCls reg;
        EXPECT_EQ(reg.pstrSSLFlag, QString::fromLatin1(c.ssl));
        EXPECT_EQ(reg.bSSLFlag, c.bSSL) << c.ssl;
        EXPECT_EQ(reg.nPortNo, c.nPort) << (c.port ? c.port : "(missing)");
        EXPECT_EQ(reg.pstrSendPath, QStringLiteral("/s"));
        EXPECT_EQ(reg.pstrWndClsName, QStringLiteral("cls"));
    }
}

TEST(RegCls, MissingWindowClassStopsTheReadAndKeepsTheRest)
{
    ScopedTestEnv env;
    ManualClock clock;
    // The file has everything except WndClsName. The paths are read before it and the SSL values
    // after it, so "/s" and "/r" arrive while "false" and "80" are never reached.
    writeIni(userFile(env), {{"SendPath", "/s"}, {"RecvPath", "/r"}, {"SSLFlag", "false"}, {"PortNo", "80"}});
    RegCls reg;
    EXPECT_FALSE(reg.ReadRegKey());
    EXPECT_EQ(reg.pstrSendPath, QStringLiteral("/s"));
    EXPECT_EQ(reg.pstrRecvPath, QStringLiteral("/r"));
    // What was not read keeps its default: the window class name, SSL switched on and port 443.
    EXPECT_EQ(reg.pstrWndClsName, QStringLiteral("WindowsForms10.Window.8.app4"));
    EXPECT_EQ(reg.pstrSSLFlag, QString());
    EXPECT_TRUE(reg.bSSLFlag);
    EXPECT_EQ(reg.nPortNo, 443);
}

TEST(RegCls, FieldWidthsAreCountedInCodePage932Bytes)
{
    // Double-byte characters are never split; characters the code page lacks count as the one byte of "?".
    const QString kana = QString(600, QChar(0x30A2)); // "ア", two bytes each
    // 1023 bytes hold 511 characters of two bytes each; the one byte left over stays unused.
    EXPECT_EQ(RegCls::CutToBytes(kana, 1023), QString(511, QChar(0x30A2)));
    // The text takes 1 + 2 bytes. A limit of 2 falls inside the second character, which is
    // therefore dropped whole.
    EXPECT_EQ(RegCls::CutToBytes(QStringLiteral("aア"), 2), QStringLiteral("a"));
    EXPECT_EQ(RegCls::CutToBytes(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(RegCls::CutToBytes(QStringLiteral("abc"), 0), QString());
    const QString emoji = QStringLiteral("a\U0001F600b");
    // The emoji is a pair of two QChars but counts as one byte, so the whole text fits in 3. A
    // limit of 2 keeps both halves of the pair and drops only the "b".
    EXPECT_EQ(RegCls::CutToBytes(emoji, 3), emoji);
    EXPECT_EQ(RegCls::CutToBytes(emoji, 2), QStringLiteral("a\U0001F600"));

    ScopedTestEnv env;
    ManualClock clock;
    writeIni(userFile(env), {{"SendPath", QString(1100, QLatin1Char('s'))},
                             {"RecvPath", QStringLiteral("/受信/") + kana},
                             {"WndClsName", QString(600, QLatin1Char('w'))},
                             {"SSLFlag", QString(40, QLatin1Char('t'))}});
    RegCls reg;
    // One-byte text fills the field exactly. The receive path ends in two-byte characters and may
    // stop one byte short, hence the comparison with "at most" on the next line.
    EXPECT_EQ(reg.pstrSendPath.size(), RegCls::kSendPathBytes);
    EXPECT_LE(Platform::toCp932(reg.pstrRecvPath).size(), RegCls::kRecvPathBytes);
    EXPECT_TRUE(reg.pstrRecvPath.startsWith(QStringLiteral("/受信/ア")));
    EXPECT_EQ(reg.pstrWndClsName.size(), RegCls::kWndClsNameBytes);
    EXPECT_EQ(reg.pstrSSLFlag.size(), RegCls::kSSLFlagBytes);

    // Writing cuts too, so the adapter never reads more than its buffers hold.
    reg.pstrSendPath = QString(2000, QLatin1Char('x'));
    // Assigning to the member does not cut anything; the 2000 characters are shortened on their
    // way to the file.
    ASSERT_TRUE(reg.WriteRegKey());
    EXPECT_EQ(readUser(QStringLiteral("SendPath")).size(), RegCls::kSendPathBytes);
}

TEST(RegCls, NumberReaderRules)
{
    ScopedTestEnv env;
    ManualClock clock;
    ScriptedMessageBox boxes;
    qint32 handle = 77;
    // The result goes into the caller's variable, and 77 shows whether it was touched. A missing
    // key and a missing value both leave it alone.
    EXPECT_FALSE(RegCls::ReadQueryValue(QStringLiteral("WndHWND"), handle)); // no key at all
    EXPECT_EQ(handle, 77);

    // The values cover one rule each: a zero, blanks around a number, plain text, and 4294967296,
    // which is 2^32 and too large for 32 bits.
    writeIni(userFile(env), {{"WndHWND", "0"}, {"FaxAdpHWND", " 12345 "}, {"KsalikFlg", "abc"}, {"Big", "4294967296"}});
    EXPECT_FALSE(RegCls::ReadQueryValue(QStringLiteral("Missing"), handle));
    EXPECT_EQ(handle, 77);
    // Zero is stored in the variable and yet answered with false, so a false result does not mean
    // that the variable is unchanged.
    EXPECT_FALSE(RegCls::ReadQueryValue(QStringLiteral("WndHWND"), handle));
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(RegCls::ReadQueryValue(QStringLiteral("faxadphwnd"), handle));
    EXPECT_EQ(handle, 12345);
    EXPECT_TRUE(boxes.shown().empty());

    // A value that is present but no usable number is the one failure told to the user: one
    // message box each, and the variable keeps its 9.
    for (const char* notNumber : {"KsalikFlg", "Big"}) {
        boxes.clear();
        handle = 9;
        EXPECT_FALSE(RegCls::ReadQueryValue(QString::fromLatin1(notNumber), handle));
        EXPECT_EQ(handle, 9);
        ASSERT_EQ(boxes.shown().size(), 1u) << notNumber;
        EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));
    }

    RegCls reg;
    // The cast picks the overload for numbers; the value goes in through an object and is read
    // back by the static reader.
    ASSERT_TRUE(reg.WriteValue(QStringLiteral("WndHWND"), qint32(424242)));
    EXPECT_TRUE(RegCls::ReadQueryValue(QStringLiteral("WndHWND"), handle));
    EXPECT_EQ(handle, 424242);
}

TEST(RegCls, StringWriteBeforeTheKeyExistsWritesNothing)
{
    ScopedTestEnv env;
    ManualClock clock;
    RegCls reg;
    // The constructor has just created the key, so its file is taken away again to get an object
    // whose key is missing.
    ASSERT_TRUE(QFile::remove(userFile(env)));

    // The string overload writes only into an existing key. The refusal shows in the result and in
    // the log, and no file appears.
    EXPECT_FALSE(reg.WriteValue(QStringLiteral("SSLFlag"), QStringLiteral("true")));
    EXPECT_FALSE(QFile::exists(userFile(env)));
    EXPECT_TRUE(todaysLog(env).contains(QStringLiteral("(WriteValue)")));

    // A number creates the key; after that strings go in.
    EXPECT_TRUE(reg.WriteValue(QStringLiteral("KsalikFlg"), qint32(0)));
    EXPECT_TRUE(reg.WriteValue(QStringLiteral("SSLFlag"), QStringLiteral("true")));
    EXPECT_TRUE(reg.WriteValue(QStringLiteral("PortNo"), QStringLiteral("443")));
    QString text;
    EXPECT_TRUE(RegCls::ReadQueryValue(QStringLiteral("SSLFlag"), text));
    EXPECT_EQ(text, QStringLiteral("true"));
    EXPECT_TRUE(reg.WriteValue(QStringLiteral("Body"), QString()));
    text = QStringLiteral("x");
    EXPECT_TRUE(RegCls::ReadQueryValue(QStringLiteral("Body"), text)); // present though empty
    EXPECT_EQ(text, QString());
}

TEST(RegCls, AdapterDriverKeys)
{
    ScopedTestEnv env;
    ManualClock clock;
    ScriptedMessageBox boxes;
    RegCls reg;
    const QString base = env.machineConfigDir() + QStringLiteral("/Microsoft/Windows/CurrentVersion/");
    QString name = QStringLiteral("untouched");
    // No driver key exists yet: the name stays untouched, and the driver check answers no without
    // showing a message.
    EXPECT_FALSE(reg.ReadQueryValue_Faxadapter(QStringLiteral("DisplayName"), name));
    EXPECT_EQ(name, QStringLiteral("untouched"));
    EXPECT_FALSE(reg.ChkFaxadapterDriver_VISTA());

    // The display name is looked up under the machine's Uninstall key for USB7554, so this one
    // file is enough to make it readable.
    writeIni(base + QStringLiteral("Uninstall/USB7554.ini"), {{"DisplayName", "USB Fax Modem"}});
    EXPECT_TRUE(reg.ReadQueryValue_Faxadapter(QStringLiteral("DisplayName"), name));
    EXPECT_EQ(name, QStringLiteral("USB Fax Modem"));
    EXPECT_FALSE(reg.ReadQueryValue_Faxadapter(QStringLiteral("Publisher"), name));

    // The modem is known by the name of a key, and either of the two names is enough.
    for (const char* modem :
         {"SmartUSB56 Modem::Smart Link::Smart Link", "SmartUSB56 Voice Modem::Smart Link::Smart Link"}) {
        const QString dir = base + QStringLiteral("Unimodem/DeviceSpecific/");
        // Removes the key of the previous round, so each name has to be recognised on its own.
        QDir(dir).removeRecursively();
        // The file is empty: the check depends on the key being there and not on any value in it.
        ASSERT_TRUE(TesselaTest::writeFile(dir + QString::fromLatin1(modem) + QStringLiteral(".ini"), ""));
        EXPECT_TRUE(reg.ChkFaxadapterDriver_VISTA()) << modem;
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// ---- migration

TEST(RegClsMigration, MovesMachineValuesRenamingTheLoginWithoutRegardToCase)
{
    ScopedTestEnv env;
    ManualClock clock;
    // The login names are spelled in three different ways on purpose. KsalikFlg begins like them
    // but is no login value and has to keep its name.
    writeIni(machineFile(env), {{"KSALIK1", "body-code"},
                                {"ksalik2", "major-code"},
                                {"KsAlIk3", "minor-code"},
                                {"KsalikFlg", "1"},
                                {"PSTN NO", "0312345678"},
                                {"SendPath", "/old/send"}});
    // A second key beside KESTREL makes sure that the whole NORVALE folder goes, not just the file
    // that was moved.
    ASSERT_TRUE(TesselaTest::writeFile(env.machineConfigDir() + QStringLiteral("/NORVALE/Other.ini"), "[General]\n"));

    EXPECT_TRUE(RegCls::ChangePlaceofReg(QStringLiteral("0312345678")));
    EXPECT_EQ(readUser(QStringLiteral("Body")), QStringLiteral("body-code"));
    EXPECT_EQ(readUser(QStringLiteral("Major")), QStringLiteral("major-code"));
    EXPECT_EQ(readUser(QStringLiteral("Minor")), QStringLiteral("minor-code"));
    EXPECT_EQ(readUser(QStringLiteral("KsalikFlg")), QStringLiteral("1"));
    EXPECT_EQ(readUser(QStringLiteral("PSTN NO")), QStringLiteral("0312345678"));
    EXPECT_EQ(readUser(QStringLiteral("SendPath")), QStringLiteral("/old/send"));
    const QStringList names = namesIn(userFile(env));
    // One name with "ksalik" is left, so the three login values were renamed and not merely copied
    // under their new names.
    EXPECT_EQ(names.filter(QStringLiteral("ksalik"), Qt::CaseInsensitive), QStringList{QStringLiteral("KsalikFlg")});
    EXPECT_FALSE(QFileInfo::exists(env.machineConfigDir() + QStringLiteral("/NORVALE")));

    // The store then reads what was moved (it stops at the first path the older key lacked).
    RegCls reg;
    EXPECT_EQ(reg.pstrSendPath, QStringLiteral("/old/send"));
}

TEST(RegClsMigration, DoesNothingOnceTheUserKeyExists)
{
    ScopedTestEnv env;
    ManualClock clock;
    // The user's key holds a single value, but its existence alone ends the migration. Nothing is
    // merged into it, the machine's file stays, and the result is still true.
    writeIni(userFile(env), {{"Body", "mine"}});
    writeIni(machineFile(env), {{"Ksalik1", "theirs"}});
    EXPECT_TRUE(RegCls::ChangePlaceofReg(QString()));
    EXPECT_EQ(readUser(QStringLiteral("Body")), QStringLiteral("mine"));
    EXPECT_TRUE(QFile::exists(machineFile(env)));
}

TEST(RegClsMigration, WithoutAnOlderKeyOnlyCreatesTheUserKey)
{
    ScopedTestEnv env;
    ManualClock clock;
    // Having nothing to move counts as success. The new key stays empty, in contrast to the RegCls
    // constructor, which fills in default paths on a first run.
    EXPECT_TRUE(RegCls::ChangePlaceofReg(QString()));
    EXPECT_TRUE(QFile::exists(userFile(env)));
    EXPECT_TRUE(namesIn(userFile(env)).isEmpty());
}

TEST(RegClsMigration, ARefusedDeleteIsLoggedAndTheCopiesStay)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not hold for root";
    ScopedTestEnv env;
    ManualClock clock;
    writeIni(machineFile(env), {{"Ksalik1", "code"}});
    const QString norvale = env.machineConfigDir() + QStringLiteral("/NORVALE");
    // Removing an entry needs write permission on the folder that holds it. Without it here,
    // KESTREL.ini cannot go; without it on the parent, NORVALE cannot go either. Both stay
    // readable, so copying still works.
    ASSERT_TRUE(QFile::setPermissions(norvale, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(env.machineConfigDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    // The result is false although the copy succeeded, so a caller cannot take false to mean that
    // the user's values are missing.
    EXPECT_FALSE(RegCls::ChangePlaceofReg(QStringLiteral("0312345678")));
    EXPECT_EQ(readUser(QStringLiteral("Body")), QStringLiteral("code"));
    // The number passed to the call starts the log entry, which also names the place that failed.
    EXPECT_TRUE(todaysLog(env).contains(QStringLiteral("0312345678 ●")));
    EXPECT_TRUE(todaysLog(env).contains(QStringLiteral("(Form1::ChangePlaceofReg)")));

    // Gives write permission back so that the test's folders can be removed.
    QFile::setPermissions(env.machineConfigDir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(norvale, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ---- RegCls2: browser look-up

namespace {

// An executable file that does nothing.
QString makeProgram(const QString& path)
{
    TesselaTest::writeFile(path, "#!/bin/sh\nexit 0\n");
    // The look-up by QStandardPaths accepts only files that may be executed, so the owner's
    // execute bit is what makes this a program.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A desktop set-up of our own: generic mode of xdg-mime, no system folders.
void isolateDesktop(ScopedTestEnv& env)
{
    // Without this the desktop of the machine running the tests would have a say: its own
    // handlers, its system folders or a BROWSER variable could give other results.
    env.set("XDG_CURRENT_DESKTOP", QStringLiteral("X-Generic"));
    env.set("XDG_CONFIG_DIRS", env.root() + QStringLiteral("/etc-xdg"));
    env.set("XDG_DATA_DIRS", env.root() + QStringLiteral("/share"));
    env.set("BROWSER", QString());
}

// The file is written anew by each call, so the last id set is the only https handler in it. The
// final ";" is the list separator of that format.
void setDefaultHandler(ScopedTestEnv& env, const QString& desktopId)
{
    TesselaTest::writeFile(env.configDir() + QStringLiteral("/mimeapps.list"),
                           ("[Default Applications]\nx-scheme-handler/https=" + desktopId + ";\n").toUtf8());
}

bool haveXdgMime()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty();
}

} // namespace

TEST(RegCls2, DefaultBrowserIsTheProgramOfTheHttpsHandler)
{
    if (!haveXdgMime())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    ScopedTestEnv env;
    ManualClock clock;
    isolateDesktop(env);
    // (xdg-mime itself passes over handlers whose program word it cannot find, so no quoting here.)
    const QString program = makeProgram(env.programDir() + QStringLiteral("/web/browse"));
    TesselaTest::writeFile(env.dataDir() + QStringLiteral("/applications/testweb.desktop"),
                           "[Desktop Entry]\nName=Test\nExec=" + program.toUtf8() +
                               " %u\nType=Application\n\n[Desktop Action new]\nExec=/wrong\n");
    // The desktop file has a second Exec line in an action section; the expected path shows that
    // the one in [Desktop Entry] is used.
    setDefaultHandler(env, QStringLiteral("testweb.desktop"));

    RegCls2 browsers;
    EXPECT_EQ(browsers.nDefBrowserFound, 1);
    EXPECT_EQ(browsers.pstrDefBrowserPath, program);
    // BROWSER is empty here, so the user's own choice stays unfound while the default browser is
    // found: the two look-ups do not fill in for each other.
    EXPECT_EQ(browsers.nRegBrowserFound, 0);
    EXPECT_TRUE(browsers.pstrRegBrowserPath.isEmpty());

    // A vendor prefix in the id names a subfolder; a bare program name is looked up on PATH.
    env.set("PATH", env.programDir() + QStringLiteral("/bin:") + qEnvironmentVariable("PATH"));
    const QString onPath = makeProgram(env.programDir() + QStringLiteral("/bin/webby"));
    // The id vendor-web.desktop leads to vendor/web.desktop. In its command "env" and the
    // assignment LANG=C are passed over, which leaves "webby" as the program.
    TesselaTest::writeFile(env.root() + QStringLiteral("/share/applications/vendor/web.desktop"),
                           "[Desktop Entry]\nExec=env LANG=C webby --new-window %U\n");
    setDefaultHandler(env, QStringLiteral("vendor-web.desktop"));
    // Reads again with the same object, so results of the earlier look-up must be replaced.
    browsers.ReadRegKey_browser();
    EXPECT_EQ(browsers.nDefBrowserFound, 1);
    EXPECT_EQ(browsers.pstrDefBrowserPath, onPath);

    // A handler whose desktop file is gone: no default browser.
    setDefaultHandler(env, QStringLiteral("gone.desktop"));
    browsers.ReadRegKey_browser();
    // Count and path are both reset; the browser found before must not linger.
    EXPECT_EQ(browsers.nDefBrowserFound, 0);
    EXPECT_TRUE(browsers.pstrDefBrowserPath.isEmpty());
}

TEST(RegCls2, WithoutXdgMimeNothingIsFoundAndTheErrorIsLogged)
{
    ScopedTestEnv env;
    ManualClock clock;
    isolateDesktop(env);
    // PATH is cut down to a folder without xdg-mime, so the helper cannot be started even on
    // machines that have it.
    env.set("PATH", env.programDir());
    RegCls2 browsers;
    EXPECT_EQ(browsers.nDefBrowserFound, 0);
    EXPECT_TRUE(browsers.pstrDefBrowserPath.isEmpty());
    EXPECT_TRUE(todaysLog(env).contains(QStringLiteral("(ReadRegKey_browser)")));
}

TEST(RegCls2, UserChosenBrowserComesFromTheBrowserVariable)
{
    ScopedTestEnv env;
    ManualClock clock;
    isolateDesktop(env);
    const QString program = makeProgram(env.programDir() + QStringLiteral("/mybrowser"));
    env.set("PATH", env.programDir() + QStringLiteral(":") + qEnvironmentVariable("PATH"));

    struct Case
    {
        QString browser;
        QString path;
    };
    // The first entry counts and its arguments are dropped, so "mybrowser %s:other" gives
    // mybrowser. A bare name is searched on PATH and an absolute path is taken as it is, but
    // "relative/browser" is neither and gives nothing.
    const Case cases[] = {
        {QStringLiteral("mybrowser"), program},
        {QStringLiteral("mybrowser %s:other"), program},
        {program + QStringLiteral(" --private"), program},
        {QStringLiteral("no-such-browser"), QString()},
        {QStringLiteral("relative/browser"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        // Has to be set before the object is made, since the constructor reads the variable.
        env.set("BROWSER", c.browser);
        RegCls2 browsers;
        EXPECT_EQ(browsers.pstrRegBrowserPath, c.path) << c.browser.toStdString();
        EXPECT_EQ(browsers.nRegBrowserFound, c.path.isEmpty() ? 0 : 1) << c.browser.toStdString();
    }
    // The name that could not be found is written to the log in front of the name of the reading
    // function.
    EXPECT_TRUE(todaysLog(env).contains(QStringLiteral("no-such-browser(ReadRegKey_RegulationBrowser)")));

    // A list is tried in turn: every program found, in order, once; the first found is the choice.
    const QString second = makeProgram(env.programDir() + QStringLiteral("/second"));
    // Traced through: gone-browser is not found, mybrowser is, the empty entry between the two
    // colons is passed over, second is found, and the repeated mybrowser is not listed again. That
    // leaves two paths.
    env.set("BROWSER", QStringLiteral("gone-browser:mybrowser %s::") + second + QStringLiteral(":mybrowser"));
    RegCls2 browsers;
    EXPECT_EQ(browsers.nRegBrowserFound, 1);
    EXPECT_EQ(browsers.pstrRegBrowserPath, program);
    EXPECT_EQ(browsers.pstrRegBrowserPaths, QStringList({program, second}));
}

TEST(RegCls2, ExecLinesAreUnquotedAndUnescaped)
{
    ScopedTestEnv env;
    const QString file = env.root() + QStringLiteral("/x.desktop");
    // Two decoys come before the real line: an Exec in another section and one for a language. The
    // real one has blanks around its "=" sign.
    TesselaTest::writeFile(file, "# comment\n[Desktop Action x]\nExec=/wrong\n[Desktop Entry]\nExec[ja]=/wrong\nExec = "
                                 "\"/opt/my\\\\\\\\ dir/b\\\\\"q\" %u\n");
    // Two layers of escaping are undone one after the other. The four backslashes in the file
    // become two here, and one after ProgramOfCommand has also removed the quoting; the quote
    // inside the name loses its backslash only in that second step.
    EXPECT_EQ(RegCls2::DesktopFileExec(file), QStringLiteral("\"/opt/my\\\\ dir/b\\\"q\" %u"));
    EXPECT_EQ(RegCls2::ProgramOfCommand(RegCls2::DesktopFileExec(file)), QStringLiteral("/opt/my\\ dir/b\"q"));
    // The path is also tidied, so "bin/.." disappears from it.
    EXPECT_EQ(RegCls2::ProgramOfCommand(QStringLiteral("/usr/bin/../bin/web %u")), QStringLiteral("/usr/bin/web"));
    // Once env and its assignment are passed over no word is left, and that means no program.
    EXPECT_EQ(RegCls2::ProgramOfCommand(QStringLiteral("env A=1")), QString());
    EXPECT_EQ(RegCls2::ProgramOfCommand(QString()), QString());
    // An id that climbs out of its folder is refused, and a missing file gives an empty command,
    // not an error.
    EXPECT_EQ(RegCls2::FindDesktopFile(QStringLiteral("../x.desktop")), QString());
    EXPECT_EQ(RegCls2::DesktopFileExec(env.root() + QStringLiteral("/missing.desktop")), QString());
}

// The default browser's command as the desktop starts it: quoting, field codes, wrapper markers.
TEST(RegCls2, DesktopCommandsExpandTheirFieldCodes)
{
    const QString page = QStringLiteral("https://host/login?a=1&b=2");
    const QString launcher = QStringLiteral("/home/u/My Tessela/web/WebKestrel-x.html");
    const QString launcherUrl = QStringLiteral("file:///home/u/My%20Tessela/web/WebKestrel-x.html");
    // One entry serves all cases and only its exec line changes, so name, icon and file are the
    // values behind %c, %i and %k throughout.
    DesktopEntryExec entry;
    entry.name = QStringLiteral("Web");
    entry.icon = QStringLiteral("web-icon");
    entry.file = QStringLiteral("/usr/share/applications/web.desktop");
    // Each case gives an Exec line, the address to open and the words expected. An empty list
    // means there is no command to start: a quote is left open, the program word is itself a field
    // code, or the line is empty.
    const struct
    {
        QString exec;
        QString address;
        QStringList command;
    } cases[] = {
        {QStringLiteral("/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=web --file-forwarding "
                        "org.example.Web @@u %u @@"),
         launcher,
         {QStringLiteral("/usr/bin/flatpak"), QStringLiteral("run"), QStringLiteral("--branch=stable"),
          QStringLiteral("--arch=x86_64"), QStringLiteral("--command=web"), QStringLiteral("--file-forwarding"),
          QStringLiteral("org.example.Web"), QStringLiteral("@@u"), launcherUrl, QStringLiteral("@@")}},
        // Markers without file forwarding are not the program's to see.
        {QStringLiteral("/usr/bin/flatpak run org.example.Web @@u %U @@"),
         page,
         {QStringLiteral("/usr/bin/flatpak"), QStringLiteral("run"), QStringLiteral("org.example.Web"), page}},
        {QStringLiteral("env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/web_web.desktop "
                        "/snap/bin/web %u"),
         page,
         {QStringLiteral("env"),
          QStringLiteral("BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/web_web.desktop"),
          QStringLiteral("/snap/bin/web"), page}},
        {QStringLiteral("web %f"), launcher, {QStringLiteral("web"), launcher}},
        {QStringLiteral("web %F --x"), page, {QStringLiteral("web"), page, QStringLiteral("--x")}},
        {QStringLiteral("web %i --name=%c %k %d %D %n %N %v %m 100%% --url=%u"),
         page,
         {QStringLiteral("web"), QStringLiteral("--icon"), QStringLiteral("web-icon"), QStringLiteral("--name=Web"),
          entry.file, QStringLiteral("100%"), QStringLiteral("--url=") + page}},
        // Quotes group and escape; nothing in them is replaced, so an address never enters a quoted shell command.
        {QStringLiteral("\"/opt/My Web/web\" \"a \\\"b\\\" \\$c\" %u"),
         page,
         {QStringLiteral("/opt/My Web/web"), QStringLiteral("a \"b\" $c"), page}},
        {QStringLiteral("sh -c \"web %u\""),
         page,
         {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("web %u"), page}},
        // No code for the address: it comes last.
        {QStringLiteral("web --new-window"), page, {QStringLiteral("web"), QStringLiteral("--new-window"), page}},
        {QStringLiteral("\"web %u"), page, {}},
        {QStringLiteral("%u"), page, {}},
        {QString(), page, {}},
    };
    // %u turns a local path into a file URL, with blanks as %20, while %f passes the path as it
    // is; a web address goes through both unchanged. %i gives two words, "--icon" and the icon, %%
    // gives a percent sign, and %d, %D, %n, %N, %v and %m vanish. A code inside a word is replaced
    // in place, as in "--url=%u".
    for (const auto& c : cases) {
        entry.exec = c.exec;
        EXPECT_EQ(entry.Command(c.address), c.command) << c.exec.toStdString();
    }
    // Without an icon %i gives nothing at all.
    entry.icon.clear();
    entry.exec = QStringLiteral("web %i %u");
    EXPECT_EQ(entry.Command(page), QStringList({QStringLiteral("web"), page}));
}

// The store is written by our own writer, in the INI form QSettings reads: every value and name comes back as
// written, the adapter's sections stay, and the file keeps its names.
TEST(Registry, ValuesOfAnyTextComeBackAsWrittenAndOtherSectionsStay)
{
    ScopedTestEnv env;
    RegistryKey key(RegistryRoot::CurrentUser, kKey);
    ASSERT_EQ(key.create(), RegStatus::Ok);
    // Written after create, over the new key's file. The backslash in "sub\deep" is how the INI
    // form of QSettings spells a nested group, hence the name Adapter/sub/deep below.
    ASSERT_TRUE(TesselaTest::writeFile(key.filePath(), "[General]\nKeep=1\n\n[Adapter]\nState=ready\nsub\\deep=x\n"));
    // Each text holds something the INI form could misread: separators, outer blanks, quotes, a
    // backslash at the end, or a start that looks like binary data. The last is made of two
    // literals because the compiler would otherwise take "0a" into the hexadecimal escape; in the
    // file, too, those characters must not merge with the control character before them.
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("a,b;c=d"),
        QStringLiteral(" blank at both ends "),
        QStringLiteral("\"quoted\""),
        QStringLiteral("C:\\path\\"),
        QStringLiteral("@Variant(x)"),
        QStringLiteral("受信FAX"),
        QStringLiteral("line\nbreak\ttab"),
        QString(),
        QStringLiteral("\x01"
                       "0a"),
    };
    int i = 0;
    // The names are hard as well, with a blank, a dot and a letter outside ASCII: "Value 0.ü",
    // "Value 1.ü" and so on.
    for (const QString& text : texts)
        ASSERT_EQ(key.writeString(QStringLiteral("Value %1.ü").arg(i++), text), RegStatus::Ok);
    ASSERT_EQ(key.writeNumber(QStringLiteral("Hwnd"), -4711), RegStatus::Ok);

    // Counting starts again so that each text meets its own name. The names are asked for in
    // capitals, which makes the comparison without case cover "Ü" too.
    i = 0;
    for (const QString& text : texts) {
        // The marker makes sure that the empty text was really read and not just left over from an
        // empty variable.
        QString read = QStringLiteral("unset");
        EXPECT_EQ(key.readString(QStringLiteral("Value %1.ü").arg(i++).toUpper(), read), RegStatus::Ok);
        EXPECT_EQ(read, text);
    }
    QString number;
    EXPECT_EQ(key.readString(QStringLiteral("HWND"), number), RegStatus::Ok);
    EXPECT_EQ(number, QStringLiteral("-4711"));
    // An independent reader proves that the result is a proper INI file to QSettings and that the
    // section of the other program came through all the writes.
    const QSettings other(key.filePath(), QSettings::IniFormat);
    EXPECT_EQ(other.value(QStringLiteral("Keep")).toString(), QStringLiteral("1"));
    EXPECT_EQ(other.value(QStringLiteral("Adapter/State")).toString(), QStringLiteral("ready"));
    EXPECT_EQ(other.value(QStringLiteral("Adapter/sub/deep")).toString(), QStringLiteral("x"));
    QStringList names;
    ASSERT_EQ(key.valueNames(names), RegStatus::Ok);
    // Ten texts, Hwnd and the Keep that was there before make 12. The values in the Adapter
    // section do not belong to the key and are not counted.
    EXPECT_EQ(names.size(), 12);
}
