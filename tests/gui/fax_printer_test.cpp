// The fax printer "Tessela FAX" on the private scheduler of scripts/with-test-services, whose ServerBin carries this
// build's backend: users made by the test print with lp, and each job reaches only its own user's Tessela (a main
// window logged in to kestrel-sim, run as that user by this very executable): at once when it runs, at its next
// start when it does not, kept meanwhile where only that user can read it. A job of a user without a session here
// ends with its reason.
#include "SessionTestSupport.h"
#include "XSession.h"

#include "platform/FaxRequests.h"
#include "platform/OnDemandFaxMaking.h"
#include "platform/Paths.h"
#include "platform/PrintJobs.h"
#include "support/GhostscriptPdf.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <future>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

const char kPeerVar[] = "TESSELA_TEST_PRINT_PEER";
// Set for a Tessela that starts logged out and logs in once the file "<report>.login" exists.
const char kPeerLaterVar[] = "TESSELA_TEST_PRINT_PEER_LOGIN_LATER";
const QString kQueue = QStringLiteral("Tessela_FAX");

QString run(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

// A user of this machine made for the test, with a home and, when it has a session, a runtime folder as the login
// manager makes it; both go with the user.
struct TestUser
{
    QString name;
    QString home;
    uid_t uid = 0;
    gid_t gid = 0;

    TestUser(const QString& base, const QString& suffix, bool session)
        : name(QStringLiteral("tsfax%1%2").arg(::getpid()).arg(suffix)), home(base + QLatin1Char('/') + name)
    {
        int code = -1;
        run(QStringLiteral("useradd"),
            {QStringLiteral("-M"), QStringLiteral("-d"), home, QStringLiteral("-s"),
             QStringLiteral("/usr/sbin/nologin"), name},
            &code);
        const passwd* user = ::getpwnam(name.toLocal8Bit().constData());
        if (code != 0 || !user)
            return;
        uid = user->pw_uid;
        gid = user->pw_gid;
        QDir().mkpath(home);
        ::chown(QFile::encodeName(home).constData(), uid, gid);
        ::chmod(QFile::encodeName(home).constData(), 0700);
        if (session) {
            QDir().mkpath(runtime());
            ::chown(QFile::encodeName(runtime()).constData(), uid, gid);
            ::chmod(QFile::encodeName(runtime()).constData(), 0700);
        }
    }
    ~TestUser()
    {
        if (uid == 0)
            return;
        QDir(runtime()).removeRecursively();
        QString said;
        const bool gone = waitFor(
            [&] {
                int code = -1;
                said = run(QStringLiteral("userdel"), {name}, &code);
                return code == 0;
            },
            30000, 100);
        if (!gone)
            std::fprintf(stderr, "userdel %s: %s\n", qPrintable(name), qPrintable(said));
    }
    bool ok() const { return uid != 0; }
    QString runtime() const { return QStringLiteral("/run/user/%1").arg(uid); }
    QString jobs() const { return home + QStringLiteral("/.local/share/tessela/print-jobs"); }
    QStringList waitingJobs() const { return QDir(jobs()).entryList({QStringLiteral("*.pdf")}, QDir::Files); }

    // lp as this user.
    QString print(const QString& file, const QString& title, int* code = nullptr) const
    {
        return run(QStringLiteral("setpriv"),
                   {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                    QStringLiteral("--init-groups"), QStringLiteral("lp"), QStringLiteral("-d"), kQueue,
                    QStringLiteral("-t"), title, file},
                   code);
    }
};

// This executable run as the user: the user's Tessela, telling what its send window shows through a file.
struct PeerTessela
{
    QProcess process;
    QString report;

    explicit PeerTessela(const TestUser& user, bool logInLater = false)
        : report(user.home + QStringLiteral("/tessela-shows.txt"))
    {
        QFile::remove(report);
        QFile::remove(report + QStringLiteral(".stop"));
        QFile::remove(report + QStringLiteral(".login"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPeerVar), report);
        if (logInLater)
            env.insert(QString::fromLatin1(kPeerLaterVar), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), user.home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.runtime());
        env.insert(QStringLiteral("TMPDIR"), user.home);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(user.uid), QStringLiteral("--regid=%1").arg(user.gid),
                       QStringLiteral("--init-groups"), QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=FaxPrinterPeer.*")});
    }
    // Asked to end through a file, so that it stops its simulator as it ends.
    ~PeerTessela()
    {
        QFile stop(report + QStringLiteral(".stop"));
        if (stop.open(QIODevice::WriteOnly))
            stop.close();
        if (!process.waitForFinished(30000))
            stopProcess(process);
    }
    QString said() const { return QString::fromUtf8(readFile(report)); }
    bool ready() const { return said().contains(QStringLiteral("ready\n")); }
    void logIn() const { writeFile(report + QStringLiteral(".login"), QByteArray()); }
};

// The jobs the scheduler has finished with, as the print dialog lists them.
QString completedJobs()
{
    return run(QStringLiteral("lpstat"),
               {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-l"), kQueue});
}

// "request id is Tessela_FAX-<n> (1 file(s))"
int requestId(const QString& answer)
{
    return answer.section(QLatin1Char('-'), 1, 1).section(QLatin1Char(' '), 0, 0).toInt();
}

class FaxPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "makes users of the machine: needs root (as in CI)";
        if (qEnvironmentVariableIsEmpty("TESSELA_TEST_CUPS_FAX_BACKEND") || qEnvironmentVariableIsEmpty("CUPS_SERVER"))
            GTEST_SKIP() << "needs the CUPS scheduler of scripts/with-test-services with the fax backend";
        if (!QFileInfo(QStringLiteral("/run/user")).isDir())
            GTEST_SKIP() << "no /run/user on this machine";
        ASSERT_TRUE(shared.isValid());
        struct stat temporary
        {
        };
        if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &temporary) != 0 || (temporary.st_mode & 01) == 0)
            GTEST_SKIP() << "the temporary folder is closed to other users";
        ::chmod(QFile::encodeName(shared.path()).constData(), 0711);
        // The documents, readable by every user.
        documents = shared.path() + QStringLiteral("/documents");
        ASSERT_TRUE(QDir().mkpath(documents));
        ::chmod(QFile::encodeName(documents).constData(), 0755);
        pdf = documents + QStringLiteral("/quote.pdf");
        ASSERT_TRUE(ghostscriptPdf(boxPages(2), pdf));
        ::chmod(QFile::encodeName(pdf).constData(), 0644);
        // The queue, as the package makes it.
        int code = -1;
        const QString made = run(QStringLiteral(TESSELA_FIXTURES_DIR "/../../packaging/tessela-fax-queue"),
                                 {QStringLiteral("add")}, &code);
        ASSERT_EQ(code, 0) << made.toStdString();
    }
    void TearDown() override
    {
        if (::geteuid() == 0 && !qEnvironmentVariableIsEmpty("TESSELA_TEST_CUPS_FAX_BACKEND"))
            run(QStringLiteral(TESSELA_FIXTURES_DIR "/../../packaging/tessela-fax-queue"), {QStringLiteral("remove")});
    }

    // In the machine's temporary folder, which the test's users can pass through.
    QTemporaryDir shared{QDir::tempPath() + QStringLiteral("/tessela-print-XXXXXX")};
    QString documents;
    QString pdf;
};

} // namespace

TEST_F(FaxPrinter, AJobReachesOnlyItsUsersTesselaAtOnceOrAtItsNextStartAndOneWithoutSessionSaysWhy)
{
    TestUser alice(shared.path(), QStringLiteral("a"), true);
    TestUser bob(shared.path(), QStringLiteral("b"), true);
    TestUser carol(shared.path(), QStringLiteral("c"), false);
    ASSERT_TRUE(alice.ok() && bob.ok() && carol.ok());
    // The jobs the first of Alice's Tesselas shows, which she does not send.
    QStringList shown;
    {
        PeerTessela aliceTessela(alice);
        PeerTessela bobTessela(bob);
        ASSERT_TRUE(waitFor([&] { return aliceTessela.ready() && bobTessela.ready(); }, 60000, 50))
            << aliceTessela.said().toStdString() << bobTessela.said().toStdString();
        int code = -1;
        const QString answer = alice.print(pdf, QStringLiteral("お見積書"), &code);
        ASSERT_EQ(code, 0) << answer.toStdString();
        ASSERT_TRUE(
            waitFor([&] { return aliceTessela.said().contains(QStringLiteral("documents 1 お見積書\n")); }, 60000, 50))
            << aliceTessela.said().toStdString();
        EXPECT_EQ(bobTessela.said(), QStringLiteral("ready\n"));
        EXPECT_TRUE(bob.waitingJobs().isEmpty());
        EXPECT_TRUE(alice.waitingJobs().isEmpty());

        // A hundred jobs printed at once: all of them come, in the order they were printed.
        QList<int> printed;
        for (int i = 0; i < 100; ++i) {
            const QString answer = alice.print(pdf, QStringLiteral("一括%1").arg(i), &code);
            ASSERT_EQ(code, 0) << answer.toStdString();
            printed.append(requestId(answer));
        }
        ASSERT_TRUE(waitFor([&] { return aliceTessela.said().contains(QStringLiteral("documents 101 お見積書\n")); },
                            120000, 100))
            << aliceTessela.said().toStdString();
        const QString last = aliceTessela.said().trimmed().section(QLatin1Char('\n'), -1);
        const QStringList jobs = last.mid(5).split(QLatin1Char(','));
        ASSERT_EQ(jobs.size(), 101) << last.toStdString();
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(jobs[i + 1].toInt(), printed[i]) << i;
        EXPECT_TRUE(bob.waitingJobs().isEmpty());
        shown = jobs;
    }

    // Alice's Tessela is not running: the job waits in her folder, hers alone, and comes with the next start.
    int code = -1;
    const QString answer = alice.print(pdf, QStringLiteral("../請求書/1月"), &code);
    ASSERT_EQ(code, 0) << answer.toStdString();
    ASSERT_TRUE(waitFor([&] { return alice.waitingJobs().size() == 1; }, 60000, 50));
    struct stat folder
    {
    };
    struct stat job
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(alice.jobs()).constData(), &folder), 0);
    ASSERT_EQ(
        ::lstat(QFile::encodeName(alice.jobs() + QLatin1Char('/') + alice.waitingJobs().first()).constData(), &job), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(job.st_mode & 0777, 0600u);
    EXPECT_EQ(job.st_uid, alice.uid);
    EXPECT_TRUE(bob.waitingJobs().isEmpty());
    // Its title names it, made harmless as a file name: still in the folder, not above it.
    EXPECT_TRUE(alice.waitingJobs().first().endsWith(QStringLiteral(" _請求書_1月.pdf")))
        << alice.waitingJobs().first().toStdString();
    {
        PeerTessela again(alice);
        // What the first run showed and she neither sent nor discarded is still hers: it comes again, in its
        // order, ahead of the new job.
        ASSERT_TRUE(
            waitFor([&] { return again.said().contains(QStringLiteral("documents 102 お見積書\n")); }, 60000, 50))
            << again.said().toStdString();
        const QStringList jobs = again.said().trimmed().section(QLatin1Char('\n'), -1).mid(5).split(QLatin1Char(','));
        ASSERT_EQ(jobs.size(), 102);
        EXPECT_EQ(jobs.mid(0, 101), shown);
        EXPECT_EQ(jobs.last().toInt(), requestId(answer));
        EXPECT_TRUE(alice.waitingJobs().isEmpty());
    }

    // Carol has no session here: her job ends, and says why.
    ASSERT_EQ((carol.print(pdf, QStringLiteral("注文書"), &code), code), 0);
    ASSERT_TRUE(waitFor([&] { return completedJobs().contains(QStringLiteral("ログインしていません")); }, 60000, 200))
        << completedJobs().toStdString();
    EXPECT_TRUE(carol.waitingJobs().isEmpty());
}

TEST_F(FaxPrinter, AJobPrintedWhileTesselaIsLoggedOutComesWithTheLoginAndOneFromAnotherMachineSaysWhy)
{
    TestUser dave(shared.path(), QStringLiteral("d"), true);
    ASSERT_TRUE(dave.ok());
    PeerTessela tessela(dave, true);
    ASSERT_TRUE(waitFor([&] { return tessela.said().contains(QStringLiteral("logged out\n")); }, 60000, 50))
        << tessela.said().toStdString();

    // Tessela runs, nobody is logged in to it: the job waits, and no window opens for it.
    int code = -1;
    const QString answer = dave.print(pdf, QStringLiteral("見積依頼"), &code);
    ASSERT_EQ(code, 0) << answer.toStdString();
    const QString job = QStringLiteral("%1-%2 ").arg(kQueue).arg(requestId(answer));
    ASSERT_TRUE(waitFor([&] { return completedJobs().contains(job) && dave.waitingJobs().size() == 1; }, 60000, 100))
        << completedJobs().toStdString();
    EXPECT_EQ(tessela.said(), QStringLiteral("logged out\n"));
    tessela.logIn();
    ASSERT_TRUE(waitFor([&] { return tessela.said().contains(QStringLiteral("documents 1 見積依頼\n")); }, 60000, 50))
        << tessela.said().toStdString();
    EXPECT_TRUE(dave.waitingJobs().isEmpty());

    // A job another machine sent through a print server of this one (as its LPD service does): the scheduler
    // records the machine, and the job ends with the reason, though its user is here and logged in.
    const QString test = documents + QStringLiteral("/remote.test");
    ASSERT_TRUE(writeFile(test, QStringLiteral("{\n"
                                               "OPERATION Print-Job\n"
                                               "GROUP operation-attributes-tag\n"
                                               "ATTR charset attributes-charset utf-8\n"
                                               "ATTR naturalLanguage attributes-natural-language ja\n"
                                               "ATTR uri printer-uri $uri\n"
                                               "ATTR name requesting-user-name $user\n"
                                               "ATTR mimeMediaType document-format application/pdf\n"
                                               "ATTR name job-name 遠くの見積書\n"
                                               "ATTR name job-originating-host-name faraway.example.com\n"
                                               "FILE %1\n"
                                               "STATUS successful-ok\n"
                                               "}\n")
                                    .arg(pdf)
                                    .toUtf8()));
    ::chmod(QFile::encodeName(test).constData(), 0644);
    // The scheduler's socket as the host of the address.
    const QString printer = QStringLiteral("ipp://") +
                            qEnvironmentVariable("CUPS_SERVER").replace(QLatin1Char('/'), QStringLiteral("%2F")) +
                            QStringLiteral("/printers/") + kQueue;
    const QString sent =
        run(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=%1").arg(dave.uid), QStringLiteral("--regid=%1").arg(dave.gid),
             QStringLiteral("--init-groups"), QStringLiteral("ipptool"), QStringLiteral("-T"), QStringLiteral("30"),
             QStringLiteral("-d"), QStringLiteral("user=") + dave.name, printer, test},
            &code);
    ASSERT_EQ(code, 0) << sent.toStdString();
    ASSERT_TRUE(waitFor(
        [&] {
            return completedJobs().contains(
                QStringLiteral("Tessela FAXは他のコンピューター（faraway.example.com）からの印刷を受け付けません"));
        },
        60000, 200))
        << completedJobs().toStdString();
    EXPECT_TRUE(dave.waitingJobs().isEmpty());
    EXPECT_FALSE(tessela.said().contains(QStringLiteral("documents 2")));
}

// Pictures of an application's print dialog listing Tessela FAX and of the send window a job opens, from the whole
// screen. Runs only when TESSELA_SCREENSHOT_DIR names the folder to write them to and the display is a real X server:
//   QT_QPA_PLATFORM=xcb DISPLAY=:N TESSELA_SCREENSHOT_DIR=docs/screenshots gui_fax_printer_test
TEST_F(FaxPrinter, Screenshots)
{
    const QString out = qEnvironmentVariable("TESSELA_SCREENSHOT_DIR");
    if (out.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "set TESSELA_SCREENSHOT_DIR and run on an X server";
    QDir().mkpath(out);
    // Taken once the window manager has placed and the server drawn what was just shown: two captures agree.
    const auto grab = [&](const QString& file) { return XSession::stillScreenshot(QDir(out).filePath(file)); };
    {
        QPrinter printer;
        printer.setPrinterName(kQueue);
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(QStringLiteral("印刷"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(grab(QStringLiteral("print-dialog-tessela-fax.png")));
        dialog.reject();
    }
    // A job as the backend leaves it, in the folder of this test's user, and the poke that follows it.
    SessionWorld s;
    ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
    ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
    ASSERT_TRUE(s.logIn());
    QString error;
    const Platform::OpenedFolder jobs = Platform::PrintJobs::openFolder(QDir::homePath(), &error);
    ASSERT_TRUE(jobs.isOpen()) << error.toStdString();
    const QString base =
        Platform::PrintJobs::jobName(QDateTime::currentMSecsSinceEpoch(), 7) + QStringLiteral(" お見積書（2027年1月）");
    ASSERT_TRUE(QFile::copy(pdf, jobs.filePath(base + QStringLiteral(".pdf"))));
    ASSERT_TRUE(writeFile(jobs.filePath(base + QStringLiteral(".title")), QByteArray("お見積書（2027年1月）")));
    // Asked from another thread, as the backend asks from another process: this thread answers.
    const QString socket = Platform::faxRequestSocketPath(Platform::runtimeDir());
    std::future<bool> asked = std::async(std::launch::async, [socket] {
        QJsonObject answer;
        QString why;
        return Platform::askFaxRequest(socket, {{QStringLiteral("command"), QStringLiteral("print")}}, 5000, answer,
                                       why);
    });
    ASSERT_TRUE(waitFor([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_TRUE(asked.get());
    QWidget* window = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("SendFaxFrm") && widget->isVisible())
                window = widget;
        return window != nullptr;
    }));
    window->findChild<QLineEdit*>(QStringLiteral("txtFaxNumber"))->setText(QStringLiteral("03-9999-8888"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(grab(QStringLiteral("send-window-from-printer.png")));
    Platform::OnDemandFaxMaking::instance().closeAll();
}

// The user's Tessela of the test above: runs only when that test starts it as the user.
TEST(FaxPrinterPeer, RunsAsTheUsersTessela)
{
    const QString report = qEnvironmentVariable(kPeerVar);
    if (report.isEmpty())
        GTEST_SKIP() << "the user's Tessela of FaxPrinter, started by it";
    const QString home = qEnvironmentVariable("HOME");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ScopedTestEnv env;
    // The user's own home and session: where the printer's backend looks.
    env.set("HOME", home);
    env.set("XDG_RUNTIME_DIR", runtime);
    ManualClock clock;
    ScriptedMessageBox boxes;
    LoginFrm::ScopedDriver driver([](LoginFrm& dialog) {
        dialog.UserIdTxt->setText(kTel);
        dialog.PasswordTxt->setText(kPassword);
        dialog.LoginBtn_Click();
    });
    KestrelSim sim;
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    sim.applyTo(env);
    ASSERT_TRUE(sim.addAccount(kTel, kPassword));
    Form1 form;
    form.httpCov.SetHttpDomainName(ServiceBase());
    form.webuploadCov.SetHttpDomainName(ServiceBase());
    const auto say = [&](const QString& line) {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write((line + QLatin1Char('\n')).toUtf8());
    };
    // Running, not logged in, until told.
    if (!qEnvironmentVariableIsEmpty(kPeerLaterVar)) {
        say(QStringLiteral("logged out"));
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(report + QStringLiteral(".login")); }, 5 * 60 * 1000, 50));
    }
    form.LoginRepeat();
    ASSERT_TRUE(form.blnIsLogIn);
    say(QStringLiteral("ready"));
    // Until stopped: each change of what the send window shows.
    QString shown;
    waitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() != QLatin1String("SendFaxFrm") || !widget->isVisible())
                    continue;
                const auto* list = widget->findChild<QListWidget*>(QStringLiteral("lstDocuments"));
                const auto* subject = widget->findChild<QLineEdit*>(QStringLiteral("txtSubject"));
                const QString now = QStringLiteral("documents %1 %2")
                                        .arg(list ? list->count() : 0)
                                        .arg(subject ? subject->text() : QString());
                if (now == shown)
                    continue;
                say(shown = now);
                // The job numbers of the documents, in the window's order.
                QStringList jobs;
                for (int row = 0; list && row < list->count(); ++row)
                    jobs.append(list->item(row)->text().section(QLatin1Char('-'), 1, 1).left(8));
                say(QStringLiteral("jobs ") + jobs.join(QLatin1Char(',')));
            }
            return QFileInfo::exists(report + QStringLiteral(".stop"));
        },
        10 * 60 * 1000, 50);
}
