/*
 * One simulator serves a whole test suite, while each test gets it reset, with one fresh account
 * and a newly built window. Tests derived from the first fixture call the login step themselves;
 * the second fixture does it during set-up. After that, tests put messages on the simulator and
 * read the window's list back as column texts and row numbers.
 */
#pragma once

// A main window logged in to a local Kestrel service, for the server folder tests.
#include "app/Form1.h"
#include "dialogs/ClickableLabel.h"

#include "platform/Cp932.h"
#include "support/KestrelSim.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace ServerTest {

inline const QString Tel = QStringLiteral("0312345678");
inline const QString Password = QStringLiteral("pw");

class ServerWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_sim = new TesselaTest::KestrelSim(); }
    static void TearDownTestSuite()
    {
        delete s_sim;
        s_sim = nullptr;
    }
    static TesselaTest::KestrelSim& sim() { return *s_sim; }

    void SetUp() override
    {
        // A failed assertion leaves SetUp at once, so form stays null unless every step up to its
        // creation succeeded.
        ASSERT_TRUE(sim().isRunning()) << sim().errorText().toStdString();
        ASSERT_TRUE(sim().reset());
        sim().applyTo(env);
        ASSERT_TRUE(sim().addAccount(Tel, Password));
        form = std::make_unique<KestrelApp::Form1>();
    }

    void TearDown() override { form.reset(); }

    // What a login leaves behind for the server folders: the service client's session, the subscriber's number,
    // the logged-in and online state, the voice-message folder as the current one.
    void logIn()
    {
        bool accepted = false;
        // The service client is called directly, so the window's own fields are filled in by hand
        // below from what the client now holds.
        ASSERT_TRUE(form->httpCov.Login(KestrelApp::Platform::toCp932(Tel), KestrelApp::Platform::toCp932(Password), {},
                                        form.get(), accepted));
        ASSERT_TRUE(accepted);
        form->pstrMsgTelNo = Tel;
        form->pstrPwd = Password;
        form->pstrLogin_id = QString::fromLatin1(form->httpCov.szLogin_id);
        form->pstrSession_id = QString::fromLatin1(form->httpCov.szSession_id);
        form->pstrKs_telnumber = QString::fromLatin1(form->httpCov.szTelNumber);
        form->nSelFolder = KestrelApp::SEL_FOLDER::MSMessage;
        form->blnIsLogIn = true;
        form->blnIsOnline = true;
        form->bLastUpdateServerFolder = true;
        // Forgets the login's own requests, so a test that counts requests starts from zero.
        ASSERT_TRUE(sim().clearReceived());
    }

    QString add(TesselaTest::SimFolder folder, const QJsonObject& fields = {}) const
    {
        const QString id = sim().addMessage(Tel, folder, fields);
        // An ASSERT can't be used in a function that returns a value, so after a failure the test
        // goes on with an empty id.
        EXPECT_FALSE(id.isEmpty());
        return id;
    }

    QTreeWidget& list() const { return *form->MailListLV; }
    QStringList column(int col) const
    {
        QStringList texts;
        for (int i = 0; i < list().topLevelItemCount(); ++i)
            texts << list().topLevelItem(i)->text(col);
        return texts;
    }
    QString header(int col) const { return list().headerItem()->text(col); }
    // Selects exactly the given rows.
    void select(std::initializer_list<int> rows) const
    {
        list().clearSelection();
        for (int row : rows)
            list().topLevelItem(row)->setSelected(true);
    }
    // Matches the whole text of column 2 and gives the first hit: with ids a, b, c, looking for c
    // gives 2. An absent id gives -1, which must not go to select(), where topLevelItem(-1) is
    // null.
    int rowOf(const QString& id) const { return static_cast<int>(column(2).indexOf(id)); }

    static bool isBold(const QWidget* label) { return label->font().bold(); }

    // Members are destroyed in reverse order, so env and boxes outlive the window.
    TesselaTest::ScopedTestEnv env;
    TesselaTest::ScriptedMessageBox boxes;
    std::unique_ptr<KestrelApp::Form1> form;

private:
    static inline TesselaTest::KestrelSim* s_sim = nullptr;
};

// The same, logged in before each test.
class LoggedInServerWindow : public ServerWindow
{
protected:
    void SetUp() override
    {
        ServerWindow::SetUp();
        // A fatal failure in the base SetUp returns only from that function; without this check
        // logIn() would use a null form.
        if (HasFatalFailure())
            return;
        logIn();
    }
};

} // namespace ServerTest
