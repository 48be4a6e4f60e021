// The jobs printed to Tessela FAX are the user's until the user sends or discards them: a job the send window showed
// and that was not sent comes again at the next start, whether the window was cancelled with its documents kept or
// the program ended with it open; sending it or discarding it at the window's question is what lets it go.
#include "SessionTestSupport.h"

#include "fax/WaitingFaxFolder.h"
#include "platform/OnDemandFaxMaking.h"
#include "platform/PrintJobs.h"
#include "support/GhostscriptPdf.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <utility>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

QWidget* sendWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("SendFaxFrm") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The window's documents, by the names it lists them under, once all are read.
QStringList documentsShown(QWidget* window)
{
    QStringList names;
    const auto* list = window ? window->findChild<QListWidget*>(QStringLiteral("lstDocuments")) : nullptr;
    for (int row = 0; list && row < list->count(); ++row)
        names.append(list->item(row)->text().section(QStringLiteral("（"), 0, 0));
    return names;
}

bool allRead(QWidget* window)
{
    const auto* list = window ? window->findChild<QListWidget*>(QStringLiteral("lstDocuments")) : nullptr;
    for (int row = 0; list && row < list->count(); ++row) {
        if (!list->item(row)->text().contains(QStringLiteral("ページ・")))
            return false;
    }
    return list != nullptr;
}

void click(QWidget* window, const char* button)
{
    auto* found = window->findChild<QPushButton*>(QLatin1String(button));
    ASSERT_NE(found, nullptr) << button;
    found->click();
}

class FaxPrinterJobs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.ready()) << s.sim.errorText().toStdString();
        ASSERT_TRUE(s.sim.addAccount(kTel, kPassword));
        ASSERT_TRUE(s.logIn());
        s.form.xmlData.nFaxSendProgress = 1;
        s.form.xmlData.nFaxSendAutomaticOperation = 0;
        pdf = s.world.env.root() + QStringLiteral("/quote.pdf");
        ASSERT_TRUE(ghostscriptPdf(boxPages(1), pdf));
        s.world.boxes.clear();
    }
    void TearDown() override
    {
        Platform::OnDemandFaxMaking::instance().closeAll();
        QApplication::processEvents();
    }

    // A job as the printer's backend leaves it, then the poke that tells the running program.
    void print(int job, const QString& title)
    {
        QString error;
        const Platform::OpenedFolder jobs = Platform::PrintJobs::openFolder(QDir::homePath(), &error);
        ASSERT_TRUE(jobs.isOpen()) << error.toStdString();
        const QString base = Platform::PrintJobs::jobName(QDateTime::currentMSecsSinceEpoch(), job) + QLatin1Char(' ') +
                             Platform::PrintJobs::titleForName(title);
        ASSERT_TRUE(QFile::copy(pdf, jobs.filePath(base + QStringLiteral(".pdf"))));
        ASSERT_TRUE(writeFile(jobs.filePath(base + QStringLiteral(".title")), title.toUtf8()));
        s.world.form->OnFaxRequest({{QStringLiteral("command"), QStringLiteral("print")}}, [](const QJsonObject&) {});
    }

    // Every file of the printer's folder and its offered jobs: what the user still has.
    QStringList kept() const
    {
        const QString folder = QDir::homePath() + QStringLiteral("/.local/share/tessela/print-jobs");
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : QDir(folder + QStringLiteral("/offered")).entryList(QDir::Files | QDir::Hidden))
            files.append(QStringLiteral("offered/") + name);
        return files;
    }

    // The program ends and starts again, and logs in.
    void restart()
    {
        s.world.form.reset();
        QApplication::processEvents();
        s.world.form = std::make_unique<Form1>();
        Form1& form = *s.world.form;
        form.httpCov.SetHttpDomainName(ServiceBase());
        form.webuploadCov.SetHttpDomainName(ServiceBase());
        s.answerLogin(kTel, kPassword);
        form.LoginRepeat();
        ASSERT_TRUE(form.blnIsLogIn);
    }

    SessionWorld s;
    QString pdf;
};

} // namespace

TEST_F(FaxPrinterJobs, AShownJobNotSentComesAgainAtTheNextStartWhetherCancelledOrLeftOpen)
{
    print(11, QStringLiteral("お見積書"));
    ASSERT_TRUE(waitFor([] { return allRead(sendWindow()); }));
    EXPECT_EQ(documentsShown(sendWindow()).size(), 1);

    // キャンセル asks, and いいえ keeps it.
    s.world.boxes.answer(Platform::MsgResult::No);
    click(sendWindow(), "btnCancel");
    ASSERT_EQ(s.world.boxes.shown().size(), 1u);
    EXPECT_TRUE(s.world.boxes.last().text.contains(QStringLiteral("1件を送信していません")))
        << s.world.boxes.last().text.toStdString();
    EXPECT_EQ(s.world.boxes.last().buttons, Platform::MsgButtons::YesNoCancel);
    EXPECT_EQ(s.world.boxes.last().defaultButton, Platform::MsgResult::No);
    ASSERT_TRUE(waitFor([] { return sendWindow() == nullptr; }));
    EXPECT_EQ(kept().size(), 2) << kept().join(QLatin1Char(' ')).toStdString();

    restart();
    ASSERT_TRUE(waitFor([] { return allRead(sendWindow()); }));
    ASSERT_EQ(documentsShown(sendWindow()).size(), 1);
    EXPECT_TRUE(documentsShown(sendWindow()).first().endsWith(QStringLiteral(" お見積書.pdf")));
    EXPECT_EQ(sendWindow()->findChild<QLineEdit*>(QStringLiteral("txtSubject"))->text(), QStringLiteral("お見積書"));

    // The program ends with the window open: nothing is asked, and the job comes once more.
    s.world.boxes.clear();
    print(12, QStringLiteral("請求書"));
    ASSERT_TRUE(waitFor([] { return documentsShown(sendWindow()).size() == 2 && allRead(sendWindow()); }));
    Platform::OnDemandFaxMaking::instance().closeAll();
    QApplication::processEvents();
    EXPECT_TRUE(s.world.boxes.shown().empty());
    restart();
    ASSERT_TRUE(waitFor([] { return documentsShown(sendWindow()).size() == 2 && allRead(sendWindow()); }));
    EXPECT_EQ(kept().size(), 4) << kept().join(QLatin1Char(' ')).toStdString();
}

TEST_F(FaxPrinterJobs, SendingAJobOrDiscardingItAtTheQuestionLetsItGoAndCancelGoesBackToTheWindow)
{
    print(21, QStringLiteral("送る文書"));
    print(22, QStringLiteral("送らない文書"));
    ASSERT_TRUE(waitFor([] { return documentsShown(sendWindow()).size() == 2 && allRead(sendWindow()); }));
    QWidget* window = sendWindow();

    // キャンセル at the question: the window stays, with its documents.
    s.world.boxes.answer(Platform::MsgResult::Cancel);
    click(window, "btnCancel");
    ASSERT_EQ(s.world.boxes.shown().size(), 1u);
    QApplication::processEvents();
    ASSERT_EQ(sendWindow(), window);
    EXPECT_EQ(documentsShown(window).size(), 2);

    // The second taken off the list, the first sent, and a third printed while its fax is being made: the sent one
    // goes at once, the third stays in the window, not in the fax.
    auto* list = window->findChild<QListWidget*>(QStringLiteral("lstDocuments"));
    list->setCurrentRow(1);
    click(window, "btnRemoveDocument");
    ASSERT_EQ(documentsShown(window).size(), 1);
    EXPECT_EQ(kept().size(), 4);
    window->findChild<QLineEdit*>(QStringLiteral("txtFaxNumber"))->setText(QStringLiteral("03-9999-8888"));
    click(window, "btnSend");
    // The fax is handed over on the window's thread, which is busy here until this returns.
    print(23, QStringLiteral("あとの文書"));
    const QString waiting = s.form.GetWaitSendFaxFolder();
    ASSERT_TRUE(waitFor([&] { return WaitingFaxFolder::List(waiting).size() == 1 && kept().size() == 4; }, 30000))
        << kept().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(waitFor([] { return allRead(sendWindow()); }));
    ASSERT_EQ(documentsShown(sendWindow()).size(), 1);
    EXPECT_TRUE(documentsShown(sendWindow()).first().endsWith(QStringLiteral(" あとの文書.pdf")));
    EXPECT_EQ(s.world.boxes.shown().size(), 1u);
    EXPECT_FALSE(kept().join(QLatin1Char(' ')).contains(QStringLiteral("送る文書")));

    // Closed: the one taken off the list and the one not sent are asked about together, and はい discards them; one
    // printed while the question is open was not in it, and keeps the window.
    bool printedMeanwhile = false;
    s.world.boxes.whileOpen = [&](const Platform::MsgRequest&) {
        if (!std::exchange(printedMeanwhile, true))
            print(24, QStringLiteral("質問中の文書"));
    };
    s.world.boxes.answer(Platform::MsgResult::Yes);
    click(sendWindow(), "btnCancel");
    ASSERT_EQ(s.world.boxes.shown().size(), 2u);
    EXPECT_TRUE(s.world.boxes.last().text.contains(QStringLiteral("2件を送信していません")))
        << s.world.boxes.last().text.toStdString();
    s.world.boxes.whileOpen = nullptr;
    ASSERT_TRUE(waitFor([] { return allRead(sendWindow()); }));
    ASSERT_EQ(documentsShown(sendWindow()).size(), 1);
    EXPECT_TRUE(documentsShown(sendWindow()).first().endsWith(QStringLiteral(" 質問中の文書.pdf")));
    EXPECT_EQ(kept().size(), 2) << kept().join(QLatin1Char(' ')).toStdString();

    s.world.boxes.answer(Platform::MsgResult::Yes);
    click(sendWindow(), "btnCancel");
    ASSERT_EQ(s.world.boxes.shown().size(), 3u);
    EXPECT_TRUE(s.world.boxes.last().text.contains(QStringLiteral("1件を送信していません")));
    ASSERT_TRUE(waitFor([] { return sendWindow() == nullptr; }));
    EXPECT_EQ(WaitingFaxFolder::List(waiting).size(), 1);
    // Sent and discarded: nothing of them is left, and the next start offers nothing.
    EXPECT_TRUE(kept().isEmpty()) << kept().join(QLatin1Char(' ')).toStdString();
    restart();
    QApplication::processEvents();
    EXPECT_EQ(sendWindow(), nullptr);
}
