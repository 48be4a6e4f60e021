// The real program used with the keyboard alone while the desktop's screen reader runs: what a blind user hears
// at each step is read from the speech the reader sent (ScreenReader.h), and waited for with a deadline.

#include "FerroxSimFixture.h"
#include "ProgramOnDesktop.h"
#include "ScreenReader.h"

#include <algorithm>

using namespace KestrelApp;
using namespace TesselaTest;

namespace {

class ScreenReaderUser : public ProgramOnDesktop
{
protected:
    void prepareDesktop() override
    {
        if (const QString tool = ScreenReader::missingTool(); !tool.isEmpty())
            GTEST_SKIP() << "needs " << tool.toStdString();
        if (ScreenReader::anotherRuns())
            GTEST_SKIP() << "a screen reader already runs for this user";
        m_env.set("TESSELA_MESSAGEBOX_PREFER", QStringLiteral("no"));
        // The fax adapter is there: the login starts it and waits for its state.
        ASSERT_TRUE(installFerroxSim(m_env.programDir()));
        ASSERT_EQ(QProcess::execute(ferroxSimProgram(), {QStringLiteral("--install-driver"), QStringLiteral("modem")}),
                  0);
        // A second received fax, of three pages and newer than the first: a row the arrow keys can step to, and the
        // last one when sorted by rising date.
        ASSERT_FALSE(
            m_sim.addMessage(kTel, SimFolder::Fax, {{QStringLiteral("notify"), false}, {QStringLiteral("pages"), 3}})
                .isEmpty());
    }
    void startOnDesktop() override { ASSERT_TRUE(m_reader.start(m_env)) << m_reader.spoken().toStdString(); }
    void TearDown() override
    {
        ProgramOnDesktop::TearDown();
        m_reader.stop();
        stopFerroxSim();
    }

    // Whether the pattern is heard (one utterance a line) within the time; a failure shows what was heard.
    ::testing::AssertionResult hears(const QString& pattern, int milliseconds = 15000)
    {
        const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
        if (m_reader.hears(expression, milliseconds))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not heard: " << pattern.toStdString() << "\nheard:\n"
                                             << m_reader.spokenSinceMark().toStdString() << "\n"
                                             << m_reader.state().toStdString();
    }
    // The object with the focus as the reader announces it: its name, then its states and role, after it or on a
    // line of their own.
    ::testing::AssertionResult hearsFocusOn(const QString& name, const QString& role)
    {
        return hears(QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral("\\.?[ \\n][^\\n]*") +
                     QRegularExpression::escape(role));
    }

    // Tab until the text is heard, at most that many times (each focus spoken before the next key).
    ::testing::AssertionResult tabTo(const QString& text, int most = 20)
    {
        for (int i = 0; i < most; ++i) {
            const int before = static_cast<int>(m_reader.spoken().size());
            XSession::keys({QStringLiteral("Tab")});
            waitFor([&] { return m_reader.spoken().size() > before; }, 3000, 50);
            if (hears(QRegularExpression::escape(text), 500))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no Tab reached " << text.toStdString() << "\nheard:\n"
                                             << m_reader.spoken().toStdString();
    }

    ScreenReader m_reader;
};

TEST_F(ScreenReaderUser, HearsWhereTheyAreAndEveryArrival)
{
    // The login dialog, as it opens with the focus on the number.
    ASSERT_TRUE(hears(QStringLiteral("^ログイン dialog"), 30000));
    ASSERT_TRUE(hears(QStringLiteral("電話番号 text")));
    logInByKeys();
    ASSERT_TRUE(waitFor([&] { return !m_sim.sessionId(kTel).isEmpty(); }, 20000, 100)) << "no login";
    // Once the adapter has reported and the window is unlocked, the current folder has the keyboard.
    ASSERT_TRUE(waitFor([] { return !ferroxState().isEmpty(); }, 20000, 100)) << "the adapter did not start";
    EXPECT_TRUE(hearsFocusOn(QStringLiteral("メッセージ(1)"), QStringLiteral("radio button")));

    // Each folder as it is chosen, with the panel it is in.
    for (const auto& [key, name] : {std::pair{"ctrl+2", "受信FAX(2)"}, std::pair{"ctrl+3", "FAX送信履歴"},
                                    std::pair{"ctrl+6", "送信FAX"}, std::pair{"ctrl+2", "受信FAX(2)"}}) {
        SCOPED_TRACE(key);
        XSession::keys({QLatin1String(key)});
        EXPECT_TRUE(hearsFocusOn(QString::fromUtf8(name), QStringLiteral("radio button")));
    }

    // Into the list: its name says the folder; a row says it is unread.
    XSession::keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
    EXPECT_TRUE(hears(QStringLiteral("^受信FAXの一覧")));
    XSession::keys({QStringLiteral("Down")});
    EXPECT_TRUE(hears(QStringLiteral("^未読")));
    // A sort by the first column says the new order.
    XSession::keys({QStringLiteral("alt+1")});
    EXPECT_TRUE(hears(QStringLiteral("日時の(昇|降)順で並べ替えました")));

    // The three-page fax opened in the viewer (the list has it first or last, by the order of the dates): the
    // window by the fax's sender and time, its page area by name and page, and each page change by the page.
    const QString viewerTitle =
        QStringLiteral("(からの|の|受信)FAX[（(]\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d[）)] - FAXビューア");
    const qsizetype opened = m_reader.spoken().size();
    XSession::keys({QStringLiteral("Home"), QStringLiteral("Return")});
    ASSERT_TRUE(hears(QStringLiteral("^FAXのページ"), 30000));
    EXPECT_TRUE(QRegularExpression(viewerTitle).match(m_reader.spoken().mid(opened)).hasMatch())
        << "no window title naming the fax in:\n"
        << m_reader.spoken().mid(opened).toStdString();
    ASSERT_TRUE(hears(QStringLiteral("1 / [13] ページ")));
    if (m_reader.spoken().mid(opened).contains(QStringLiteral("1 / 1 ページ"))) {
        XSession::keys({QStringLiteral("ctrl+w")});
        ASSERT_TRUE(hears(QStringLiteral("^受信FAXの一覧")));
        // The last row, still unread, has the focus before it is opened: under load Qt may hand a key on before
        // the one the screen reader has not yet answered for.
        XSession::keys({QStringLiteral("End")});
        ASSERT_TRUE(hears(QStringLiteral("^未読")));
        XSession::keys({QStringLiteral("Return")});
        ASSERT_TRUE(hears(QStringLiteral("^FAXのページ"), 30000));
        ASSERT_TRUE(hears(QStringLiteral("1 / 3 ページ")));
    }
    XSession::keys({QStringLiteral("Next")});
    EXPECT_TRUE(hears(QStringLiteral("2 / 3 ページ")));
    XSession::keys({QStringLiteral("Next")});
    EXPECT_TRUE(hears(QStringLiteral("3 / 3 ページ")));
    XSession::keys({QStringLiteral("ctrl+w")});
    EXPECT_TRUE(hears(QStringLiteral("^受信FAXの一覧")));

    // An arrival is spoken as the notice appears, saying what arrived, though the notice takes no focus; and only
    // once.
    m_reader.mark();
    const qsizetype arrival = m_reader.spoken().size();
    ASSERT_FALSE(m_sim.addArrival(kTel, SimFolder::Fax).isEmpty());
    const auto noticeShown = [&] {
        const Tree tree = readTree(m_program.processId());
        return std::any_of(tree.objects.begin(), tree.objects.end(), [](const QJsonValue& object) {
            return object[QStringLiteral("name")].toString() == QStringLiteral("着信のお知らせ");
        });
    };
    ASSERT_TRUE(waitFor(noticeShown, 90000, 100)) << "no notice";
    EXPECT_TRUE(hears(QStringLiteral("新着のFAXがあります。"), 2000));
    // F6 reaches its buttons: the kind that arrived, then the close button past the greyed ones.
    XSession::keys({QStringLiteral("F6")});
    EXPECT_TRUE(hearsFocusOn(QStringLiteral("FAX"), QStringLiteral("push button")));
    XSession::keys({QStringLiteral("Tab")});
    EXPECT_TRUE(hearsFocusOn(QStringLiteral("閉じる"), QStringLiteral("push button")));
    XSession::keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitFor([&] { return !noticeShown(); }, 10000, 100));
    // By now the notice has been shown, reached and closed: a second saying would have come. Nor was the sort said
    // again when the list's window had the keyboard back from the viewer.
    EXPECT_EQ(m_reader.spoken().mid(arrival).count(QStringLiteral("新着のFAXがあります。")), 1)
        << m_reader.spoken().mid(arrival).toStdString();
    EXPECT_EQ(m_reader.spoken().count(QRegularExpression(QStringLiteral("日時の(昇|降)順で並べ替えました"))), 1)
        << m_reader.spoken().toStdString();

    // Two option fields, each by its own caption and not by the unit or note beside it.
    XSession::keys({QStringLiteral("alt+s"), QStringLiteral("e")});
    ASSERT_TRUE(hears(QStringLiteral("^環境設定 dialog")));
    XSession::keys({QStringLiteral("ctrl+Tab")});
    EXPECT_TRUE(hears(QStringLiteral("^着信通知")));
    EXPECT_TRUE(tabTo(QStringLiteral("自動的に消去するまでの秒数")));
    EXPECT_TRUE(tabTo(QStringLiteral("着信音のファイル")));
    // Ctrl+Tab from inside a page says the page it turns to; a group of choices says its heading.
    XSession::keys({QStringLiteral("ctrl+Tab")});
    EXPECT_TRUE(hears(QStringLiteral("フォルダのページ")));
    XSession::keys({QStringLiteral("ctrl+Tab")});
    EXPECT_TRUE(hears(QStringLiteral("FAX送受信のページ")));
    EXPECT_TRUE(tabTo(QStringLiteral("PDF形式")));
    EXPECT_TRUE(hears(QStringLiteral("radio button")));
    EXPECT_TRUE(hears(QStringLiteral("^FAXファイル形式")));
    XSession::keys({QStringLiteral("Escape")});
    // The menu keys once the list has the keyboard back: pressed while the dialog was still closing, they went to it.
    ASSERT_TRUE(hears(QStringLiteral("の一覧")));

    // The version dialog reads the program's whole version line.
    XSession::keys({QStringLiteral("alt+h"), QStringLiteral("a")});
    EXPECT_TRUE(hears(QStringLiteral("^バージョン情報 dialog")));
    EXPECT_TRUE(hears(QStringLiteral("Tessela Version \\d+\\.\\d+\\.\\d+\\.\\d+")));
    XSession::keys({QStringLiteral("Escape")});
}

// The login dialog closed without logging in: the reader says the window is logged out and names the menu command
// that logs in, the tool bar's button being out of the keyboard's reach; the command opens the dialog again.
TEST_F(ScreenReaderUser, HearsTheLoggedOutStateAndHowToLogInAfterCancellingTheLogin)
{
    ASSERT_TRUE(hears(QStringLiteral("^ログイン dialog"), 30000));
    XSession::keys({QStringLiteral("Escape")});
    EXPECT_TRUE(hears(QStringLiteral("ログアウトしています。.*別の電話番号でログイン")));
    XSession::keys({QStringLiteral("alt+f"), QStringLiteral("l")});
    EXPECT_TRUE(hears(QStringLiteral("^ログイン dialog")));
}

} // namespace
