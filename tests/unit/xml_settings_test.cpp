/*
 * Drives XmlCls through reads and writes of a settings file in a temporary environment and checks
 * what reaches its fields, the disk, the message boxes and the adapter path store. Most tests put
 * a document on disk, read it through a recorder that stands in for the registry, then compare
 * fields as text. A good read assigns the elements, corrects values that old files lack and hands
 * the two adapter paths to the store once. A failed read must leave the object and the store alone
 * and show one box.
 */
#include "foundation/RegCls.h"
#include "foundation/XmlCls.h"
#include "foundation/XmlDataFields.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

#include <vector>

using namespace KestrelApp;
using TesselaTest::ScopedTestEnv;
using TesselaTest::ScriptedMessageBox;

namespace {

const QString kTelNo = QStringLiteral("0312345678");

// A fixed zone without daylight saving, so the date-time element is the same on every machine.
void useJapanTime(ScopedTestEnv& env)
{
    // The sign follows the POSIX rule: "JST-9" lies nine hours east of UTC, which gives the +09:00
    // that the write test looks for.
    env.set("TZ", QStringLiteral("JST-9"));
}

// The folder macro must expand to a string literal, because it is joined to the text after it at
// compile time.
QByteArray fixture(const char* name)
{
    return TesselaTest::readFile(QStringLiteral(TESSELA_FIXTURES_DIR "/settings/") + QLatin1String(name));
}

// Every field of the file, plus the two that are not in it, as text (null for no string).
QMap<QString, QString> snapshot(const XmlCls& xml)
{
    QMap<QString, QString> fields;
    for (const auto& element : xmlDataElements(xml))
        fields.insert(element.name, element.text);
    // The parentheses keep these two keys apart from the element names, since an XML name cannot
    // contain them.
    fields.insert(QStringLiteral("(adapter)"), xml.pstrAdapterTempDir);
    fields.insert(QStringLiteral("(file)"), xml.GetXmlFileName());
    return fields;
}

// QMap::value answers a null string for a name it does not hold, so a misspelt name looks just
// like a field without a string. Names in the tables have to match the elements exactly.
QString field(const XmlCls& xml, const QString& name)
{
    return snapshot(xml).value(name);
}

// A settings document with just the given elements, in the given order.
QByteArray document(const std::vector<std::pair<const char*, const char*>>& elements)
{
    // Values go in unescaped, so a caller must pass text that is already valid XML. An empty value
    // still produces an element with no text, which is not the same input as leaving the element
    // out.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlDataCls "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n";
    for (const auto& [name, value] : elements)
        text += QByteArray("  <") + name + ">" + value + "</" + name + ">\n";
    return text + "</XmlDataCls>\n";
}

// Takes the place of the registry: it counts the calls and keeps the paths of the latest one, so a
// test can tell "not called" from "called with empty paths".
struct RegistryRecorder
{
    int calls = 0;
    QString sendPath;
    QString recvPath;
    AdapterPathStore store()
    {
        // The lambda holds a pointer to this recorder, so the store must not outlive it. Resetting
        // with "registry = {}" assigns in place and keeps that pointer good.
        return [this](const QString& send, const QString& recv) {
            ++calls;
            sendPath = send;
            recvPath = recv;
        };
    }
};

// Gives each test its own environment, box script and recorder. Tests that loop over cases share
// these three between the cases and must reset what they count.
class XmlSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useJapanTime(env);
        QDir().mkpath(env.programDir() + QStringLiteral("/sound"));
        // Only names are formed here. WriteCreatesTheFoldersOfTheFile depends on the documents
        // folder not existing yet.
        docs = env.home() + QStringLiteral("/Documents");
        path = env.root() + QStringLiteral("/settings/") + kTelNo + QStringLiteral(".xml");
    }

    // Puts the bytes at the account's path, points the object there and answers the result of the
    // read. A failed write of the test file is reported, but the read still runs, so the first
    // message is the one to look at.
    bool readFile(XmlCls& xml, const QByteArray& bytes)
    {
        EXPECT_TRUE(TesselaTest::writeFile(path, bytes));
        xml.SetXmlFileName(path);
        return xml.Kestrel_XmlRead(registry.store());
    }

    // Declared first, so it is set up before the members below and torn down after them.
    ScopedTestEnv env;
    ScriptedMessageBox boxes;
    RegistryRecorder registry;
    QString docs;
    QString path;
};

} // namespace

TEST_F(XmlSettings, FreshObjectHoldsTheDefaultsAndThePreLoginFile)
{
    XmlCls xml;
    EXPECT_EQ(xml.GetXmlFileName(), docs + QStringLiteral("/kestrel_def.xml"));
    EXPECT_EQ(xml.nUpdateAutomaticMethod, 2);
    EXPECT_EQ(xml.nRecvPopupDisplayDeletionTime, 30);
    EXPECT_EQ(xml.nAccountRecvSvrPortNo, 443);
    EXPECT_TRUE(xml.bAccountSSL);
    EXPECT_EQ(xml.pstrFaxSendSendWorkFolderName, docs + QStringLiteral("/My Tessela/send"));
    EXPECT_EQ(XmlCls::GetAutoDownloadFolderNameDef(), docs + QStringLiteral("/My Tessela/AutoDownload"));
    EXPECT_EQ(xml.pstrRecvPopupDisplayRingToneFilename,
              env.programDir() + QStringLiteral("/sound/着信音_ピンポン1.WAV"));
    // Null, not merely empty: the distinction is kept all through these tests because a null
    // string stands for one that was never given.
    EXPECT_TRUE(xml.pstrDatetimeSend.isNull());
    EXPECT_TRUE(xml.pstrAdapterTempDir.isEmpty());
}

TEST_F(XmlSettings, MissingFileIsCreatedWithTheDefaultsToTheByte)
{
    XmlCls xml;
    // Preset to something other than the default 2, so the check after the read proves that the
    // defaults were really put in force and not just written to disk.
    xml.nFaxFormat = 1;
    xml.pstrDatetimeSend = QStringLiteral("2009/04/01");
    xml.nDatetimeRecv = 4;
    xml.pstrAdapterTempDir = QStringLiteral("temp_adapter/") + kTelNo;
    xml.SetXmlFileName(path);

    ASSERT_TRUE(xml.Kestrel_XmlRead(registry.store()));

    // The stored text has placeholders where paths depend on the temporary folders. They must be
    // replaced before comparing, as the file has to match byte for byte.
    QByteArray expected = fixture("default_settings.xml");
    ASSERT_FALSE(expected.isEmpty());
    expected.replace("@DOCS@", docs.toUtf8());
    expected.replace("@SOUND@", (env.programDir() + QStringLiteral("/sound")).toUtf8());
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(TesselaTest::readFile(path).toStdString(), expected.toStdString());

    // The defaults are in force, the account's file name and the adapter folder stay.
    EXPECT_EQ(xml.nFaxFormat, 2);
    EXPECT_EQ(xml.GetXmlFileName(), path);
    EXPECT_EQ(xml.pstrAdapterTempDir, QStringLiteral("temp_adapter/") + kTelNo);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(registry.calls, 1);
    // The adapter folder is joined to the send folder only; the receive folder is passed on by
    // itself.
    EXPECT_EQ(registry.sendPath, docs + QStringLiteral("/My Tessela/send/temp_adapter/") + kTelNo);
    EXPECT_EQ(registry.recvPath, docs + QStringLiteral("/My Tessela/recv"));
}

TEST_F(XmlSettings, FileOfAnEarlierVersionReadsInAnyOrderSkippingOtherElements)
{
    XmlCls xml;
    xml.pstrAdapterTempDir = QStringLiteral("temp_adapter/") + kTelNo;
    // Set before the read to show that the value the object already had outlasts it.
    xml.nDatetimeSend = 3;
    ASSERT_TRUE(readFile(xml, fixture("older_settings.xml")));

    EXPECT_EQ(xml.dXmlVersion, 0.1);
    EXPECT_EQ(xml.nLogClass, 1);
    EXPECT_EQ(xml.nFaxFormat, 3) << "the element inside an unknown one must not count";
    EXPECT_EQ(xml.nIncomingInterval, 1);
    EXPECT_EQ(xml.nIncomingIntervalTime, 15);
    EXPECT_EQ(xml.nUpdateAutomaticMethod, 1) << "missing: corrected from 0 to 1, not the fresh default 2";
    EXPECT_EQ(xml.nFaxSendAutomaticOperation, 0) << "missing numbers read as 0, not as their defaults";
    EXPECT_EQ(xml.nRecvPopupDisplayDeletionTime, 0);
    EXPECT_EQ(xml.pstrRecvPopupDisplayRingToneFilename, QStringLiteral("/usr/share/sounds/チャイム & ベル.wav"));
    EXPECT_FALSE(xml.bAccountSSL);
    EXPECT_EQ(xml.nAccountRecvSvrPortNo, 80);
    EXPECT_EQ(xml.nFaxPrintSize, 1);
    EXPECT_EQ(xml.pstrFaxPrintSize, QStringLiteral("A4"));
    EXPECT_EQ(xml.nRecvPopupDisplay_Msg, 1);
    EXPECT_EQ(xml.nRecvPopupDisplay_Fax, 1);
    EXPECT_EQ(xml.nRecvPopupDisplay_Ret, 1);
    EXPECT_EQ(xml.nRecvPopupDisplay_EMail, 0);
    EXPECT_EQ(xml.nRecvPopupDisplayRingTone_Fax, 1);
    EXPECT_EQ(xml.nRecvPopupDisplayRingTone_Msg, 0) << "one target was on, so nothing is switched on";
    // QString compares null and empty as equal, so the two states need separate checks here and
    // for the null string below.
    EXPECT_FALSE(xml.pstrAutoDownloadFolderName.isNull());
    EXPECT_TRUE(xml.pstrAutoDownloadFolderName.isEmpty());
    EXPECT_TRUE(xml.pstrLastRequestCommand.isNull());
    EXPECT_EQ(xml.pstrLastNewArrivedMailCntUpdateTime, QStringLiteral("2009-04-01 08:31:02"));
    // The same moment as the text above, in seconds since 1970: 08:31:02 in Japan is 23:31:02 UTC
    // on 31 March, 1738 seconds before 1238544000, the start of 1 April.
    EXPECT_EQ(xml.nLastNewArrivedMailCntUpdateTime, 1238542262);
    EXPECT_EQ(xml.dateStartTime, QDateTime(QDate(2009, 4, 1), QTime(8, 30, 0, 500)));
    EXPECT_EQ(xml.nDatetimeSend, 3) << "the date fields are never taken over";
    EXPECT_TRUE(xml.pstrDatetimeSend.isNull());

    EXPECT_EQ(registry.sendPath, QStringLiteral("/srv/fax/send/temp_adapter/") + kTelNo);
    EXPECT_EQ(registry.recvPath, QStringLiteral("/srv/fax/recv"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(XmlSettings, CorrectionsOfOlderFiles)
{
    // Asked for at run time, because the folder lies below this test's own documents folder.
    const QString autoDef = XmlCls::GetAutoDownloadFolderNameDef();
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> elements;
        // QString instead of a C string, so a row can expect null, written QString(), as well as
        // empty, written "".
        std::vector<std::pair<const char*, QString>> expected;
    };
    // A missing number arrives as 0 and a missing string as null, and the corrections work on
    // those. So nFaxFormat 0 becomes 2 whether it was left out or written, while pstrAlertLimit
    // becomes 30 only when null and stays empty when its element is empty. The paper name depends
    // on the mode: mode 0 turns into 1 and forces A4 even over B4, but mode 1 with no paper leaves
    // the name null.
    const Case cases[] = {
        {"nothing in the file",
         {},
         {{"nIncomingIntervalTime", "1"},
          {"nUpdateAutomaticMethod", "1"},
          {"pstrAutoDownloadFolderName", autoDef},
          {"pstrAlertLimit", "30"},
          {"nAlertTimeVisible", "1"},
          {"nFaxPrintSize", "1"},
          {"pstrFaxPrintSize", "A4"},
          {"nEMailAction", "1"},
          {"nFaxFormat", "2"},
          {"nRecvPopupDisplay_Msg", "0"},
          {"nRecvPopupDisplayRingTone_Msg", "0"},
          {"pstrFaxSendDataFolderName", QString()}}},
        {"values that need no correction stay",
         {{"nIncomingIntervalTime", "720"},
          {"nUpdateAutomaticMethod", "2"},
          {"pstrAlertLimit", "0"},
          {"nAlertTimeVisible", "2"},
          {"nEMailAction", "5"},
          {"nFaxFormat", "1"}},
         {{"nIncomingIntervalTime", "720"},
          {"nUpdateAutomaticMethod", "2"},
          {"pstrAlertLimit", "0"},
          {"nAlertTimeVisible", "2"},
          {"nEMailAction", "5"},
          {"nFaxFormat", "1"}}},
        {"zeros written out are corrected like missing ones",
         {{"nIncomingIntervalTime", "0"}, {"nAlertTimeVisible", "0"}, {"nFaxFormat", "0"}},
         {{"nIncomingIntervalTime", "1"}, {"nAlertTimeVisible", "1"}, {"nFaxFormat", "2"}}},
        {"paper size mode missing resets the paper",
         {{"pstrFaxPrintSize", "B4"}},
         {{"nFaxPrintSize", "1"}, {"pstrFaxPrintSize", "A4"}}},
        {"paper size mode set keeps the paper",
         {{"nFaxPrintSize", "2"}, {"pstrFaxPrintSize", "B4"}},
         {{"nFaxPrintSize", "2"}, {"pstrFaxPrintSize", "B4"}}},
        {"a missing paper is not filled in when the mode is set",
         {{"nFaxPrintSize", "1"}},
         {{"nFaxPrintSize", "1"}, {"pstrFaxPrintSize", QString()}}},
        {"empty strings are strings",
         {{"pstrAutoDownloadFolderName", ""}, {"pstrAlertLimit", ""}},
         {{"pstrAutoDownloadFolderName", ""}, {"pstrAlertLimit", ""}}},
        {"window on and every target off: all but e-mail on",
         {{"nRecvPopupDisplay", "1"},
          {"nRecvPopupDisplay_Msg", "0"},
          {"nRecvPopupDisplay_Fax", "0"},
          {"nRecvPopupDisplay_Ret", "0"},
          {"nRecvPopupDisplay_EMail", "0"}},
         {{"nRecvPopupDisplay_Msg", "1"},
          {"nRecvPopupDisplay_Fax", "1"},
          {"nRecvPopupDisplay_Ret", "1"},
          {"nRecvPopupDisplay_EMail", "0"}}},
        {"window on and only e-mail on: unchanged",
         {{"nRecvPopupDisplay", "1"}, {"nRecvPopupDisplay_EMail", "1"}},
         {{"nRecvPopupDisplay_Msg", "0"}, {"nRecvPopupDisplay_Fax", "0"}, {"nRecvPopupDisplay_EMail", "1"}}},
        {"window mode other than 1: unchanged",
         {{"nRecvPopupDisplay", "2"}},
         {{"nRecvPopupDisplay_Msg", "0"}, {"nRecvPopupDisplay_Ret", "0"}}},
        {"ring tone on and every target off: all but e-mail on",
         {{"nRecvPopupDisplayRingToneIsSounded", "1"}},
         {{"nRecvPopupDisplayRingTone_Msg", "1"},
          {"nRecvPopupDisplayRingTone_Fax", "1"},
          {"nRecvPopupDisplayRingTone_Ret", "1"},
          {"nRecvPopupDisplayRingTone_EMail", "0"},
          {"nRecvPopupDisplay_Msg", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so no value can carry over from the case before.
        XmlCls xml;
        ASSERT_TRUE(readFile(xml, document(c.elements)));
        for (const auto& [name, value] : c.expected) {
            const QString actual = field(xml, QLatin1String(name));
            EXPECT_EQ(actual, value) << name;
            // Needed beside the comparison above, which would accept an empty string where null is
            // expected.
            EXPECT_EQ(actual.isNull(), value.isNull()) << name;
        }
    }
}

TEST_F(XmlSettings, EveryCarriedFieldSurvivesAWriteAndARead)
{
    XmlCls written;
    written.SetXmlFileName(path);
    // Values unlike every default and every correction, with text that needs escaping.
    int number = 3;
    // Works through the field table, so a new number or string member is covered without changing
    // this test. The counter gives each number its own value with alternating sign: 3 becomes
    // 3000, 4 becomes -4000, 5 becomes 5000.
    for (const XmlDataField& f : xmlDataFields()) {
        if (auto m = std::get_if<qint32 XmlDataCls::*>(&f.member)) {
            const int n = number++;
            written.*(*m) = (n % 2 ? n : -n) * 1000;
        } else if (auto s = std::get_if<QString XmlDataCls::*>(&f.member)) {
            // The field's name makes each text unique, so swapped members would show. Blanks at
            // both ends must not be trimmed, and the carriage returns survive only if escaped,
            // since an XML parser turns a raw one into a line feed.
            written.*(*s) = QStringLiteral("  %1 <&>\"' \r\n\tカナ\r ").arg(QLatin1String(f.name));
        }
    }
    // The loop sets only number and string members, so these three are set by hand.
    written.dXmlVersion = 1.0 / 3.0;
    written.bAccountSSL = false;
    written.dateStartTime = QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9, 123));
    ASSERT_TRUE(written.Kestrel_XmlWrite());
    // 123 milliseconds are written with seven decimals, and the local time carries the offset of
    // the fixed zone.
    EXPECT_TRUE(
        TesselaTest::readFile(path).contains("<dateStartTime>2026-03-05T07:08:09.1230000+09:00</dateStartTime>"));
    EXPECT_FALSE(TesselaTest::readFile(path).contains("pstrDatetimeSend"));

    XmlCls read;
    read.SetXmlFileName(path);
    ASSERT_TRUE(read.Kestrel_XmlRead(registry.store()));
    const auto expected = snapshot(written);
    const auto actual = snapshot(read);
    // The measure for fields that are not carried: the reading object was new, so they must still
    // hold what a new object holds.
    const XmlCls fresh;
    for (const XmlDataField& f : xmlDataFields()) {
        const QString name = QLatin1String(f.name);
        if (f.carried)
            EXPECT_EQ(actual.value(name), expected.value(name)) << f.name;
        else
            EXPECT_EQ(actual.value(name), snapshot(fresh).value(name)) << f.name;
    }
}

TEST_F(XmlSettings, UnreadableFileChangesNothingAndAnswersFalse)
{
    // The groups are: text that is no complete document, a wrong root name or namespace, a second
    // root, values that do not parse, and markup or an unknown entity inside a string. 2147483648
    // is one more than a qint32 can hold, 1e999 is beyond a double, and 30 February does not
    // exist. In the row with "abc" a good nFaxFormat comes first, so it shows that elements read
    // before the error are not kept either.
    const char* cases[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?>\n<XmlDataCls>\n  <nFaxFormat>1</nFaxFormat>\n",
        "<?xml version=\"1.0\"?>\n<Settings><nFaxFormat>1</nFaxFormat></Settings>\n",
        "<XmlDataCls xmlns=\"urn:other\"><nFaxFormat>1</nFaxFormat></XmlDataCls>",
        "<XmlDataCls><nFaxFormat>1</nFaxFormat></XmlDataCls><XmlDataCls/>",
        "<XmlDataCls><nFaxFormat>1</nFaxFormat><nFaxPrintSize>abc</nFaxPrintSize></XmlDataCls>",
        "<XmlDataCls><nFaxFormat>2147483648</nFaxFormat></XmlDataCls>",
        "<XmlDataCls><nFaxFormat>1.0</nFaxFormat></XmlDataCls>",
        "<XmlDataCls><nFaxFormat></nFaxFormat></XmlDataCls>",
        "<XmlDataCls><bAccountSSL>yes</bAccountSSL></XmlDataCls>",
        "<XmlDataCls><dXmlVersion>0,1</dXmlVersion></XmlDataCls>",
        "<XmlDataCls><dXmlVersion>1e999</dXmlVersion></XmlDataCls>",
        "<XmlDataCls><dateStartTime>2026-02-30T00:00:00</dateStartTime></XmlDataCls>",
        "<XmlDataCls><dateStartTime>yesterday</dateStartTime></XmlDataCls>",
        "<XmlDataCls><pstrFaxPrintSize><b>B4</b></pstrFaxPrintSize></XmlDataCls>",
        "<XmlDataCls><pstrFaxPrintSize>&undefined;</pstrFaxPrintSize></XmlDataCls>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        XmlCls xml;
        // Set before the snapshot because the snapshot includes the file name, which readFile sets
        // again to the same path.
        xml.SetXmlFileName(path);
        xml.pstrAdapterTempDir = QStringLiteral("temp_adapter/") + kTelNo;
        xml.nFaxFormat = 3;
        // A correction would turn this 0 into 1 and the null limit below into 30, so finding both
        // unchanged shows that the corrections did not run on the old values.
        xml.nUpdateAutomaticMethod = 0;
        xml.pstrAlertLimit = QString();
        const auto before = snapshot(xml);
        // Boxes and recorder belong to the fixture and would otherwise add up over the cases.
        boxes.clear();
        registry = {};

        EXPECT_FALSE(readFile(xml, QByteArray(text)));

        EXPECT_EQ(snapshot(xml), before);
        EXPECT_EQ(registry.calls, 0);
        // An assertion that ends the test, because the lines below need a box to look at.
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));
        EXPECT_EQ(boxes.last().icon, Platform::MsgIcon::Information);
        EXPECT_FALSE(boxes.last().text.isEmpty());
    }
}

TEST_F(XmlSettings, FolderInPlaceOfTheFileIsAnUnreadableFile)
{
    // Makes a folder with the file's own name. It must count as unreadable, not as missing, which
    // would lead to writing the defaults.
    QDir().mkpath(path);
    XmlCls xml;
    xml.SetXmlFileName(path);
    EXPECT_FALSE(xml.Kestrel_XmlRead(registry.store()));
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(registry.calls, 0);
}

TEST_F(XmlSettings, FailedWriteIsShownAndLeavesTheEarlierFileWhole)
{
    XmlCls xml;
    xml.SetXmlFileName(path);
    ASSERT_TRUE(xml.Kestrel_XmlWrite());
    // Taken after a good write, so the refused write has a complete file that it could damage.
    const QByteArray before = TesselaTest::readFile(path);

    // A character no XML document can carry would make the file unreadable: the write is refused instead.
    xml.pstrFaxPrintSize = QStringLiteral("A4\x01");
    EXPECT_FALSE(xml.Kestrel_XmlWrite());
    EXPECT_EQ(TesselaTest::readFile(path), before);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));

    // A folder that cannot be made.
    TesselaTest::writeFile(env.root() + QStringLiteral("/plain"), "x");
    // Back to valid text, so that only the folder can make this write fail: its parent is a plain
    // file.
    xml.pstrFaxPrintSize = QStringLiteral("A4");
    xml.SetXmlFileName(env.root() + QStringLiteral("/plain/settings.xml"));
    EXPECT_FALSE(xml.Kestrel_XmlWrite());
    // The boxes were not cleared in between, so this counts one for each failed write.
    EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(XmlSettings, WriteCreatesTheFoldersOfTheFile)
{
    XmlCls xml;
    ASSERT_FALSE(QDir(docs).exists());
    // No file name was set, so the write goes to the pre-login file in the documents folder.
    ASSERT_TRUE(xml.Kestrel_XmlWrite());
    EXPECT_TRUE(QFile::exists(docs + QStringLiteral("/kestrel_def.xml")));
}

TEST_F(XmlSettings, AdapterPathsWithAndWithoutTrailingSeparators)
{
    struct Case
    {
        const char* send;
        const char* recv;
        const char* sendPath;
        const char* recvPath;
    };
    // The send folder gets a separator unless it ends in one once blanks are ignored. The receive
    // folder is trimmed and then loses one trailing separator at most, so "/d/recv//" keeps one.
    // An empty send folder still gets the separator, while an empty receive folder stays empty.
    const Case cases[] = {
        {"/d/send", "/d/recv", "/d/send/temp_adapter/0312345678", "/d/recv"},
        {"/d/send/", "/d/recv/", "/d/send/temp_adapter/0312345678", "/d/recv"},
        // The blanks decide only about the separator; the send folder is used as written.
        {"/d/send/  ", "  /d/recv/  ", "/d/send/  temp_adapter/0312345678", "/d/recv"},
        {" /d/send ", " /d/recv ", " /d/send /temp_adapter/0312345678", "/d/recv"},
        {"/d/send//", "/d/recv//", "/d/send//temp_adapter/0312345678", "/d/recv/"},
        {"", "", "/temp_adapter/0312345678", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.send);
        XmlCls xml;
        xml.pstrAdapterTempDir = QStringLiteral("temp_adapter/") + kTelNo;
        xml.pstrFaxSendSendWorkFolderName = QString::fromUtf8(c.send);
        xml.pstrFaxSendRecvWorkFolderName = QString::fromUtf8(c.recv);
        registry = {};
        // Called directly, with no file involved, so the count of one belongs to this call alone.
        xml.UpdateRegDataFaxPath(registry.store());
        EXPECT_EQ(registry.calls, 1);
        EXPECT_EQ(registry.sendPath, QString::fromUtf8(c.sendPath));
        EXPECT_EQ(registry.recvPath, QString::fromUtf8(c.recvPath));
    }
}

TEST_F(XmlSettings, AdapterPathsAreCutToTheRegistryWidthInWholeCharacters)
{
    XmlCls xml;
    xml.pstrAdapterTempDir = QString();
    // 1 + 600 double-byte characters + separator: 1202 bytes in code page 932.
    xml.pstrFaxSendSendWorkFolderName = QStringLiteral("/") + QString(600, QChar(0x65E5));
    xml.pstrFaxSendRecvWorkFolderName = QStringLiteral("/a") + QString(600, QChar(0x65E5));
    xml.UpdateRegDataFaxPath(registry.store());
    // The limit is 1024 bytes. Here 1 + 511 * 2 = 1023, and another character would need 1025, so
    // the last byte stays unused instead of half a character being stored. The receive path below
    // fills it exactly: 2 + 511 * 2 = 1024.
    EXPECT_EQ(registry.sendPath, QStringLiteral("/") + QString(511, QChar(0x65E5)));
    EXPECT_EQ(registry.recvPath, QStringLiteral("/a") + QString(511, QChar(0x65E5)));
}

TEST_F(XmlSettings, ReadMirrorsTheAdapterPathsIntoTheRegistryStore)
{
    RegCls reg;
    XmlCls xml;
    xml.pstrAdapterTempDir = QStringLiteral("temp_adapter/") + kTelNo;
    ASSERT_TRUE(TesselaTest::writeFile(path, fixture("older_settings.xml")));
    xml.SetXmlFileName(path);
    ASSERT_TRUE(xml.Kestrel_XmlRead(reg));
    // Asks a new RegCls instead of reg, so the value has to come from the store and not from a
    // member of the object that was passed in.
    EXPECT_EQ(RegCls().pstrSendPath, QStringLiteral("/srv/fax/send/temp_adapter/") + kTelNo);
    EXPECT_EQ(RegCls().pstrRecvPath, QStringLiteral("/srv/fax/recv"));

    // An unreadable file leaves the store as it was.
    ASSERT_TRUE(TesselaTest::writeFile(path, document({{"pstrFaxSendRecvWorkFolderName", "/x"}}) + "<junk/>"));
    EXPECT_FALSE(xml.Kestrel_XmlRead(reg));
    EXPECT_EQ(RegCls().pstrRecvPath, QStringLiteral("/srv/fax/recv"));
    EXPECT_EQ(boxes.shown().size(), 1u);
}
