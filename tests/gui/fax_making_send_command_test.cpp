// tessela-send, the fax of a script: run as a program of its own against the program logged in to kestrel-sim, it
// has the fax made and queued for the account, and the manual send takes it to the service with the number and the
// reservation. Whatever it cannot queue exits non-zero with the reason and leaves the waiting-fax folder empty.
#include "SessionTestSupport.h"

#include "dialogs/ClickableLabel.h"
#include "fax/WaitingFaxFolder.h"
#include "platform/OnDemandFaxMaking.h"
#include "platform/SingleInstance.h"
#include "platform/print/FaxTiffReader.h"
#include "support/GhostscriptPdf.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QListWidget>
#include <QProcess>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

const QString kSend = QStringLiteral(TESSELA_BINARY_DIR "/src/tessela-send");
const QString kTessela = QStringLiteral(TESSELA_BINARY_DIR "/src/tessela");

// The documents of the send window that is showing; -1 when none shows.
int sendWindowDocuments()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("SendFaxFrm") && widget->isVisible()) {
            auto* list = widget->findChild<QListWidget*>(QStringLiteral("lstDocuments"));
            return list ? list->count() : 0;
        }
    }
    return -1;
}

struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

class FaxMakingSendCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
        ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
        ASSERT_TRUE(s.logIn());
        waiting = form.GetWaitSendFaxFolder();
        ASSERT_TRUE(QDir(waiting).exists());
        form.xmlData.nFaxSendAutomaticOperation = 0;
        s.world.boxes.clear();
        documents = s.world.env.root() + QStringLiteral("/documents");
        ASSERT_TRUE(QDir().mkpath(documents));
    }

    void TearDown() override
    {
        Platform::OnDemandFaxMaking::instance().closeAll();
        QApplication::processEvents();
    }

    // The program runs meanwhile: its window thread answers the request.
    Outcome send(const QStringList& arguments,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                 const QString& program = kSend)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(documents);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted());
        EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }, 120000));
        Outcome run;
        run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QStringList waitingEntries() const
    {
        return QDir(waiting).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    SessionWorld s;
    Form1& form = s.form;
    QString waiting;
    QString documents;
};

} // namespace

TEST_F(FaxMakingSendCommand, QueuesATwoPagePdfThatTheSendTakesToTheServiceWithNumberAndReservation)
{
    ASSERT_TRUE(ghostscriptPdf(boxPages(2), QDir(documents).filePath(QStringLiteral("invoice.pdf"))));
    // A name relative to the folder the script runs in.
    const Outcome run = send({QStringLiteral("--to"), QStringLiteral("03-9999-8888"), QStringLiteral("--name"),
                              QStringLiteral("山田商事"), QStringLiteral("--at"), QStringLiteral("2026-12-02 15:30"),
                              QStringLiteral("invoice.pdf")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("MLSF20261202153000_0399998888.tif"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("2ページ"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("山田商事"))) << run.out.toStdString();
    // Already in the folder when the command has ended: nothing hidden or half-made beside it.
    ASSERT_EQ(waitingEntries(), QStringList{QStringLiteral("MLSF20261202153000_0399998888.tif")});
    // No window was shown for it, and the program counted it as it counts the adapter's faxes.
    EXPECT_TRUE(s.world.boxes.shown().empty());
    EXPECT_EQ(form.lblWaitSendFax->text(), QStringLiteral("送信待ちFAX[1]"));
    Platform::FaxTiffReader reader(QDir(waiting).filePath(waitingEntries().first()));
    ASSERT_EQ(reader.pageCount(), 2);
    Platform::FaxPage page;
    ASSERT_TRUE(reader.readPage(1, page));
    EXPECT_EQ(page.image.width(), 1728);
    EXPECT_DOUBLE_EQ(page.yDpi, 196);
    EXPECT_EQ(page.image.pixelIndex(429, 289), 0);

    form.mnuF_Send_Click();
    const QJsonArray pending = s.sim.account(kTel).value(QStringLiteral("pending_sends")).toArray();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0][QStringLiteral("destination_number")].toString(), QStringLiteral("0399998888"));
    EXPECT_EQ(pending[0][QStringLiteral("reserve_datetime")].toString(), QStringLiteral("2026-12-02 15:30:00"));
    EXPECT_EQ(pending[0][QStringLiteral("pages")].toInt(), 2);
    EXPECT_TRUE(waitingEntries().isEmpty());

    // At once and in standard quality: the time of the program's clock, 98 lines an inch.
    const Outcome standard = send({QStringLiteral("--to"), QStringLiteral("0311112222"), QStringLiteral("--standard"),
                                   QStringLiteral("--photo"), QDir(documents).filePath(QStringLiteral("invoice.pdf"))});
    ASSERT_EQ(standard.code, 0) << standard.err.toStdString();
    ASSERT_EQ(waitingEntries(), QStringList{QStringLiteral("MLSF20261201100000_0311112222.tif")});
    Platform::FaxTiffReader coarse(QDir(waiting).filePath(waitingEntries().first()));
    ASSERT_TRUE(coarse.readPage(0, page));
    EXPECT_DOUBLE_EQ(page.yDpi, 98);
}

TEST_F(FaxMakingSendCommand, BadInputsExitNonZeroWithTheirReasonAndQueueNothing)
{
    const QString pdf = QDir(documents).filePath(QStringLiteral("one.pdf"));
    ASSERT_TRUE(ghostscriptPdf(boxPages(1), pdf));
    const QString notPdf = QDir(documents).filePath(QStringLiteral("broken.pdf"));
    {
        QFile file(notPdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\nthis is no PDF at all\n");
    }
    const struct
    {
        QStringList arguments;
        int code;
        QString reason;
    } cases[] = {
        {{pdf}, 2, QStringLiteral("--to")},
        {{QStringLiteral("--to"), QStringLiteral("0399998888")}, 2, QStringLiteral("文書を指定")},
        {{QStringLiteral("--to"), QStringLiteral("03-abc"), pdf}, 1, QStringLiteral("数字とハイフン")},
        {{QStringLiteral("--to"), QStringLiteral("0000"), pdf}, 1, QStringLiteral("この番号には送信できません")},
        {{QStringLiteral("--to"), QStringLiteral("0399998888"), QStringLiteral("missing.pdf")},
         1,
         QStringLiteral("missing.pdfがありません")},
        {{QStringLiteral("--to"), QStringLiteral("0399998888"), pdf, notPdf}, 1, QStringLiteral("broken.pdf")},
        {{QStringLiteral("--to"), QStringLiteral("0399998888"), QStringLiteral("--at"), QStringLiteral("2026/12/02"),
          pdf},
         2,
         QStringLiteral("yyyy-MM-dd HH:mm")},
        {{QStringLiteral("--to"), QStringLiteral("0399998888"), QStringLiteral("--at"),
          QStringLiteral("2026-11-30 09:00"), pdf},
         1,
         QStringLiteral("過ぎた日時")},
        {{QStringLiteral("--fax"), pdf}, 2, QStringLiteral("--fax")},
    };
    for (const auto& c : cases) {
        const Outcome run = send(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(waitingEntries().isEmpty()) << c.arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(s.world.boxes.shown().empty());

    const Outcome help = send({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    for (const char* option : {"--to", "--name", "--at", "--standard", "--photo", "--help"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;

    // Nobody logged in: the reason, and no fax for an account that is not there.
    form.mnuF_Logout_Click();
    ASSERT_FALSE(form.blnIsLogIn);
    const Outcome loggedOut = send({QStringLiteral("--to"), QStringLiteral("0399998888"), pdf});
    EXPECT_EQ(loggedOut.code, 1);
    EXPECT_TRUE(loggedOut.err.contains(QStringLiteral("ログインしていません"))) << loggedOut.err.toStdString();
    EXPECT_TRUE(waitingEntries().isEmpty());

    // No program running in this session.
    QProcessEnvironment elsewhere = QProcessEnvironment::systemEnvironment();
    const QString empty = s.world.env.root() + QStringLiteral("/other-runtime");
    ASSERT_TRUE(QDir().mkpath(empty));
    QFile::setPermissions(empty, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    elsewhere.insert(QStringLiteral("XDG_RUNTIME_DIR"), empty);
    const Outcome absent = send({QStringLiteral("--to"), QStringLiteral("0399998888"), pdf}, elsewhere);
    EXPECT_EQ(absent.code, 3);
    EXPECT_TRUE(absent.err.contains(QStringLiteral("起動していません"))) << absent.err.toStdString();
}

// The file manager's "TesselaでFAX送信" starts the program with the documents; a second start hands them to the
// running program's send window, which takes them at once while logged in and after the login otherwise.
TEST_F(FaxMakingSendCommand, TheFileManagerEntryHandsItsDocumentsToTheRunningSendWindow)
{
    Platform::SingleInstance running;
    ASSERT_TRUE(running.tryAcquire());
    const QString a = QDir(documents).filePath(QStringLiteral("a.pdf"));
    const QString b = QDir(documents).filePath(QStringLiteral("b.pdf"));
    ASSERT_TRUE(ghostscriptPdf(boxPages(1), a));
    ASSERT_TRUE(ghostscriptPdf(boxPages(2), b));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Outcome second = send({QStringLiteral("--send-fax"), a, QStringLiteral("b.pdf")}, env, kTessela);
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    ASSERT_TRUE(waitFor([] { return sendWindowDocuments() == 2; }, 10000));
    EXPECT_TRUE(s.world.boxes.shown().empty());
    Platform::OnDemandFaxMaking::instance().closeAll();
    ASSERT_TRUE(waitFor([] { return sendWindowDocuments() < 0; }));

    // Logged out: the main window comes up with its login, and the documents wait for it.
    form.mnuF_Logout_Click();
    ASSERT_FALSE(form.blnIsLogIn);
    s.dialogs.clear();
    s.answers.clear();
    s.answerLogin(kTel, kPassword);
    const Outcome early = send({QStringLiteral("--send-fax"), b}, env, kTessela);
    EXPECT_EQ(early.code, 0) << early.err.toStdString();
    ASSERT_TRUE(waitFor([] { return sendWindowDocuments() == 1; }, 20000));
    EXPECT_EQ(s.dialogs.size(), 1u);
    EXPECT_TRUE(form.blnIsLogIn);
    EXPECT_TRUE(form.m_pendingFaxFiles.isEmpty());
    EXPECT_TRUE(waitingEntries().isEmpty());
}
