// The service's web pages in the user's browser: which browser gets which address, the launcher page that keeps
// the user's identity off every command line, and the simulator's web login and cookie.
#include "SessionTestSupport.h"

#include "fax/BrowserCtrlCls.h"
#include "fax/FaxSendProgressFrm.h"
#include "fax/WebLauncherPage.h"
#include "platform/Processes.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

// Receives what the window hands to the desktop's opener, so no program is started.
class DesktopOpener : public QObject
{
    Q_OBJECT
public:
    DesktopOpener()
    {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~DesktopOpener() override
    {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// A stand-in browser: records every command line it is started with and keeps a copy of a file it is given,
// reading it as a browser would.
struct StandInBrowser
{
    QString path;

    StandInBrowser(const QString& folder, const QString& name) : path(QDir(folder).filePath(name))
    {
        writeFile(path, "#!/bin/sh\n"
                        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args\"; done\n"
                        "printf -- '--\\n' >> \"$0.args\"\n"
                        "if [ -f \"$1\" ]; then cat \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.page\"; fi\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The command lines so far (arguments after the program).
    QList<QStringList> runs() const
    {
        QList<QStringList> all{{}};
        for (const QString& line : QString::fromUtf8(readFile(path + QStringLiteral(".args"))).split(u'\n')) {
            if (line == QLatin1String("--"))
                all.append(QStringList());
            else if (!line.isEmpty())
                all.last().append(line);
        }
        all.removeLast();
        return all;
    }
    bool waitForRuns(int count) const
    {
        return waitFor([&] { return runs().size() >= count; });
    }
    QString page() const { return QString::fromUtf8(readFile(path + QStringLiteral(".page"))); }
};

struct Fetched
{
    long status = 0;
    QByteArray headers;
    QByteArray body;
};

size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<QByteArray*>(out)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// A browser's request: GET, or POST of a form when one is given.
Fetched fetch(const KestrelSim& sim, const QString& url, const QByteArray* form = nullptr)
{
    Fetched result;
    CURL* curl = curl_easy_init();
    const QByteArray address = url.toUtf8();
    const QByteArray ca = QFile::encodeName(sim.caFile());
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    if (form) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form->size()));
    }
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);
    return result;
}

// The cookie text a browser's document would show for the cookies an answer set, in the order set.
QString documentCookie(const QByteArray& headers)
{
    QStringList entries;
    for (const QByteArray& line : headers.split('\n')) {
        if (line.toLower().startsWith("set-cookie:"))
            entries += QString::fromLatin1(line.mid(11).trimmed().split(';').first());
    }
    return entries.join(QStringLiteral("; "));
}

// The permission bits of a file or folder.
int modeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

QString decoded(const QString& code)
{
    QByteArray plain;
    return Crypt_Decode(code.toLatin1(), plain) == CryptDecodeResult::Decoded ? Platform::fromCp932(plain) : QString();
}

// The address a launcher page sends the browser on to.
QString redirectOf(const QString& page)
{
    const auto match = QRegularExpression(QStringLiteral("content=\"0;url=([^\"]*)\"")).match(page);
    QString url = match.captured(1);
    return url.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

class WebPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.ready()) << w.sim.errorText().toStdString();
        ASSERT_TRUE(w.sim.addAccount(kTel, kPassword));
        ScopedTestEnv& env = w.world.env;
        // A desktop of the test's own: xdg-mime in its generic mode, reading only the test's XDG folders.
        env.set("XDG_CURRENT_DESKTOP", QStringLiteral("X-Generic"));
        env.set("XDG_CONFIG_DIRS", env.root() + QStringLiteral("/etc-xdg"));
        env.set("XDG_DATA_DIRS", env.root() + QStringLiteral("/share"));
        env.set("BROWSER", chosen.path);
        writeFile(env.dataDir() + QStringLiteral("/applications/standin.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + QFile::encodeName(standard.path) +
                      " %u\n");
        writeFile(env.configDir() + QStringLiteral("/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/https=standin.desktop;\n");
    }

    bool logIn() { return w.logIn(); }
    // The default handler's desktop entry with this command.
    void setDefaultExec(const QByteArray& exec)
    {
        writeFile(w.world.env.dataDir() + QStringLiteral("/applications/standin.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + exec + "\n");
    }
    // An executable shell script of this body.
    static QString script(const QString& path, const QByteArray& body)
    {
        writeFile(path, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    QString codeOf(const QString& text) const { return QString::fromLatin1(Crypt_GetCode(Platform::toCp932(text))); }
    // Every command line either stand-in was started with.
    QStringList allArguments() const
    {
        QStringList all;
        for (const StandInBrowser* b : {&chosen, &standard})
            for (const QStringList& run : b->runs())
                all += run;
        return all;
    }

    SessionWorld w;
    DesktopOpener opener;
    StandInBrowser chosen{w.world.env.programDir(), QStringLiteral("chosen-browser")};
    StandInBrowser standard{w.world.env.programDir(), QStringLiteral("default-browser")};
};

TEST_F(WebPages, LoggedInTheStartPageReachesTheChosenBrowserThroughALauncherThatHidesTheIdentity)
{
    ASSERT_TRUE(logIn());
    w.form.pWebLauncher = new WebLauncherPage(&w.form);
    w.form.pWebLauncher->SetServedGraceMs(50);
    ASSERT_TRUE(w.sim.clearReceived());

    w.form.mnuF_Open_Click();
    const QString launcher = w.form.pWebLauncher->Path();
    ASSERT_FALSE(launcher.isEmpty());
    EXPECT_EQ(QFileInfo(launcher).path(), WebLauncherPage::Folder());
    EXPECT_FALSE(QDir(w.world.env.home()).relativeFilePath(launcher).contains(QStringLiteral("/.")));
    EXPECT_EQ(modeOf(launcher), 0600);
    EXPECT_EQ(modeOf(WebLauncherPage::Folder()), 0700);

    ASSERT_TRUE(chosen.waitForRuns(1));
    ASSERT_TRUE(waitFor([&] { return !chosen.page().isEmpty(); }));
    EXPECT_EQ(chosen.runs(), QList<QStringList>{{launcher}});
    // Read by the browser, the launcher goes.
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(launcher); }));
    EXPECT_TRUE(w.form.pWebLauncher->Path().isEmpty());

    const QString target = redirectOf(chosen.page());
    ASSERT_TRUE(target.startsWith(w.sim.baseUrl() + QStringLiteral("/start?C1="))) << target.toStdString();
    const QUrlQuery query(QUrl(target).query());
    EXPECT_EQ(decoded(query.queryItemValue(QStringLiteral("C1"))), kTel);
    EXPECT_EQ(decoded(query.queryItemValue(QStringLiteral("C2"))), kPassword);
    const Fetched page = fetch(w.sim, target);
    EXPECT_EQ(page.status, 200);
    QString account;
    EXPECT_TRUE(BrowserCtrlCls::GetAccountFromCookie(documentCookie(page.headers), account));
    EXPECT_EQ(account, kTel);

    // No command line carries the codes; the default browser and the desktop's opener were not asked.
    const QString passwordCode = query.queryItemValue(QStringLiteral("C2"));
    for (const QString& argument : allArguments()) {
        EXPECT_FALSE(argument.contains(passwordCode)) << argument.toStdString();
        EXPECT_FALSE(argument.contains(QStringLiteral("C2="))) << argument.toStdString();
    }
    EXPECT_TRUE(standard.runs().isEmpty());
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_TRUE(w.world.log().contains(QStringLiteral("▲End(KestrelApp::Form1::OpenWebMail)")));
}

TEST_F(WebPages, LoggedOutTheDefaultBrowserGetsTheLoginPageAndTheFileFaxCommandDoesNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    w.form.TaskTrayMsgOpen_Click();
    ASSERT_TRUE(standard.waitForRuns(1));
    EXPECT_EQ(standard.runs(), QList<QStringList>{{w.sim.baseUrl() + QStringLiteral("/login")}});

    EXPECT_TRUE(w.form.OpenFileFaxSend());
    w.form.mnuH_Help_Click();
    ASSERT_TRUE(chosen.waitForRuns(1));
    // Only help reached the chosen browser, directly: it carries no identity.
    EXPECT_EQ(chosen.runs(), QList<QStringList>{{w.sim.baseUrl() + QStringLiteral("/information/help/ts/")}});
    EXPECT_EQ(standard.runs().size(), 1);
    EXPECT_EQ(w.form.pWebLauncher, nullptr);
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_EQ(fetch(w.sim, w.sim.baseUrl() + QStringLiteral("/information/help/ts/")).status, 200);
}

TEST_F(WebPages, ABrowserThatCannotStartGivesWayToTheNextOneAndAtLastToTheDesktopsOpener)
{
    ScopedTestEnv& env = w.world.env;
    const QString broken = QDir(env.programDir()).filePath(QStringLiteral("broken-browser"));
    writeFile(broken, "#!/nonexistent/interpreter\n");
    QFile::setPermissions(broken, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Alone, it falls back to the desktop's opener.
    env.set("BROWSER", broken);
    w.form.mnuH_Help_Click();
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0].toString(), w.sim.baseUrl() + QStringLiteral("/information/help/ts/"));

    // First of a list, the next one is started.
    env.set("BROWSER", broken + QStringLiteral(":no-such-browser:") + chosen.path);
    w.form.toolBarMenu_ButtonClick(w.form.toolHelp);
    ASSERT_TRUE(chosen.waitForRuns(1));
    EXPECT_EQ(chosen.runs(), QList<QStringList>{{w.sim.baseUrl() + QStringLiteral("/information/help/ts/")}});
    EXPECT_EQ(opener.urls.size(), 1);

    // Logged in, the launcher goes where the system would have opened its https address: to the https browser,
    // and to the desktop's opener, as a local file, only where there is none.
    ASSERT_TRUE(logIn());
    env.set("BROWSER", broken);
    w.form.OpenFileFaxSend();
    ASSERT_TRUE(w.form.pWebLauncher);
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
        ASSERT_TRUE(standard.waitForRuns(1));
        ASSERT_EQ(standard.runs().first().size(), 1);
        EXPECT_EQ(QUrl(standard.runs().first().first()).toLocalFile(), w.form.pWebLauncher->Path());
        EXPECT_EQ(opener.urls.size(), 1);
    } else {
        ASSERT_EQ(opener.urls.size(), 2);
        EXPECT_EQ(opener.urls[1], QUrl::fromLocalFile(w.form.pWebLauncher->Path()));
    }
    const QString target = redirectOf(QString::fromUtf8(readFile(w.form.pWebLauncher->Path())));
    EXPECT_TRUE(target.startsWith(w.sim.baseUrl() + QStringLiteral("/filefax?C1="))) << target.toStdString();
    EXPECT_EQ(fetch(w.sim, target).status, 200);
}

// The default browser is started by its desktop entry's whole command, as the desktop starts it: a sandbox
// wrapper gets its own arguments and the address where its markers ask for it, an "env" prefix its variables.
TEST_F(WebPages, WithoutAChosenBrowserTheLauncherGoesToTheHttpsBrowserNotToTheHandlerOfHtmlFiles)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    w.world.env.set("BROWSER", QString());
    ASSERT_TRUE(logIn());
    EXPECT_TRUE(w.form.OpenFileFaxSend());
    ASSERT_TRUE(standard.waitForRuns(1));
    ASSERT_TRUE(w.form.pWebLauncher);
    // As the desktop entry's command takes it: an address.
    ASSERT_EQ(standard.runs().size(), 1);
    ASSERT_EQ(standard.runs().first().size(), 1);
    EXPECT_EQ(QUrl(standard.runs().first().first()).toLocalFile(), w.form.pWebLauncher->Path());
    EXPECT_TRUE(opener.urls.isEmpty());
}

TEST_F(WebPages, ADefaultBrowserBehindAWrapperIsStartedByItsWholeCommand)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    const QString dir = w.world.env.programDir();
    // Opens the address between "@@u" and "@@" in the stand-in browser, only when asked to forward files; fails
    // otherwise, as a wrapper given nothing but an address does.
    const QString flatpak =
        script(dir + QStringLiteral("/flatpak"), "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                                                 "[ \"$1\" = run ] || exit 1\n"
                                                 "forwarding=; address=\n"
                                                 "while [ $# -gt 0 ]; do\n"
                                                 "  case \"$1\" in\n"
                                                 "    --file-forwarding) forwarding=1 ;;\n"
                                                 "    @@u) shift; address=$1; shift; [ \"$1\" = @@ ] || exit 1 ;;\n"
                                                 "  esac\n"
                                                 "  shift\n"
                                                 "done\n"
                                                 "[ -n \"$forwarding\" ] && [ -n \"$address\" ] || exit 1\n"
                                                 "exec \"" +
                                                     QFile::encodeName(standard.path) + "\" \"$address\"\n");
    const QString login = w.sim.baseUrl() + QStringLiteral("/login");

    setDefaultExec(QFile::encodeName(flatpak) +
                   " run --branch=stable --arch=x86_64 --command=web --file-forwarding org.example.Web @@u %u @@");
    w.form.OpenWebMail(0);
    ASSERT_TRUE(standard.waitForRuns(1));
    EXPECT_EQ(standard.runs(), QList<QStringList>{{login}});
    EXPECT_EQ(readFile(flatpak + QStringLiteral(".args")).split('\n').mid(6, 3),
              QList<QByteArray>({"@@u", login.toUtf8(), "@@"}));

    // Started only with the variable the entry sets.
    const QString snap =
        script(dir + QStringLiteral("/snap-web"),
               "[ \"$WEB_WRAPPED\" = yes ] || exit 1\nexec \"" + QFile::encodeName(standard.path) + "\" \"$@\"\n");
    setDefaultExec("env WEB_WRAPPED=yes " + QFile::encodeName(snap) + " %u");
    w.form.OpenWebMail(0);
    ASSERT_TRUE(standard.waitForRuns(2));
    EXPECT_EQ(standard.runs().last(), QStringList{login});
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_TRUE(w.world.boxes.shown().empty());
}

// A browser that ends with an error right after its start has opened nothing: the desktop's opener is asked, and
// when that cannot open it either the user is told.
TEST_F(WebPages, ABrowserThatFailsAtOnceGivesWayToTheDesktopsOpenerAndThenToAMessage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    const QString failing = script(w.world.env.programDir() + QStringLiteral("/failing-web"),
                                   "printf '%s\\n' \"$@\" > \"$0.args\"\nexit 3\n");
    setDefaultExec(QFile::encodeName(failing) + " %u");
    // The watch goes by the test's clock, which never waits: it sees the stand-in's end once it has come.
    w.world.clock.onProcessEvents = [] {
        QElapsedTimer timer;
        timer.start();
        while (Platform::isProcessRunning(QStringLiteral("failing-web")) && timer.elapsed() < 10000)
            QThread::msleep(10);
    };
    const QString login = w.sim.baseUrl() + QStringLiteral("/login");

    EXPECT_TRUE(w.form.OpenWebMail(0));
    EXPECT_EQ(readFile(failing + QStringLiteral(".args")), login.toUtf8() + '\n');
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0].toString(), login);
    EXPECT_TRUE(w.world.boxes.shown().empty());
    EXPECT_TRUE(w.world.log().contains(QStringLiteral("ended at once (status 3)")));
    // The busy gate is open again after the watch.
    EXPECT_TRUE(g_bCMenuClickEnabled);

    // Without an opener (the window system here has none of its own) the user is told.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_FALSE(w.form.OpenWebMail(0));
    ASSERT_EQ(w.world.boxes.shown().size(), 1u);
    EXPECT_EQ(w.world.boxes.last().caption, QStringLiteral("Error"));
    EXPECT_EQ(w.world.boxes.last().text, QStringLiteral("ブラウザを起動できませんでした。"));
    EXPECT_TRUE(w.world.log().contains(QStringLiteral("ブラウザを起動できませんでした。")));
    EXPECT_TRUE(g_bCMenuClickEnabled);
}

// While a browser is watched events go on: a second opening does not replace the launcher the first browser is to
// read, and a launcher withdrawn meanwhile (the session ended) is handed to nobody else.
TEST_F(WebPages, EventsDuringTheWatchNeitherReplaceTheLauncherNorPassOnAWithdrawnOne)
{
    ASSERT_TRUE(logIn());
    // Fails once the events below have come, not before.
    const QString failing = script(w.world.env.programDir() + QStringLiteral("/failing-web"),
                                   "printf '%s\\n' \"$@\" >> \"$0.args\"\n"
                                   "i=0; while [ ! -e \"$0.go\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                                   "exit 3\n");
    w.world.env.set("BROWSER", failing);
    int calls = 0;
    QString launcher;
    w.world.clock.onProcessEvents = [&] {
        if (++calls == 1) {
            launcher = w.form.pWebLauncher->Path();
            EXPECT_TRUE(w.form.OpenFileFaxSend());
            EXPECT_EQ(w.form.pWebLauncher->Path(), launcher);
            EXPECT_TRUE(QFile::exists(launcher));
            w.form.RemoveWebLauncher();
            writeFile(failing + QStringLiteral(".go"), "");
        }
        QElapsedTimer timer;
        timer.start();
        while (Platform::isProcessRunning(QStringLiteral("failing-web")) && timer.elapsed() < 10000)
            QThread::msleep(10);
    };

    EXPECT_TRUE(w.form.OpenWebMail(0));
    EXPECT_FALSE(launcher.isEmpty());
    EXPECT_EQ(readFile(failing + QStringLiteral(".args")), QFile::encodeName(launcher) + '\n');
    EXPECT_TRUE(opener.urls.isEmpty());
    EXPECT_TRUE(w.world.boxes.shown().empty());
    EXPECT_TRUE(w.world.log().contains(QStringLiteral("a browser is still starting")));
    EXPECT_TRUE(w.world.log().contains(QStringLiteral("the page was withdrawn")));
    EXPECT_TRUE(g_bCMenuClickEnabled);
}

TEST_F(WebPages, TheLauncherGoesAtTheNextOpeningAndAtLogout)
{
    // A browser that never reads what it is given.
    const QString quiet = QDir(w.world.env.programDir()).filePath(QStringLiteral("quiet-browser"));
    writeFile(quiet, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(quiet, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    w.world.env.set("BROWSER", quiet);
    // A launcher an ended run left behind.
    const QString leftover = WebLauncherPage::Folder() + QStringLiteral("/WebKestrel-old123.html");
    ASSERT_TRUE(writeFile(leftover, "old"));
    ASSERT_TRUE(logIn());

    ASSERT_TRUE(w.form.OpenWebMail(0));
    const QString first = w.form.pWebLauncher->Path();
    ASSERT_TRUE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(leftover));
    ASSERT_TRUE(w.form.OpenFileFaxSend());
    const QString second = w.form.pWebLauncher->Path();
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));

    w.form.mnuF_Logout_Click();
    ASSERT_FALSE(w.form.blnIsLogIn);
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QDir(WebLauncherPage::Folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(WebPages, TheLauncherGoesAtExitAlsoWhenOfflineKeepsTheSession)
{
    const QString quiet = QDir(w.world.env.programDir()).filePath(QStringLiteral("quiet-browser"));
    writeFile(quiet, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(quiet, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    w.world.env.set("BROWSER", quiet);
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(w.form.OpenWebMail(0));
    const QString launcher = w.form.pWebLauncher->Path();
    ASSERT_TRUE(QFile::exists(launcher));

    // Offline, the exit does not log out; the launcher goes all the same.
    w.form.blnIsOnline = false;
    w.form.AppEndMnuItm_Click();
    EXPECT_TRUE(w.form.blnIsLogIn);
    EXPECT_FALSE(QFile::exists(launcher));
}

TEST_F(WebPages, ALauncherThatCannotBeWrittenIsAnErrorAndNothingIsStarted)
{
    // Something that is not a folder stands where the launchers go.
    ASSERT_TRUE(writeFile(WebLauncherPage::Folder(), "not a folder"));
    ASSERT_TRUE(logIn());
    w.world.boxes.clear();

    EXPECT_FALSE(w.form.OpenWebMail(0));
    ASSERT_EQ(w.world.boxes.shown().size(), 1u);
    EXPECT_EQ(w.world.boxes.last().caption, QStringLiteral("Error"));
    EXPECT_TRUE(w.world.boxes.last().text.startsWith(QStringLiteral("フォルダを作成できませんでした。")));
    EXPECT_TRUE(w.world.log().contains(QStringLiteral("フォルダを作成できませんでした。")));
    EXPECT_FALSE(w.world.log().contains(QStringLiteral("▲End(KestrelApp::Form1::OpenWebMail)")));
    QTest::qWait(200);
    EXPECT_TRUE(chosen.runs().isEmpty());
    EXPECT_TRUE(opener.urls.isEmpty());
}

TEST_F(WebPages, TheProgressWindowShowsTheSendListOfTheLoggedInAccount)
{
    EXPECT_TRUE(w.form.GetFaxSendInfoURL().isEmpty());
    ASSERT_TRUE(logIn());
    const QString url = w.form.GetFaxSendInfoURL();
    EXPECT_EQ(url, w.sim.baseUrl() + QStringLiteral("/sendlist?C1=") + codeOf(w.form.pstrKs_telnumber) +
                       QStringLiteral("&C2=") + codeOf(w.form.pstrPassword));
    w.form.ShowFaxSendProgressFrm();
    ASSERT_TRUE(w.form.pFaxSendProgressFrm);
    EXPECT_EQ(w.form.pFaxSendProgressFrm->pstrURL, url);
    EXPECT_EQ(fetch(w.sim, url).status, 200);
    w.form.CloseFaxSendProgressFrm();
}

TEST_F(WebPages, TheWebLoginFormLeadsToTheStartPageWithTheAccountsCookie)
{
    const Fetched login = fetch(w.sim, w.sim.baseUrl() + QStringLiteral("/login"));
    ASSERT_EQ(login.status, 200);
    EXPECT_TRUE(login.body.contains("action=\"/start\""));
    EXPECT_TRUE(login.body.contains("name=\"ks_telnumber\""));
    EXPECT_TRUE(login.body.contains("name=\"password\""));

    const QByteArray form = "ks_telnumber=" + kTel.toLatin1() + "&password=" + kPassword.toLatin1();
    const Fetched start = fetch(w.sim, w.sim.baseUrl() + QStringLiteral("/start"), &form);
    EXPECT_EQ(start.status, 200);
    EXPECT_TRUE(start.body.contains(kTel.toLatin1()));
    QString account;
    EXPECT_TRUE(BrowserCtrlCls::GetAccountFromCookie(documentCookie(start.headers), account))
        << start.headers.toStdString();
    EXPECT_EQ(account, kTel);

    const QByteArray wrong = "ks_telnumber=" + kTel.toLatin1() + "&password=nope";
    EXPECT_EQ(fetch(w.sim, w.sim.baseUrl() + QStringLiteral("/start"), &wrong).status, 403);
    EXPECT_EQ(fetch(w.sim, w.sim.baseUrl() + QStringLiteral("/start")).status, 403);
}

} // namespace

#include "web_pages_test.moc"
