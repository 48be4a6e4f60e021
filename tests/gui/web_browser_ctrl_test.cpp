// The search for a browser window already showing the service, and the account read from a page's cookie.
#include "fax/BrowserCtrlCls.h"
#include "platform/BrowserWindows.h"
#include "support/ManualClock.h"
#include "support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// Each row checks two things: the returned bool, and that the account argument is written only on
// success.
TEST(GetAccountFromCookie, ReadsTheLastPartOfTheKeyEntryUpToTheAt)
{
    // An entry without ":" counts as one part, name included, so "Key=one@x" gives "key=one". Rows
    // with found set to false leave their account text unused.
    const struct
    {
        const char* cookie;
        bool found;
        const char* account;
    } cases[] = {
        {"lang=ja; key=ks:web:0312345678@kestrel; other=1", true, "0312345678"},
        // Any letter case; the account comes out in lower case.
        {"KEY=a:B:TaroYamada@Kestrel.example; x=1", true, "taroyamada"},
        {"Key=one@x; y=2", true, "key=one"},
        // Several parts: only the last counts, also when an earlier one has an "@".
        {"key=first@h:second:third@host;z", true, "third"},
        // The entry that ends the text has no ";" after it.
        {"lang=ja; key=ks:web:0312345678@kestrel", false, ""},
        {"lang=ja; key=ks:web:0312345678@kestrel;", false, ""},
        // The last part has no "@".
        {"key=ks:0312345678@kestrel:web; x=1", false, ""},
        {"key=0312345678; x=1", false, ""},
        // No "key=" entry at all.
        {"lang=ja; session=a:b@c; x=1", false, ""},
        {"", false, ""},
        // The first "key=" is taken, even inside another name.
        {"monkey=a:b@c; key=d:e@f; x", true, "b"},
    };
    for (const auto& c : cases) {
        // The preset text makes a failed read visible: it must still be there afterwards, so
        // clearing the argument on failure would break the row.
        QString account = QStringLiteral("unchanged");
        EXPECT_EQ(BrowserCtrlCls::GetAccountFromCookie(QString::fromLatin1(c.cookie), account), c.found) << c.cookie;
        EXPECT_EQ(account, c.found ? QString::fromLatin1(c.account) : QStringLiteral("unchanged")) << c.cookie;
    }
}

// A browser window as a desktop that lists them would show it.
struct FakeWindow final : Platform::BrowserWindow
{
    // The counters live outside the window because the search receives the windows as unique_ptr
    // and they may be destroyed before the test looks at the counts.
    struct Seen
    {
        int fronted = 0;
        int reloaded = 0;
    };
    // The defaults describe a usable window: a browser with a non-zero handle that does not throw.
    // Handle 0 stands for a window without one.
    FakeWindow(Seen& seen, QString url, QString cookie, quint64 handle = 7, bool browser = true, bool throws = false)
        : seen(seen), url(std::move(url)), cookieText(std::move(cookie)), hwnd(handle), browser(browser), throws(throws)
    {
    }
    bool hasBrowser() const override { return browser; }
    QString locationUrl() const override
    {
        // The error comes from reading the address, after the window was already listed, like a
        // window closing in the middle of a search.
        if (throws)
            throw std::runtime_error("window went away");
        return url;
    }
    quint64 handle() const override { return hwnd; }
    QString cookie() const override { return cookieText; }
    void bringToFront() override { ++seen.fronted; }
    void reload() override { ++seen.reloaded; }

    // A reference, so the Seen object must outlive this window.
    Seen& seen;
    QString url;
    QString cookieText;
    quint64 hwnd;
    bool browser;
    bool throws;
};

// Stands in as the desktop's window list from construction to destruction. The destructor installs
// null rather than any desktop set before, so tests keep one at a time, as a local object.
struct FakeDesktop final : Platform::BrowserWindows
{
    struct Entry
    {
        QString url;
        QString cookie;
        quint64 handle = 7;
        bool browser = true;
        bool throws = false;
    };
    FakeDesktop() { Platform::BrowserWindows::install(this); }
    ~FakeDesktop() override { Platform::BrowserWindows::install(nullptr); }
    std::vector<std::unique_ptr<Platform::BrowserWindow>> list() override
    {
        // Counted so that a test can prove a mode returned without asking for the windows at all.
        ++listed;
        std::vector<std::unique_ptr<Platform::BrowserWindow>> windows;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& s = entries[i];
            // Windows are built anew for each call, but window i reports to seen[i], so counts add
            // up over several searches.
            windows.push_back(std::make_unique<FakeWindow>(seen[i], s.url, s.cookie, s.handle, s.browser, s.throws));
        }
        return windows;
    }
    // Both containers grow together; list() relies on entries[i] and seen[i] belonging to the same
    // window.
    void add(const Entry& entry)
    {
        entries.push_back(entry);
        seen.emplace_back();
    }
    std::vector<Entry> entries;
    // A deque keeps references to its elements valid when more are appended at the end, which a
    // vector does not; the windows hold such references.
    std::deque<FakeWindow::Seen> seen;
    int listed = 0;
};

class BrowserSearch : public ::testing::Test
{
protected:
    // Mixed case and a port on purpose: the tests' addresses spell the host in other cases and
    // must still match.
    void SetUp() override { env.set("TESSELA_SERVICE_HOST", QStringLiteral("Kestrel.Example:8443")); }
    // Joins all files in the log folder, so callers need not know a file name. With no folder or
    // no files the result is empty.
    QString log() const
    {
        QString all;
        const QDir folder(env.programDir() + QStringLiteral("/TsLog"));
        for (const QString& name : folder.entryList(QDir::Files))
            all += QString::fromUtf8(readFile(folder.filePath(name)));
        return all;
    }
    ScopedTestEnv env;
    ManualClock clock;
};

// No FakeDesktop is installed here, so the search runs on the list the program has by itself.
TEST_F(BrowserSearch, TheDesktopsOwnListHasNoWindowsSoEveryModeAnswersNothing)
{
    for (int mode : {1, 2, 3, 4, 5, 0})
        EXPECT_EQ(BrowserCtrlCls().KSBrowserActivate(mode, QStringLiteral("0312345678")), 0) << mode;
}

// Windows 0 and 5 count, giving 2. Window 2 shows that the host is not accepted as the very first
// text of the address, and window 5 that a cookie naming some account does not matter in this
// mode.
TEST_F(BrowserSearch, LoginPageModeBringsForwardEveryWindowOfTheServiceWithoutLookingAtAccounts)
{
    FakeDesktop desktop;
    desktop.add({QStringLiteral("HTTPS://KESTREL.EXAMPLE:8443/start?C1=x"), QString()}); // 0: counted
    desktop.add({QStringLiteral("https://other.example/"), QString()});                  // 1: another site
    desktop.add({QStringLiteral("kestrel.example:8443/login"), QString()});              // 2: host at the start
    desktop.add({QStringLiteral("https://kestrel.example:8443/"), QString(), 0});        // 3: no handle
    desktop.add({QStringLiteral("https://kestrel.example:8443/"), QString(), 7, false}); // 4: no browser
    desktop.add({QStringLiteral("https://kestrel.example:8443/help"), QStringLiteral("key=a:b@c; x")}); // 5
    EXPECT_EQ(BrowserCtrlCls().KSBrowserActivate(BrowserCtrlCls::LoginPage, QString()), 2);
    const int fronted[] = {1, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < desktop.seen.size(); ++i) {
        EXPECT_EQ(desktop.seen[i].fronted, fronted[i]) << i;
        EXPECT_EQ(desktop.seen[i].reloaded, 0) << i;
    }
}

TEST_F(BrowserSearch, StartPageModeTakesOnlyTheAccountsWindowsAndReloadsThem)
{
    FakeDesktop desktop;
    const QString url = QStringLiteral("https://kestrel.example:8443/start");
    desktop.add({url, QStringLiteral("lang=ja; key=ks:web:0312345678@kestrel; x=1")}); // 0: the account
    desktop.add({url, QStringLiteral("key=ks:web:0399999999@kestrel; x=1")});          // 1: another account
    desktop.add({url, QStringLiteral("lang=ja; x=1")});                                // 2: no "key="
    desktop.add({url, QStringLiteral("x=1; key=ks:web:0312345678@kestrel")});          // 3: last, no ";"
    // The cookie names the wanted account, so only the address can rule this window out.
    desktop.add({QStringLiteral("https://other.example/"), QStringLiteral("key=ks:0312345678@k; x")}); // 4
    desktop.add({url, QStringLiteral("KEY=KS:WEB:ABC@KESTREL; x=1")}); // 5: account "abc"
    // The two searches share the counters: a final 1 for windows 0 and 5 shows that neither search
    // touched the other's window.
    EXPECT_EQ(BrowserCtrlCls().KSBrowserActivate(BrowserCtrlCls::StartPage, QStringLiteral("0312345678")), 1);
    // The cookie's account is read as "abc", so finding it by "ABC" shows that letter case does
    // not matter in the argument either.
    EXPECT_EQ(BrowserCtrlCls().KSBrowserActivate(BrowserCtrlCls::StartPage, QStringLiteral("ABC")), 1);
    const int fronted[] = {1, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < desktop.seen.size(); ++i) {
        EXPECT_EQ(desktop.seen[i].fronted, fronted[i]) << i;
        EXPECT_EQ(desktop.seen[i].reloaded, fronted[i]) << i;
    }
}

// The one window fits by both host and account, so an answer of 0 can come only from the mode.
TEST_F(BrowserSearch, OtherModesAnswerNothingWithoutAskingTheDesktop)
{
    FakeDesktop desktop;
    desktop.add({QStringLiteral("https://kestrel.example:8443/"), QStringLiteral("key=a:0312345678@k; x")});
    // The casts give the braced list a single element type, which the loop needs.
    for (int mode : {0, 3, int(BrowserCtrlCls::FileFax), int(BrowserCtrlCls::Help), 6})
        EXPECT_EQ(BrowserCtrlCls().KSBrowserActivate(mode, QStringLiteral("0312345678")), 0) << mode;
    EXPECT_EQ(desktop.listed, 0);
    EXPECT_EQ(desktop.seen[0].fronted, 0);
}

TEST_F(BrowserSearch, AnErrorEndsTheSearchWithTheWindowsAlreadyBroughtForward)
{
    FakeDesktop desktop;
    desktop.add({QStringLiteral("https://kestrel.example:8443/"), QString()});
    // Handle and browser repeat their defaults because the values are given by position and the
    // last one, throws, must be reached.
    desktop.add({QStringLiteral("https://kestrel.example:8443/"), QString(), 7, true, true});
    desktop.add({QStringLiteral("https://kestrel.example:8443/"), QString()});
    // The exception does not leave the call: window 0 is already counted, window 1 throws, and
    // window 2 is never brought forward, so the answer is 1.
    EXPECT_EQ(BrowserCtrlCls().KSBrowserActivate(BrowserCtrlCls::LoginPage, QString()), 1);
    EXPECT_EQ(desktop.seen[0].fronted, 1);
    EXPECT_EQ(desktop.seen[2].fronted, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("window went away(KSBrowserActivate)"))) << log().toStdString();
}

} // namespace
